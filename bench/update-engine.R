# The updating engine against the exact engine, side by side in one run:
# search times (median of `reps`) at n = 2000 and 20000 with p = 5 and 10
# from the boxplot start, the largest relative difference of the boundary
# series between the two, and the updating engine's growth exponent from
# n = 16000 upwards (log-log slope of time against n), and the default
# analysis: its growth exponent from 16000 to 128000 units at p = 5 and its
# time and peak memory at 100000 x 5 (bench/update-analysis.R). The
# 1 000 000 x 5 analysis is bench/update-million.R. Not a test.
#   Rscript bench/update-engine.R library [largest n of the growth series]
args <- commandArgs(trailingOnly = TRUE)
lib <- if (length(args)) args[1L] else .libPaths()[1L]
library(forwardsearch, lib.loc = lib)
largest <- if (length(args) > 1L) as.integer(args[2L]) else 128000L
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
ns <- asNamespace("forwardsearch")
monitor <- c("maxInside", "mthDistance", "minOutside", "nextDistance", "means", "covariances",
             "determinants")
data_of <- function(n, p, seed = 1L) {
    set.seed(seed)
    matrix(rnorm(n * p), n, p, dimnames = list(paste0("u", seq_len(n)), paste0("V", seq_len(p))))
}
rel <- function(a, b) max(abs(a - b) / abs(b))
exact <- NULL
upd <- NULL

for (n in c(2000L, 20000L)) for (p in c(5L, 10L)) {
    x <- data_of(n, p)
    start <- ns$start_boxplot(x)
    reps <- if (n <= 2000L) 5L else 3L
    # Interleaved repetitions: each pair of times is taken side by side.
    times <- vapply(seq_len(reps), function(i) {
        c(system.time(exact <<- ns$run_search(x, start, monitor = monitor))[["elapsed"]],
          system.time(upd <<- ns$run_update_search(x, start, monitor = monitor))[["elapsed"]])
    }, c(0, 0))
    te <- median(times[1L, ])
    tu <- median(times[2L, ])
    cat(sprintf(paste("n = %5d, p = %2d, m0 = %4d: exact %7.3f s, update %7.3f s,",
                      "update/exact %.3f; exact steps %d, fresh fits %d, changes %d,",
                      "units computed afresh %.0f a step;",
                      "boundary series within %.1e relative\n"),
                n, p, length(start), te, tu, tu / te, as.integer(upd$counts[["exact"]]),
                as.integer(upd$counts[["fresh"]]), as.integer(upd$counts[["changes"]]),
                upd$counts[["touched"]] / length(upd$m),
                max(rel(upd$nextDistance, exact$nextDistance),
                    rel(upd$minOutside, exact$minOutside), rel(upd$maxInside, exact$maxInside))))
}

# The default analysis, fs_search(x), each in its own R process (so that
# its peak memory is its own): the growth series from 16000 units and
# 100000 x 5.
analysis <- function(n, p) {
    line <- system2(file.path(R.home("bin"), "Rscript"),
                    c(file.path(bench_dir, "update-analysis.R"), lib, n, p), stdout = TRUE)
    cat(line, "\n", sep = "")
    as.numeric(sub(".*: ([0-9.]+) s, peak ([0-9.]+) MB.*", "\\1", line))
}
sizes <- 16000L * 2L^(0:8)
sizes <- sizes[sizes <= largest]
times <- vapply(sizes, analysis, 0, p = 5L)
if (length(sizes) > 1L)
    cat(sprintf("growth exponent of the default analysis %d -> %d (p = 5): %.2f\n", sizes[1L],
                sizes[length(sizes)], stats::coef(stats::lm(log(times) ~ log(sizes)))[[2L]]))
invisible(analysis(100000L, 5L))
