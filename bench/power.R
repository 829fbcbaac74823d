# Power of the outlier rule that fs_search() applies, for the boxplot and the
# MCD start, against the reweighted MCD with Sidak cut-offs
# (bench/mcd-sidak.R) on the same contaminated samples; the table goes into
# bench/POWER.md.
#
#   Rscript bench/power.R [label] [samples] [first]
#
# label (default "current") names the measured version; samples (default
# 1000) are drawn from the 'first' (default 1) on; FS_LIB, when set, is the
# library forwardsearch is loaded from; FS_POWER_SCENARIOS (as "1,4")
# limits the scenarios measured. Sample i of a scenario is drawn from the
# i-th L'Ecuyer-CMRG stream after set.seed(2027), and every method starts
# from the first substream of that stream, so that any sample can be drawn
# again alone and the figures depend neither on the number of cores
# (FS_BENCH_CORES, 4 by default) nor on the order of the methods.
args <- commandArgs(trailingOnly = TRUE)
label <- if (length(args) >= 1L) args[1L] else "current"
samples <- if (length(args) >= 2L) as.integer(args[2L]) else 1000L
first <- if (length(args) >= 3L) as.integer(args[3L]) else 1L
last <- first + samples - 1L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
library(parallel)
simulates <- "cores" %in% names(formals(fs_outliers))
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "4"))
here <- if (file.exists("bench/power.R")) "bench" else "."
source(file.path(here, "mcd-sidak.R"))
source(file.path(here, "power-report.R"))

source(file.path(here, "power-scenarios.R"))
scenarios <- chosen_scenarios()

methods <- c("rule, boxplot start", "rule, mcd start", "reweighted MCD, Sidak")
declare <- list(function(x) fs_search(x, start = "boxplot")$outliers$units,
                function(x) fs_search(x, start = "mcd")$outliers$units,
                function(x) rmcd_sidak(x, alpha = 0.01))
# The default start, where the version measured has it.
if ("auto" %in% eval(formals(fs_search)$start)) {
    methods <- c(methods, "rule, auto start")
    declare <- c(declare, function(x) fs_search(x, start = "auto")$outliers$units)
}

RNGkind("L'Ecuyer-CMRG")
set.seed(2027)
streams <- vector("list", last)
streams[[1L]] <- .Random.seed
for (i in seq_len(last)[-1L]) streams[[i]] <- nextRNGStream(streams[[i - 1L]])

# One sample's outcome per method: all contaminants declared, the share of
# them declared, the number of good units declared, no unit declared.
outcome <- function(i, sc) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    n <- sc$n
    k <- round(sc$share * n)
    bad <- n - k + seq_len(k)
    x <- matrix(rnorm(n * sc$p), n, sc$p)
    x[bad, ] <- sc$move(x[bad, , drop = FALSE], k)
    sub <- nextRNGSubStream(streams[[i]])
    vapply(declare, function(f) {
        assign(".Random.seed", sub, envir = globalenv())
        u <- f(x)
        c(all(bad %in% u), mean(bad %in% u), sum(!(u %in% bad)), length(u) == 0L)
    }, double(4))
}

rows <- list()
for (sc in scenarios) {
    # A first analysis of this (n, p) in this process, so that the forked
    # workers share its simulated envelopes (simulated here on 'cores').
    for (s in c("boxplot", "mcd")) {
        x <- matrix(rnorm(sc$n * sc$p), sc$n, sc$p)
        if (simulates)
            invisible(fs_outliers(fs_search(x, start = s, envelope = "exact"), cores = cores))
        else
            invisible(fs_search(x, start = s))
    }
    seconds <- system.time(
        res <- simplify2array(mclapply(seq.int(first, last), outcome, sc = sc,
                                       mc.cores = cores, mc.preschedule = FALSE)))[3]
    # res: 4 outcomes x methods x samples
    for (j in seq_along(methods)) {
        v <- res[, j, ]
        rows[[length(rows) + 1L]] <- data.frame(
            label = label, scenario = sc$name, method = methods[j],
            all_found = mean(v[1L, ]), all_found_se = sd(v[1L, ]) / sqrt(samples),
            share_found = mean(v[2L, ]), share_found_se = sd(v[2L, ]) / sqrt(samples),
            good_declared = mean(v[3L, ]), good_declared_se = sd(v[3L, ]) / sqrt(samples),
            none = mean(v[4L, ]), none_se = sd(v[4L, ]) / sqrt(samples),
            samples = samples, first = first, seconds = round(seconds))
    }
    cat(sprintf("%s: %.0f s\n", sc$name, seconds))
}
power <- do.call(rbind, rows)
rownames(power) <- NULL
print(power[, c("scenario", "method", "all_found", "share_found", "good_declared", "none")])
utils::write.csv(power, file.path(here, paste0("power-", label, ".csv")), row.names = FALSE)
# FS_POWER_MD=false leaves bench/POWER.md as it is (the figures then go
# into it by hand).
if (!identical(Sys.getenv("FS_POWER_MD"), "false"))
    write_power_md(here, label)
