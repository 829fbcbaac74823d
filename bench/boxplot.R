# Times of the robust bivariate boxplots and the boxplot start against the
# search they start, on standard normal data with row names. Not a test.
#   Rscript bench/boxplot.R [library]   (the package installed by
#   tools/devinstall.sh into 'library'; by default the one on .libPaths())
args <- commandArgs(trailingOnly = TRUE)
library(forwardsearch, lib.loc = if (length(args)) args[1L] else NULL)
ns <- asNamespace("forwardsearch")
time_of <- function(f, reps) {
    f()
    median(vapply(seq_len(reps), function(i) system.time(f())[["elapsed"]], 0))
}
data_of <- function(n, p, seed = 1L) {
    set.seed(seed)
    matrix(rnorm(n * p), n, p, dimnames = list(paste0("u", seq_len(n)), paste0("V", seq_len(p))))
}
x <- data_of(10000L, 5L)
cat(sprintf("fs_boxplot, 10000 x 5: %.3f s\n", time_of(function() fs_boxplot(x), 5L)))
for (n in c(2000L, 10000L)) {
    x <- data_of(n, 5L, 2L)
    start <- time_of(function() ns$start_boxplot(x), if (n <= 2000L) 15L else 5L)
    search <- time_of(function() ns$run_search(x, seq_len(6L), monitor = "minOutside"),
                      if (n <= 2000L) 15L else 3L)
    cat(sprintf("n = %d, p = 5: start_boxplot %.4f s, search %.4f s, start share %.1f%%\n",
                n, start, search, 100 * start / (start + search)))
}
