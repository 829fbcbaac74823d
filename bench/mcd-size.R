# Null size of the outlier rule that fs_search() applies (boxplot and MCD
# start) and of the reweighted MCD with Sidak cut-offs (bench/mcd-sidak.R,
# without and with the consistency factor on the reweighted covariance) at
# alpha = 1%, on N(0, I) and on equicorrelated normal data (unit variances,
# every correlation 0.9); the table goes into bench/POWER.md.
#
#   Rscript bench/mcd-size.R [label] [samples] [first]
#
# label (default "current"), samples (default 1000) drawn from the 'first'
# (default 1) on; FS_LIB, FS_BENCH_CORES (4 by default) as in power.R;
# FS_SIZE_RULE_ONLY (below);
# FS_SIZE_SETTINGS (as "20x5,200x3") limits the (n, p) measured, which run
# from the smallest n up; a later run of the same label with other cells
# (or fewer samples for the large ones) replaces only the cells it measures. Sample i of a cell is drawn from the i-th
# L'Ecuyer-CMRG stream after set.seed(2026), as in rule-size.R; the
# equicorrelated sample is the same normal draw times the Cholesky factor,
# and every method starts from the stream's first substream.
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
here <- if (file.exists("bench/mcd-size.R")) "bench" else "."
source(file.path(here, "mcd-sidak.R"))
source(file.path(here, "power-report.R"))

settings <- list(c(20, 5), c(30, 3), c(38, 5), c(50, 2), c(100, 5), c(200, 3), c(500, 10),
                 c(1000, 5), c(25, 4), c(60, 6), c(150, 8), c(300, 2), c(400, 6), c(1000, 10),
                 c(2000, 5), c(5000, 3))
settings <- settings[order(vapply(settings, `[`, 0, 1L), vapply(settings, `[`, 0, 2L))]
chosen <- Sys.getenv("FS_SIZE_SETTINGS")
if (nzchar(chosen))
    settings <- Filter(function(np) paste0(np[1L], "x", np[2L]) %in% strsplit(chosen, ",")[[1L]],
                       settings)
rho <- 0.9
methods <- c("boxplot", "mcd", "rmcd", "rmcd_k")
declare <- list(function(x) suppressMessages(fs_search(x, start = "boxplot"))$outliers$units,
                function(x) suppressMessages(fs_search(x, start = "mcd"))$outliers$units,
                function(x) rmcd_sidak(x),
                function(x) rmcd_sidak(x, consistency = TRUE))
# FS_SIZE_RULE_ONLY=true measures the rule alone (the reweighted MCD's
# columns NA), for a new version of the rule on the samples of an earlier
# run, with the size of its two stages without the final test's additions
# (the columns boxplot_stages and mcd_stages; NA otherwise).
rule_only <- identical(Sys.getenv("FS_SIZE_RULE_ONLY"), "true")
rule_declares <- function(x, start) {
    out <- suppressMessages(fs_search(x, start = start))$outliers
    c(length(out$units) > 0L, length(out$units) > length(out$trace$final$added))
}

RNGkind("L'Ecuyer-CMRG")
set.seed(2026)
streams <- vector("list", last)
streams[[1L]] <- .Random.seed
for (i in seq_len(last)[-1L]) streams[[i]] <- nextRNGStream(streams[[i - 1L]])

# Whether each method declares any outlier, on N(0, I) and equicorrelated.
declared <- function(i, n, p, root) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    z <- matrix(rnorm(n * p), n, p)
    sub <- nextRNGSubStream(streams[[i]])
    vapply(list(z, z %*% root), function(x) {
        if (rule_only) {
            v <- vapply(c("boxplot", "mcd"), function(s) {
                assign(".Random.seed", sub, envir = globalenv())
                rule_declares(x, s)
            }, logical(2))
            return(c(v[1L, ], NA, NA, v[2L, ]))
        }
        c(vapply(declare, function(f) {
            assign(".Random.seed", sub, envir = globalenv())
            length(f(x)) > 0L
        }, logical(1)), NA, NA)
    }, logical(length(methods) + 2L))
}

out <- file.path(here, paste0("mcd-size-", label, ".csv"))
rows <- list()
for (np in settings) {
    n <- np[1L]
    p <- np[2L]
    root <- chol((1 - rho) * diag(p) + rho)
    # A first analysis in this process, so that the forked workers share
    # its simulated envelopes.
    for (s in c("boxplot", "mcd")) {
        x <- matrix(rnorm(n * p), n, p)
        if (simulates)
            invisible(suppressMessages(fs_outliers(fs_search(x, start = s, envelope = "exact"),
                                                   cores = cores)))
        else
            invisible(suppressMessages(fs_search(x, start = s)))
    }
    seconds <- system.time(
        res <- simplify2array(mclapply(seq.int(first, last), declared, n = n, p = p,
                                       root = root, mc.cores = cores,
                                       mc.preschedule = FALSE)))[3]
    # res: methods x 2 data x samples
    rate <- apply(res, c(1L, 2L), mean)
    for (d in 1:2)
        rows[[length(rows) + 1L]] <- data.frame(
            label = label, n = n, p = p, data = c("N(0, I)", "rho = 0.9")[d],
            boxplot = rate[1L, d], mcd = rate[2L, d], rmcd = rate[3L, d], rmcd_k = rate[4L, d],
            boxplot_stages = rate[5L, d], mcd_stages = rate[6L, d],
            samples = samples, first = first, seconds = round(seconds))
    cat(sprintf("n = %4d p = %2d: %s (%.0f s)\n", n, p,
                paste(sprintf("%.1f%%", 100 * rate[!is.na(rate)]), collapse = " "), seconds))
    # Written after every cell, so that a run cut short keeps what it
    # measured; the label's other cells, from an earlier run, are kept.
    size <- do.call(rbind, rows)
    if (file.exists(out)) {
        kept <- utils::read.csv(out)
        size <- rbind(kept[!paste(kept$n, kept$p) %in% paste(size$n, size$p), ], size)
    }
    utils::write.csv(size[order(size$n, size$p), ], out, row.names = FALSE)
}
write_power_md(here, label)
