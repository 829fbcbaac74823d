# One benchmark comparison in its own R process:
#   Rscript job.R search N P REPS        library (all / no statistics), floor, plain R
#   Rscript job.R envelope N REPS        FScomputeEnvelope against its floor
#   Rscript job.R memory N P MONITOR     one search, for peak memory (under time -v)
#   Rscript job.R starts K CORES REPS    fs_random_starts on 1000 x 5
#   Rscript job.R analysis N P REPS SHIFT   the default analysis against a plain-R search
#   Rscript job.R scale N P WHAT         one default analysis or engine search, for time
#                                        and peak memory (under time -v)
#   Rscript job.R boxplot N P REPS [SHIFT]   fs_boxplot; with SHIFT, two clusters: that
#                                        share of the units moved by 4 in every coordinate
# Repetitions are interleaved, so that the ratios compare times taken side
# by side. Writes an .rds file into $FS_BENCH_OUT.
args <- commandArgs(trailingOnly = TRUE)
kind <- args[1]
num <- as.numeric(args[-1])
suppressMessages(library(forwardsearch, lib.loc = Sys.getenv("FS_BENCH_LIB")))
floor_dll <- dyn.load(Sys.getenv("FS_BENCH_FLOOR"))
here <- Sys.getenv("FS_BENCH_DIR")
out_dir <- Sys.getenv("FS_BENCH_OUT")
seconds <- function(expr) system.time(expr, gcFirst = TRUE)[["elapsed"]]
save_result <- function(res, name) saveRDS(res, file.path(out_dir, paste0(name, ".rds")))
data <- function(n, p) {
    set.seed(20240 + n + p)
    matrix(rnorm(n * p), n, p)
}
# The same data with the last 'shift' share of the units moved by 3 in
# every coordinate.
shifted <- function(n, p, shift) {
    x <- data(n, p)
    k <- round(shift * n)
    if (k > 0)
        x[n - k + seq_len(k), ] <- x[n - k + seq_len(k), ] + 3
    x
}
ns <- asNamespace("forwardsearch")
# The number of native searches that 'expr' runs, with its value.
count_searches <- function(expr) {
    counter <- new.env()
    counter$n <- 0L
    count <- bquote(assign("n", .(counter)$n + 1L, envir = .(counter)))
    suppressMessages(trace("run_search", count, print = FALSE, where = ns))
    on.exit(suppressMessages(untrace("run_search", where = ns)))
    value <- expr
    list(value = value, searches = counter$n)
}

floor_search <- function(x, m0) {
    n <- nrow(x)
    p <- ncol(x)
    invisible(.C("floor_search", x, n, p, as.integer(m0), a = double(n * p), b = double(n * p),
                 dist = double(n), tau = double(n), work = double(n), PACKAGE = "floor"))
}

floor_steps <- function(x, m0) {
    n <- nrow(x)
    p <- ncol(x)
    invisible(.C("floor_steps", x, n, p, as.integer(m0), subsetData = double(n * p),
                 centered = double(n * p), center = double(p), dist = double(n),
                 scratch = double(n), work = double(n), PACKAGE = "floor"))
}

if (kind == "search") {
    n <- num[1]; p <- num[2]; reps <- num[3]
    x <- data(n, p)
    start <- seq_len(p + 1)
    engine <- forwardsearch:::run_search
    source(file.path(here, "plain_search.R"))
    runs <- list(
        all = function() engine(x, start),
        none = function() engine(x, start, monitor = character()),
        floor = function() floor_search(x, p + 1),
        steps = function() floor_steps(x, p + 1),
        plain = function() plain_forward_search(x, start))
    times <- matrix(NA_real_, reps, length(runs), dimnames = list(NULL, names(runs)))
    for (r in seq_len(reps))
        for (k in names(runs))
            times[r, k] <- seconds(runs[[k]]())
    # The plain search should find the library's search. The first fits, on
    # m0 = p + 1 units, give all subset units equal distances in exact
    # arithmetic, so rounding may pick other units there for a while.
    lib <- engine(x, start, monitor = c("nextDistance", "means"))
    plain <- plain_forward_search(x, start)
    agree <- sprintf("%s, %.0f%%", identical(plain$final, lib$sorted),
                     100 * mean(abs(plain$nextDistance - lib$nextDistance) <=
                                1e-8 * abs(lib$nextDistance)))
    save_result(list(n = n, p = p, times = times, agree = agree), sprintf("search-%d-%d", n, p))
}

