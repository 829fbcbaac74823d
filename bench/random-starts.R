# Random starts and simulated envelopes, before and after, side by side in
# one run. Not a test.
#   Rscript bench/random-starts.R <library before> <library after> [reps]
# Each timing runs in a fresh R process on one core, the two libraries taking
# turns, so that both meet the same load; figures are medians over 'reps'.
#   1. fs_random_starts(x, k = 256, keep = "peak") and keep = "none" on
#      1000 x 5 N(0, I), counting the searches run (the native driver's
#      starts and the runner's calls), and whether the two libraries keep the
#      same subsets and groups;
#   2. (after only) fs_envelope(method = "simulation") with the exact and the
#      updating engine at n = 2000, 4000 and 8000, p = 5, and the largest
#      relative difference between the two envelopes.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 2L)
    stop("usage: Rscript bench/random-starts.R <library before> <library after> [reps]")
libs <- c(before = args[1L], after = args[2L])
reps <- if (length(args) > 2L) as.integer(args[3L]) else 3L
work <- tempfile("starts-bench")
dir.create(work)

# Runs 'expr' (a string) in a fresh R process on library 'lib', with the
# data x and a counter of searches defined, and returns what it saves.
child <- function(lib, expr) {
    out <- file.path(work, "out.rds")
    code <- sprintf('
        library(forwardsearch, lib.loc = "%s")
        options(forwardsearch.progress = FALSE)
        ns <- asNamespace("forwardsearch")
        set.seed(1)
        x <- matrix(rnorm(1000 * 5), 1000, 5)
        count <- new.env()
        count$n <- 0
        invisible(suppressMessages({
            trace("random_start_chunk", where = ns, print = FALSE,
                  tracer = bquote(assign("n", .(count)$n + nrow(starts), envir = .(count))))
            trace("run_search", where = ns, print = FALSE,
                  tracer = function() count$n <- count$n + 1)
        }))
        result <- suppressMessages({%s})
        saveRDS(result, "%s")', lib, expr, out)
    script <- file.path(work, "child.R")
    writeLines(code, script)
    status <- system2(file.path(R.home("bin"), "Rscript"), script,
                      env = c(paste0("R_USER_CACHE_DIR=", file.path(work, "cache")),
                              "OMP_NUM_THREADS=1"))
    stopifnot(status == 0L)
    readRDS(out)
}

starts_run <- function(lib, keep) {
    child(lib, sprintf('
        time <- system.time(rs <- fs_random_starts(x, k = 256, seed = 2, keep = %s))[["elapsed"]]
        list(time = time, searches = count$n, subsets = rs$subsets, groups = rs$groups,
             distinct = length(rs$subsets$units), series = rs$nextDistance)', deparse(keep)))
}

runs <- list()
for (r in seq_len(reps)) for (version in names(libs)) for (keep in c("peak", "none")) {
    run <- starts_run(libs[[version]], keep)
    runs[[length(runs) + 1L]] <- data.frame(rep = r, version = version, keep = keep,
                                            time = run$time, searches = run$searches,
                                            distinct = run$distinct)
    if (r == 1L && keep == "peak")
        assign(paste0("kept_", version), run)
}
runs <- do.call(rbind, runs)
same <- identical(kept_before$subsets, kept_after$subsets) &&
    identical(kept_before$groups, kept_after$groups) &&
    identical(kept_before$series, kept_after$series)

cat("fs_random_starts, 1000 x 5 N(0, I), k = 256, seed = 2; medians of", reps, "runs\n\n")
cat("| library | keep | time (s) | searches run | distinct subsets |\n")
cat("| --- | --- | --- | --- | --- |\n")
for (version in names(libs)) for (keep in c("peak", "none")) {
    rows <- runs[runs$version == version & runs$keep == keep, ]
    cat(sprintf("| %s | %s | %.2f (%s) | %d | %d |\n", version, keep, median(rows$time),
                paste(sprintf("%.2f", rows$time), collapse = ", "), rows$searches[1L],
                rows$distinct[1L]))
}
med <- function(version, keep) median(runs$time[runs$version == version & runs$keep == keep])
cat(sprintf(paste0("\nkeep = \"peak\" after / before: %.2f; the peaks' share of the time:",
                   " before %.0f%%, after %.0f%%\n"),
            med("after", "peak") / med("before", "peak"),
            100 * (1 - med("before", "none") / med("before", "peak")),
            100 * (1 - med("after", "none") / med("after", "peak"))))
cat("series, subsets and groups identical before and after:", same, "\n\n")

cat("fs_envelope(n, 5, method = \"simulation\", seed = 3), exact and updating engine,",
    "after only\n\n")
cat("| n | nsim | exact (s) | update (s) | update / exact | largest relative difference |\n")
cat("| --- | --- | --- | --- | --- | --- |\n")
for (case in list(c(2000, 20), c(4000, 10), c(8000, 4))) {
    out <- child(libs[["after"]], sprintf('
        times <- c(exact = 0, update = 0)
        env <- list()
        for (engine in names(times))
            times[[engine]] <- system.time(env[[engine]] <- fs_envelope(%d, 5,
                method = "simulation", nsim = %d, seed = 3, engine = engine))[["elapsed"]]
        list(times = times, rel = max(abs(env$update / env$exact - 1)))',
        case[1L], case[2L]))
    cat(sprintf("| %d | %d | %.2f | %.2f | %.3f | %.1e |\n", case[1L], case[2L],
                out$times[["exact"]], out$times[["update"]],
                out$times[["update"]] / out$times[["exact"]], out$rel))
}
unlink(work, recursive = TRUE)
