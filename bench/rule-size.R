# Null size and power of the outlier rule that fs_search() applies, for the
# boxplot and the MCD start, over outlier-free N(0, I) samples; the table
# goes into bench/RULE.md.
#
#   Rscript bench/rule-size.R [label] [samples] [first]
#
# label (default "current") names the measured version; samples (default
# 1000) are drawn from the 'first' (default 1) on, so that a later run can
# add fresh samples; FS_LIB, when set, is the library forwardsearch is loaded
# from (else the default libraries); FS_RULE_SETTINGS (as "20x5,200x3")
# limits the (n, p) measured, and FS_RULE_POWER=false leaves out the power.
# Every sample has its own L'Ecuyer-CMRG stream, the i-th after set.seed(2026),
# so that any sample can be drawn again alone and the figures do not depend
# on the number of cores (FS_BENCH_CORES, at most 8 by default).
args <- commandArgs(trailingOnly = TRUE)
label <- if (length(args) >= 1L) args[1L] else "current"
samples <- if (length(args) >= 2L) as.integer(args[2L]) else 1000L
first <- if (length(args) >= 3L) as.integer(args[3L]) else 1L
last <- first + samples - 1L
lib <- Sys.getenv("FS_LIB")
library(forwardsearch, lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL)
library(parallel)
# Versions whose rule takes 'cores' simulate their envelopes once, here.
simulates <- "cores" %in% names(formals(fs_outliers))
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "8"))
here <- if (file.exists("bench/rule-size.R")) "bench" else "."

RNGkind("L'Ecuyer-CMRG")
set.seed(2026)
streams <- vector("list", last)
streams[[1L]] <- .Random.seed
for (i in seq_len(last)[-1L]) streams[[i]] <- nextRNGStream(streams[[i - 1L]])

settings <- list(c(20, 5), c(30, 3), c(38, 5), c(50, 2), c(100, 5), c(200, 3), c(500, 10),
                 c(1000, 5))
chosen <- Sys.getenv("FS_RULE_SETTINGS")
if (nzchar(chosen))
    settings <- Filter(function(np) paste0(np[1L], "x", np[2L]) %in% strsplit(chosen, ",")[[1L]],
                       settings)
starts <- c("boxplot", "mcd")

# One sample's outcome for each start: the number of units declared.
declared <- function(i, n, p) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    x <- matrix(rnorm(n * p), n, p)
    vapply(starts, function(s) length(fs_search(x, start = s)$outliers$units), 0)
}

rows <- list()
for (np in settings) {
    n <- np[1L]
    p <- np[2L]
    # A first analysis in this process, so that forked workers share
    # whatever the package keeps between analyses (the simulated envelopes,
    # simulated here on 'cores').
    for (s in starts) {
        x <- matrix(rnorm(n * p), n, p)
        if (simulates)
            invisible(fs_outliers(fs_search(x, start = s, envelope = "exact"), cores = cores))
        else
            invisible(fs_search(x, start = s))
    }
    seconds <- system.time(
        counts <- do.call(rbind, mclapply(seq.int(first, last), declared, n = n, p = p,
                                          mc.cores = cores, mc.preschedule = FALSE)))[3]
    rate <- colMeans(counts > 0)
    rows[[length(rows) + 1L]] <- data.frame(label = label, n = n, p = p,
                                            boxplot = rate[["boxplot"]], mcd = rate[["mcd"]],
                                            samples = samples, first = first,
                                            seconds = round(seconds))
    cat(sprintf("n = %4d p = %2d: boxplot %.1f%%, mcd %.1f%% (%.0f s)\n", n, p,
                100 * rate[["boxplot"]], 100 * rate[["mcd"]], seconds))
}
size <- do.call(rbind, rows)
utils::write.csv(size, file.path(here, paste0("rule-size-", label, ".csv")), row.names = FALSE)

# Power: n = 200, p = 5, the last 20 units shifted by 3 in every coordinate.
if (!identical(Sys.getenv("FS_RULE_POWER"), "false")) {
# The envelopes of (200, 5) simulated once here as well, or every worker
# would simulate them itself.
if (simulates)
    for (s in starts)
        invisible(fs_outliers(fs_search(matrix(rnorm(200 * 5), 200, 5), start = s,
                                        envelope = "exact"), cores = cores))
power_one <- function(i) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    x <- matrix(rnorm(200 * 5), 200, 5)
    x[181:200, ] <- x[181:200, ] + 3
    vapply(starts, function(s) {
        u <- fs_search(x, start = s)$outliers$units
        c(all(181:200 %in% u), sum(u <= 180))
    }, c(0, 0))
}
pw <- simplify2array(mclapply(seq.int(first, last), power_one, mc.cores = cores))
power <- data.frame(label = label, start = starts, all_found = rowMeans(pw[1L, , ]),
                    good_declared = rowMeans(pw[2L, , ]), samples = samples)
print(power)
utils::write.csv(power, file.path(here, paste0("rule-power-", label, ".csv")), row.names = FALSE)
}

source(file.path(here, "rule-report.R"))
write_rule_report(here, label)
