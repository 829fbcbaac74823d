# The updating engine against the exact engine, side by side in one run:
# search times (median of `reps`) at n = 2000 and 20000 with p = 5 and 10
# from the boxplot start, the largest relative difference of the boundary
# series between the two, and the updating engine's growth exponent from
# n = 16000 upwards (log-log slope of time against n). Not a test.
#   Rscript bench/update-engine.R [library] [largest n of the growth series]
args <- commandArgs(trailingOnly = TRUE)
library(forwardsearch, lib.loc = if (length(args)) args[1L] else NULL)
largest <- if (length(args) > 1L) as.integer(args[2L]) else 64000L
ns <- asNamespace("forwardsearch")
monitor <- c("maxInside", "mthDistance", "minOutside", "nextDistance", "means", "covariances",
             "determinants")
time_of <- function(f, reps) {
    times <- vapply(seq_len(reps), function(i) system.time(f())[["elapsed"]], 0)
    median(times)
}
data_of <- function(n, p, seed = 1L) {
    set.seed(seed)
    matrix(rnorm(n * p), n, p, dimnames = list(paste0("u", seq_len(n)), paste0("V", seq_len(p))))
}
rel <- function(a, b) max(abs(a - b) / abs(b))

for (n in c(2000L, 20000L)) for (p in c(5L, 10L)) {
    x <- data_of(n, p)
    start <- ns$start_boxplot(x)
    reps <- if (n <= 2000L) 5L else 1L
    exact <- NULL
    upd <- NULL
    te <- time_of(function() exact <<- ns$run_search(x, start, monitor = monitor), reps)
    tu <- time_of(function() upd <<- ns$run_update_search(x, start, monitor = monitor), reps)
    cat(sprintf(paste("n = %5d, p = %2d, m0 = %4d: exact %7.3f s, update %7.3f s,",
                      "update/exact %.3f; exact steps %d, fresh fits %d, changes %d;",
                      "boundary series within %.1e relative\n"),
                n, p, length(start), te, tu, tu / te, as.integer(upd$counts[["exact"]]),
                as.integer(upd$counts[["fresh"]]), as.integer(upd$counts[["changes"]]),
                max(rel(upd$nextDistance, exact$nextDistance),
                    rel(upd$minOutside, exact$minOutside), rel(upd$maxInside, exact$maxInside))))
}

sizes <- 16000L * 2L^(0:8)
sizes <- sizes[sizes <= largest]
times <- vapply(sizes, function(n) {
    x <- data_of(n, 5L)
    start <- ns$start_boxplot(x)
    t <- time_of(function() ns$run_update_search(x, start, monitor = "nextDistance"), 1L)
    cat(sprintf("growth: n = %6d, p = 5, update %8.2f s\n", n, t))
    t
}, 0)
if (length(sizes) > 1L)
    cat(sprintf("growth exponent %d -> %d (p = 5): %.2f\n", sizes[1L], sizes[length(sizes)],
                stats::coef(stats::lm(log(times) ~ log(sizes)))[[2L]]))
