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

# RULE.md from every measured version: this run's label as the current
# figures, the others as earlier ones.
read_all <- function(what) {
    files <- list.files(here, paste0("^rule-", what, "-.*\\.csv$"), full.names = TRUE)
    do.call(rbind, lapply(files, function(f) {
        table <- utils::read.csv(f)
        # tables written before samples could start later start at 1
        if (what == "size" && is.null(table$first))
            table$first <- 1L
        table
    }))
}
sizes <- read_all("size")
powers <- read_all("power")
pct <- function(v) sprintf("%.1f%%", 100 * v)
# A share with its Monte Carlo standard error, (p (1 - p) / samples)^(1/2).
with_se <- function(v, samples) sprintf("%.2f%% (%.2f)", 100 * v, 100 * sqrt(v * (1 - v) / samples))
size_rows <- function(t)
    sprintf("| %s | (%d, %d) | %s | %s | %d-%d | %d |", t$label, t$n, t$p,
            with_se(t$boxplot, t$samples), with_se(t$mcd, t$samples), t$first,
            t$first + t$samples - 1L, t$seconds)
power_rows <- function(t)
    sprintf("| %s | %s | %s | %.3f | %d |", t$label, t$start, pct(t$all_found),
            t$good_declared, t$samples)
size_head <- c("| version | (n, p) | boxplot start | mcd start | samples | seconds |",
               "|---|---|---|---|---|---|")
power_head <- c("| version | start | all 20 found | good units declared | samples |",
                "|---|---|---|---|---|")
now <- sizes$label == label
# the default number of simulated searches at 1%, in versions that set it so
sims <- tryCatch(forwardsearch:::rule_sims(0.01), error = function(e) NA)
now_power <- if (!is.null(powers)) powers$label == label else logical()
lines <- c("# Size and power of the outlier rule",
           "",
           "Written by `Rscript bench/rule-size.R [label] [samples] [first]`. Outlier-free N(0, I)",
           "samples, nominal alpha = 1%: the share of samples in which fs_search()",
           "declares any outlier, which should lie within 0.5% - 1.5%. Sample i is drawn",
           "from the i-th L'Ecuyer-CMRG stream after set.seed(2026), the same data for",
           "both starts and every version; `samples` gives their numbers. In brackets",
           "the Monte Carlo standard error of the share, (p (1 - p) / samples)^(1/2), in",
           "percentage points.",
           "",
           sprintf("## Current figures (%s)", label),
           "",
           if (!is.na(sims)) c(sprintf("The rule as measured: %d simulated searches at alpha = 1%%.",
                                       sims), ""),
           size_head, size_rows(sizes[now, , drop = FALSE]),
           "",
           "Power: n = 200, p = 5, units 181-200 shifted by 3 in every coordinate; the",
           "share of samples in which all 20 are declared, and the mean number of the",
           "180 good units declared per sample.",
           "",
           power_head, power_rows(powers[now_power, , drop = FALSE]),
           "",
           "## Earlier figures",
           "",
           "Taken on earlier versions of the rule: \"before\", \"after\" and \"fresh\" with a",
           "number of simulated searches (1000 to 8000) set by a time budget; \"native\"",
           "with the native start and 1000 searches at 1% (the size's error within a",
           "third of alpha), where 4 of the 16 cells lay outside 0.5% - 1.5%, which led",
           "to the present 1600 (within a quarter).",
           "",
           size_head, size_rows(sizes[!now, , drop = FALSE]),
           "",
           power_head, power_rows(powers[!now_power, , drop = FALSE]))
writeLines(lines, file.path(here, "RULE.md"))