if (kind == "envelope") {
    n <- num[1]; reps <- num[2]
    p <- 5L; m0 <- p + 2L; levels <- c(0.01, 0.5, 0.99); tol <- 1e-8
    rows <- n - m0
    library_call <- function()
        .C("FScomputeEnvelope", n = as.integer(n), p = p, m0 = m0, levels = levels,
           nLevels = 3L, envelope = double(rows * 3), tolerance = tol,
           PACKAGE = "forwardsearch")$envelope
    capacity <- as.integer(200 * rows * 3)  # .C reads it as an int
    replay <- .C("envelope_replay", as.integer(n), p, m0, levels, 3L, tol,
                 envelope = double(rows * 3), evaluations = integer(rows * 3),
                 points = double(capacity), pointM = integer(capacity), capacity, total = 0L,
                 PACKAGE = "floor")
    stopifnot(replay$total <= capacity)
    count <- replay$total
    floor_call <- function()
        .C("envelope_floor", as.integer(n), p, replay$points, replay$pointM, count,
           sink = 0, PACKAGE = "floor")
    times <- matrix(NA_real_, reps, 2, dimnames = list(NULL, c("library", "floor")))
    for (r in seq_len(reps)) {
        times[r, "library"] <- seconds(env <- library_call())
        times[r, "floor"] <- seconds(floor_call())
    }
    save_result(list(n = n, times = times, evaluations = replay$evaluations,
                     replayed = identical(replay$envelope, env),
                     finite = mean(is.finite(env))),
                sprintf("envelope-%d", n))
}

if (kind == "memory") {
    n <- num[1]; p <- num[2]; monitor <- args[4]
    x <- data(n, p)
    if (monitor != "baseline") {
        mon <- if (monitor == "all") forwardsearch:::monitor_names else character()
        res <- forwardsearch:::run_search(x, seq_len(p + 1), monitor = mon)
    }
}

if (kind == "starts") {
    k <- num[1]; cores <- num[2]; reps <- num[3]
    x <- data(1000, 5)
    times <- vapply(seq_len(reps), function(r)
        seconds(fs_random_starts(x, k = k, seed = 1, cores = cores)), 0)
    save_result(list(k = k, cores = cores, times = times), sprintf("starts-%d-%d", k, cores))
}

if (kind == "analysis") {
    n <- num[1]; p <- num[2]; reps <- num[3]; shift <- num[4]
    x <- shifted(n, p, shift)
    source(file.path(here, "plain_search.R"))
    start <- seq_len(p + 1)
    # The analysis as a user runs it (fs_outliers hands back the rule that
    # fs_search applied), and its parts as fs_search runs them.
    parts <- function() {
        x <- ns$check_search_data(x, 1L)
        t_start <- seconds(units <- ns$choose_start(x, "boxplot", NULL, NULL)$units)
        # fs_search from the given start searches and applies the rule.
        t_fit <- seconds(fit <- suppressMessages(fs_search(x, start = units)))
        t_rule <- seconds(ns$outlier_rule(fit, alpha = 0.01))
        c(start = t_start, search = t_fit - t_rule, rule = t_rule)
    }
    runs <- list(
        analysis = function() fs_outliers(suppressMessages(fs_search(x))),
        plain = function() plain_forward_search(x, start),
        none = function() ns$run_search(x, start, monitor = character()),
        monitored = function() {
            monitor <- suppressMessages(ns$default_monitor(n, p + 1L))
            ns$run_search(x, start, monitor = union(as.vector(monitor), ns$rule_monitor))
        })
    times <- matrix(NA_real_, reps, length(runs), dimnames = list(NULL, names(runs)))
    split <- matrix(NA_real_, reps, 3, dimnames = list(NULL, c("start", "search", "rule")))
    for (r in seq_len(reps)) {
        for (k in names(runs))
            times[r, k] <- seconds(runs[[k]]())
        split[r, ] <- parts()
    }
    counted <- count_searches(fs_outliers(suppressMessages(fs_search(x))))
    save_result(list(n = n, p = p, shift = shift, times = times, split = split,
                     searches = counted$searches, declared = length(counted$value$units)),
                sprintf("analysis-%d-%d-%g", n, p, shift))
}

if (kind == "scale") {
    n <- num[1]; p <- num[2]; what <- args[4]
    x <- data(n, p)
    took <- switch(what,
        analysis = seconds(out <- count_searches(fs_outliers(suppressMessages(fs_search(x))))),
        none = seconds(ns$run_search(x, seq_len(p + 1), monitor = character())))
    save_result(list(n = n, p = p, what = what, seconds = took,
                     searches = if (what == "analysis") out$searches,
                     predicted = ns$search_seconds(n, p, p + 1)),
                sprintf("scale-%d-%d-%s", n, p, what))
}

if (kind == "boxplot") {
    n <- num[1]; p <- num[2]; reps <- num[3]
    shift <- if (length(num) > 3L) num[4] else 0
    x <- data(n, p)
    k <- round(shift * n)
    if (k > 0)
        x[n - k + seq_len(k), ] <- x[n - k + seq_len(k), ] + 4
    times <- vapply(seq_len(reps), function(r) seconds(fs_boxplot(x)), 0)
    save_result(list(n = n, p = p, shift = shift, times = times),
                sprintf("boxplot-%d-%d-%g", n, p, shift))
}
