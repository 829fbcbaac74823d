# One default analysis, fs_search(x) as a user calls it (start, search,
# outlier rule with its envelopes, doubts), on n x p standard normal data,
# in this R process: prints its elapsed seconds, the search's counts and
# the process's peak resident memory (VmHWM). Not a test.
#   Rscript bench/update-analysis.R library n p [progress]
args <- commandArgs(trailingOnly = TRUE)
suppressMessages(library(forwardsearch, lib.loc = args[1L]))
n <- as.integer(args[2L])
p <- as.integer(args[3L])
options(forwardsearch.progress = length(args) > 3L && args[4L] == "progress")
set.seed(20240 + n + p)
x <- matrix(rnorm(as.double(n) * p), n, p)
elapsed <- system.time(fit <- suppressMessages(fs_search(x)))[["elapsed"]]
status <- readLines("/proc/self/status")
peak <- as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", grep("^VmHWM", status, value = TRUE))) / 1024
counts <- fit$engine_counts
cat(sprintf(paste("analysis n = %d p = %d engine = %s: %.2f s, peak %.0f MB, signal %s,",
                  "%d declared; %s\n"),
            n, p, fit$engine, elapsed, peak, format(fit$outliers$signal),
            length(fit$outliers$units),
            if (is.null(counts)) "" else paste(names(counts), counts, sep = " ", collapse = ", ")))
