# The time to a first answer: each case's call timed in fresh R processes,
# on 2 cores for the rule's simulation, with a cache directory of its own.
#   Rscript bench/first-answer.R            every case; writes first-answer.rds
#                                           into $FS_BENCH_OUT (else prints only)
#   Rscript bench/first-answer.R once CASE  one timed call in this process
# The package comes from $FS_BENCH_LIB (else the default libraries). Only the
# call is timed: loading the library, the data and, for start = "mcd",
# robustbase's namespace come before it. A "first" figure is the median of
# 'reps' processes, each with an empty cache directory (R_USER_CACHE_DIR), or
# for "hbk-filled" one that a previous process filled with the same call.
args <- commandArgs(trailingOnly = TRUE)
lib <- Sys.getenv("FS_BENCH_LIB")
lib_loc <- if (nzchar(lib)) c(lib, .libPaths()) else NULL
reps <- 3L

# The files kept in the rule's disk cache.
cache_files <- function()
    length(list.files(tools::R_user_dir("forwardsearch", "cache"), "\\.fsc$"))

if (length(args) == 2L && args[1L] == "once") {
    case <- args[2L]
    suppressMessages(library(forwardsearch, lib.loc = lib_loc))
    options(forwardsearch.cores = 2)
    if (case %in% c("hbk-empty", "hbk-filled", "hbk-fill")) {
        x <- robustbase::hbk[, 1:3]
        call <- function() fs_search(x)
    } else if (case %in% c("normal200-boxplot", "normal200-mcd")) {
        set.seed(7)
        x <- matrix(rnorm(200 * 5), 200, 5)
        start <- sub("^normal200-", "", case)
        if (start == "mcd")
            loadNamespace("robustbase")
        call <- function() fs_search(x, start = start)
    } else if (case == "boxplot") {
        # Many calls in this process after a warm-up, each timed alone on
        # the wall clock (Sys.time() resolves microseconds, proc.time() ms).
        set.seed(7)
        x <- matrix(rnorm(75 * 3), 75, 3)
        for (i in seq_len(100L))
            fs_boxplot(x)
        times <- vapply(seq_len(2000L), function(i) {
            t0 <- Sys.time()
            fs_boxplot(x)
            as.numeric(Sys.time()) - as.numeric(t0)
        }, 0)
        cat(sprintf("%.9f", times), sep = "\n")
        quit(save = "no")
    } else {
        stop("unknown case ", case)
    }
    before <- cache_files()
    seconds <- system.time(fit <- suppressMessages(call()), gcFirst = FALSE)[["elapsed"]]
    cat(sprintf("seconds=%.6f before=%d after=%d declared=%d\n", seconds, before, cache_files(),
                length(fit$outliers$units)))
    quit(save = "no")
}

# The driver: every case in its own processes.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
root <- tempfile("first-answer-")
dir.create(root)
once <- function(case, cache) {
    out <- system2("Rscript", c(shQuote(script), "once", case), stdout = TRUE,
                   env = c(paste0("R_USER_CACHE_DIR=", shQuote(cache)),
                           paste0("FS_BENCH_LIB=", shQuote(lib))))
    if (!is.null(attr(out, "status")))
        stop("the process for ", case, " failed with status ", attr(out, "status"))
    out
}
fields <- function(line) {
    parts <- strsplit(strsplit(line, " ")[[1L]], "=")
    setNames(as.numeric(vapply(parts, `[`, "", 2L)), vapply(parts, `[`, "", 1L))
}
# What else ran on the machine: the load average (1 minute) as the cases begin.
load <- if (file.exists("/proc/loadavg")) strsplit(readLines("/proc/loadavg"), " ")[[1L]][1L]
cases <- c("hbk-empty", "hbk-filled", "normal200-boxplot", "normal200-mcd")
rows <- list()
for (r in seq_len(reps)) {
    for (case in cases) {
        cache <- file.path(root, sprintf("%s-%d", case, r))
        dir.create(cache)
        if (case == "hbk-filled")
            invisible(once("hbk-fill", cache))
        v <- fields(tail(once(case, cache), 1L))
        rows[[length(rows) + 1L]] <- data.frame(case = case, rep = r, seconds = v[["seconds"]],
                                                before = v[["before"]], after = v[["after"]],
                                                declared = v[["declared"]])
    }
}
first <- do.call(rbind, rows)
boxplot_times <- as.numeric(once("boxplot", file.path(root, "boxplot")))

# The shared object's dynamic symbols that it defines.
suppressMessages(library(forwardsearch, lib.loc = lib_loc))
so <- getLoadedDLLs()[["forwardsearch"]][["path"]]
nm <- Sys.which("nm")
symbols <- if (nzchar(nm)) {
    out <- system2(nm, c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
    sub("^\\S+\\s+\\S\\s+", "", out)
}

unlink(root, recursive = TRUE)

result <- list(first = first, boxplot = boxplot_times, symbols = symbols,
               cores = parallel::detectCores(), load = load)
for (case in cases) {
    t <- first$seconds[first$case == case]
    cat(sprintf("%-18s median %.3f s (%s)\n", case, median(t), paste(sprintf("%.3f", t),
                                                                        collapse = ", ")))
}
cat(sprintf("fs_boxplot 75 x 3: median %.3f ms over %d calls\n", 1000 * median(boxplot_times),
            length(boxplot_times)))
cat("defined dynamic symbols:", symbols, "\n")
out_dir <- Sys.getenv("FS_BENCH_OUT")
if (nzchar(out_dir))
    saveRDS(result, file.path(out_dir, "first-answer.rds"))
