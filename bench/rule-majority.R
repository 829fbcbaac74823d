# Outlier-free samples in which the rule declares most of the units: the
# (n, p) cells where a false alarm from a start of p + 1 units was confirmed
# in the first steps; the table goes into bench/RULE.md.
#
#   Rscript bench/rule-majority.R [label] [samples]
#
# Sample i of cell (n, p) is drawn under set.seed(100000 n + 1000 p + i).
# FS_LIB, when set, is the library forwardsearch is loaded from;
# FS_BENCH_CORES the number of forked processes (4 by default).
args <- commandArgs(trailingOnly = TRUE)
label <- if (length(args) >= 1L) args[1L] else "current"
samples <- if (length(args) >= 2L) as.integer(args[2L]) else 1000L
lib <- Sys.getenv("FS_LIB")
library(forwardsearch, lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL)
library(parallel)
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "4"))
here <- if (file.exists("bench/rule-majority.R")) "bench" else "."

rows <- list()
for (np in list(c(150, 8), c(60, 6))) {
    n <- np[1L]
    p <- np[2L]
    h <- ceiling((n + p + 1) / 2)
    for (s in c("boxplot", "mcd")) {
        # the envelopes simulated once, before the workers fork
        set.seed(1)
        invisible(fs_outliers(fs_search(matrix(rnorm(n * p), n), start = s, envelope = "exact"),
                              cores = cores))
        count <- unlist(mclapply(seq_len(samples), function(i) {
            set.seed(100000 * n + 1000 * p + i)
            length(fs_search(matrix(rnorm(n * p), n), start = s)$outliers$units)
        }, mc.cores = cores))
        rows[[length(rows) + 1L]] <- data.frame(
            label = label, n = n, p = p, start = s, declared = mean(count > 0),
            majority = sum(count > n - h), which = paste(which(count > n - h), collapse = ", "),
            most = max(count), samples = samples)
        cat(sprintf("(%d, %d) %s: declared %.1f%%, most of the sample in %d\n", n, p, s,
                    100 * mean(count > 0), sum(count > n - h)))
    }
}
utils::write.csv(do.call(rbind, rows), file.path(here, paste0("rule-majority-", label, ".csv")),
                 row.names = FALSE)
source(file.path(here, "rule-report.R"))
write_rule_report(here, label)
