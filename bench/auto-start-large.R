# The cost of the default start's check at large n: one default analysis of
# n x p normal units (the data of bench/job.R's "scale" job), its time, the
# time of the MCD fit alone and of the two-groups split alone, and which
# start ran. Run it under /usr/bin/time -v for the peak memory.
#
#   Rscript bench/auto-start-large.R n [p]
#
# FS_LIB as in power.R.
args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(args[1L])
p <- if (length(args) >= 2L) as.integer(args[2L]) else 5L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
ns <- asNamespace("forwardsearch")
set.seed(20240 + n + p)
x <- matrix(rnorm(n * p), n, p)
seconds <- function(expr) system.time(expr, gcFirst = TRUE)[["elapsed"]]
mcd <- seconds(fit <- ns$with_seed(ns$mcd_seed, ns$mcd_fit(x)))
split <- seconds(ns$principal_split(scale(x)))
analysis <- seconds(out <- suppressMessages(fs_search(x)))
cat(sprintf(paste("n = %g, p = %d: default analysis %.1f s (%s start, ratio %.4f, threshold %.3f,",
                  "%d declared); MCD fit %.1f s; principal split %.1f s\n"),
            n, p, analysis, out$start_method, exp(out$start_choice$log_ratio),
            out$start_choice$threshold, length(out$outliers$units), mcd, split))
