# Starts for heavy contamination: on the samples of bench/power.R's
# scenarios with 30% and 40% of the units shifted by 4 (n = 100, p = 3), the
# share of the contaminants the rule declares from the boxplot start, from
# the MCD start, and from the one of the two whose search has the smaller
# determinant of the subset's covariance at the half-sample size
# h = ceiling((n + p + 1) / 2) (the more concentrated half, as the MCD
# chooses); with the share of samples in which the choice takes the MCD
# start. One row of bench/POWER.md per scenario.
#
#   Rscript bench/power-starts.R [samples]
#
# samples (default 1000); FS_LIB and FS_BENCH_CORES as in power.R. Sample i
# is drawn as power.R draws it (the i-th L'Ecuyer-CMRG stream after
# set.seed(2027)), so the figures of the two starts are power.R's.
args <- commandArgs(trailingOnly = TRUE)
samples <- if (length(args) >= 1L) as.integer(args[1L]) else 1000L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
library(parallel)
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "4"))

RNGkind("L'Ecuyer-CMRG")
set.seed(2027)
streams <- vector("list", samples)
streams[[1L]] <- .Random.seed
for (i in seq_len(samples)[-1L]) streams[[i]] <- nextRNGStream(streams[[i - 1L]])

outcome <- function(i, n, p, share) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    k <- round(share * n)
    bad <- n - k + seq_len(k)
    x <- matrix(rnorm(n * p), n, p)
    x[bad, ] <- x[bad, ] + 4
    sub <- nextRNGSubStream(streams[[i]])
    h <- ceiling((n + p + 1) / 2)
    fits <- lapply(c("boxplot", "mcd"), function(s) {
        assign(".Random.seed", sub, envir = globalenv())
        fs_search(x, start = s, monitor = c("minOutside", "covariances"))
    })
    logdet <- vapply(fits, function(f)
        determinant(f$covariances[, , h - f$m0 + 1L])$modulus[1L], 0)
    found <- vapply(fits, function(f) mean(bad %in% f$outliers$units), 0)
    good <- vapply(fits, function(f) sum(!(f$outliers$units %in% bad)), 0)
    pick <- which.min(logdet)
    c(found, found[pick], good[pick], pick == 2L)
}

for (share in c(0.3, 0.4)) {
    res <- simplify2array(mclapply(seq_len(samples), outcome, n = 100L, p = 3L, share = share,
                                   mc.cores = cores, mc.preschedule = FALSE))
    est <- function(j) sprintf("%.2f (%.2f)", mean(res[j, ]), sd(res[j, ]) / sqrt(samples))
    cat(sprintf("| n = 100, p = 3, %d%% shifted by 4 | %s | %s | %s | %s | %.1f%% | %d |\n",
                round(100 * share), est(1L), est(2L), est(3L), est(4L), 100 * mean(res[5L, ]),
                samples))
}
