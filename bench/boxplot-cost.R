# The boxplot start's time against the estimate the package announces long
# work with (start_seconds), on standard normal data: the mean of many runs
# where they are short, the median of three or one run above. Not a test; about two
# minutes.
#   Rscript bench/boxplot-cost.R library
args <- commandArgs(trailingOnly = TRUE)
library(forwardsearch, lib.loc = if (length(args)) args[1L] else NULL)
ns <- asNamespace("forwardsearch")
grid <- rbind(expand.grid(n = c(20L, 200L, 2000L), p = c(2L, 5L, 8L)),
              expand.grid(n = c(20000L, 100000L), p = c(2L, 5L, 10L)),
              data.frame(n = c(300000L, 1000000L, 1000000L), p = c(5L, 2L, 5L)))
for (r in seq_len(nrow(grid))) {
    n <- grid$n[r]
    p <- grid$p[r]
    set.seed(n + p)
    x <- matrix(rnorm(n * p), n, p)
    # short starts timed together, longer ones by the median of a few
    seconds <- if (n <= 2000L) {
        reps <- 20000L %/% n
        system.time(for (i in seq_len(reps)) ns$start_boxplot(x))[["elapsed"]] / reps
    } else {
        median(vapply(seq_len(if (n <= 20000L) 3L else 1L), function(i)
            system.time(ns$start_boxplot(x))[["elapsed"]], 0))
    }
    estimate <- ns$start_seconds(n, p, "boxplot")
    cat(sprintf("n = %7d p = %2d: %8.4f s, estimate %8.4f s, ratio %.2f\n", n, p, seconds,
                estimate, seconds / estimate))
}
