# Times of fs_transform() against one default fs_search() of the same data
# and against a plain-R loop that calls car::powerTransform() on the subset
# of every step, side by side in one run. Not a test.
#   Rscript bench/transform-speed.R [library]   (the package installed by
#   tools/devinstall.sh into 'library'; by default the one on .libPaths())
# The rule's envelopes are simulated by the first default search and cached
# for the later ones, in a cache directory of this run's own: both times are
# given.
Sys.setenv(R_USER_CACHE_DIR = tempfile("transform-speed-cache"))
args <- commandArgs(trailingOnly = TRUE)
library(forwardsearch, lib.loc = if (length(args)) args[1L] else NULL)
suppressMessages(library(car))
options(forwardsearch.cores = 1L)

data_of <- function(n, p, seed) {
    set.seed(seed)
    z <- matrix(rnorm(n * p), n) %*% chol(0.5 + diag(0.5, p))
    exp(0.5 * z)
}
time_of <- function(f, reps = 3L) {
    median(vapply(seq_len(reps), function(i) system.time(f())[["elapsed"]], 0))
}

for (size in list(c(200L, 3L), c(1000L, 5L))) {
    n <- size[1L]
    p <- size[2L]
    x <- data_of(n, p, n + p)
    first <- system.time(fs_search(x))[["elapsed"]]
    search <- time_of(function() fs_search(x))
    fit <- NULL
    transform_time <- time_of(function() fit <<- fs_transform(x))
    # The same subsets, each handed to car from its defaults.
    membership <- fs_search(fit$transformed, start = fit$start, monitor = "membership")$membership
    loop <- NULL
    car_time <- system.time(loop <- t(vapply(seq_along(fit$m), function(t) {
        stats::coef(powerTransform(x[membership[, t], ]), round = FALSE)
    }, numeric(p))))[["elapsed"]]
    cat(sprintf(paste0("%d x %d: fs_search %.3f s (first, simulating the envelopes: %.3f s); ",
                       "fs_transform %.3f s = %.2f x the search (%.2f x the first); ",
                       "car loop %.2f s, %.0f x fs_transform; ",
                       "largest |difference| of the estimates over all steps: %.1e\n"),
                n, p, search, first, transform_time, transform_time / search,
                transform_time / first, car_time, car_time / transform_time,
                max(abs(loop - fit$estimates))))
}

# The fan plot's 5 x p searches, in one process and in three.
x <- data_of(200L, 3L, 203L)
serial <- time_of(function() fs_fan(x, cores = 1L), 1L)
forked <- time_of(function() fs_fan(x, cores = 3L), 1L)
cat(sprintf("fs_fan, 200 x 3, 15 searches: %.2f s in one process, %.2f s in three (%.1f x)\n",
            serial, forked, serial / forked))
