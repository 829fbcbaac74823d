# How often the default start, "auto", switches from the boxplot to the MCD
# start: on the null cells of bench/mcd-size.R (N(0, I) and equicorrelated
# with rho = 0.9, the same samples: set.seed(2026), sample i from the i-th
# L'Ecuyer-CMRG stream) and on the contaminated scenarios of bench/power.R
# (set.seed(2027), the same draws). Per sample it keeps the log ratio of the
# determinants and whether the start switched; the figures go into
# bench/RULE.md.
#
#   Rscript bench/auto-start.R null|scenarios [samples] [first]
#
# FS_LIB and FS_BENCH_CORES (4 by default) as in power.R; FS_SIZE_SETTINGS
# (as "20x5,200x3") limits the null cells, FS_POWER_SCENARIOS (as "1,4")
# the scenarios. Writes bench/auto-start-null.csv or
# bench/auto-start-scenarios.csv (with the log ratio of every sample in
# the .rds file of the same name); a later run replaces only the cells it
# measures.
args <- commandArgs(trailingOnly = TRUE)
kind <- args[1L]
samples <- if (length(args) >= 2L) as.integer(args[2L]) else 1000L
first <- if (length(args) >= 3L) as.integer(args[3L]) else 1L
last <- first + samples - 1L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
library(parallel)
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "4"))
here <- if (file.exists("bench/auto-start.R")) "bench" else "."

# The switch of one analysis: the log ratio and whether it switched. The
# rule reads the closed form here: the choice of the start comes before it.
switch_of <- function(x) {
    choice <- suppressMessages(fs_search(x, envelope = "exact"))$start_choice
    c(if (is.null(choice$log_ratio)) NA else choice$log_ratio, choice$switched)
}

streams_from <- function(seed) {
    RNGkind("L'Ecuyer-CMRG")
    set.seed(seed)
    s <- vector("list", last)
    s[[1L]] <- .Random.seed
    for (i in seq_len(last)[-1L]) s[[i]] <- nextRNGStream(s[[i - 1L]])
    s
}

summarise <- function(r, ...) {
    data.frame(..., samples = samples, first = first, switched = sum(r[2L, ]),
               max_log_ratio = max(r[1L, ], na.rm = TRUE),
               q999_log_ratio = unname(stats::quantile(r[1L, ], 0.999, na.rm = TRUE)),
               no_ratio = sum(is.na(r[1L, ])))
}

# Written after every cell, so that a run cut short keeps what it measured;
# the cells of an earlier run that this one does not measure are kept. The
# log ratios of every sample go to an .rds file beside the table, so that
# the switches under another threshold can be counted.
ratios <- list()
save_table <- function(rows, key, what) {
    out <- file.path(here, paste0("auto-start-", what, ".csv"))
    table <- do.call(rbind, rows)
    if (file.exists(out)) {
        kept <- utils::read.csv(out, check.names = FALSE)
        same <- do.call(paste, kept[key]) %in% do.call(paste, table[key])
        table <- rbind(kept[!same, names(table)], table)
    }
    utils::write.csv(table, out, row.names = FALSE)
    saveRDS(ratios, sub("csv$", "rds", out))
}

rows <- list()
if (kind == "null") {
    settings <- list(c(20, 5), c(25, 4), c(30, 3), c(38, 5), c(50, 2), c(60, 6), c(100, 5),
                     c(150, 8), c(200, 3), c(300, 2), c(400, 6), c(500, 10), c(1000, 5),
                     c(1000, 10), c(2000, 5), c(5000, 3))
    chosen <- Sys.getenv("FS_SIZE_SETTINGS")
    if (nzchar(chosen))
        settings <- Filter(function(np) paste0(np[1L], "x", np[2L]) %in%
                               strsplit(chosen, ",")[[1L]], settings)
    streams <- streams_from(2026)
    for (np in settings) {
        n <- np[1L]
        p <- np[2L]
        root <- chol((1 - 0.9) * diag(p) + 0.9)
        seconds <- system.time(res <- mclapply(seq.int(first, last), function(i) {
            assign(".Random.seed", streams[[i]], envir = globalenv())
            z <- matrix(rnorm(n * p), n, p)
            cbind(switch_of(z), switch_of(z %*% root))
        }, mc.cores = cores, mc.preschedule = FALSE))[3]
        res <- simplify2array(res)
        for (d in 1:2)
            rows[[length(rows) + 1L]] <- summarise(res[, d, ], n = n, p = p,
                                                   data = c("N(0, I)", "rho = 0.9")[d],
                                                   threshold = log(forwardsearch:::
                                                                       auto_switch_ratio(n, p)))
        cat(sprintf("n = %4d p = %2d: %d and %d switches (%.0f s)\n", n, p, sum(res[2L, 1L, ]),
                    sum(res[2L, 2L, ]), seconds))
        ratios[[paste0(n, "x", p)]] <- res[1L, , ]
        save_table(rows, c("n", "p", "data"), "null")
    }
} else {
    # The draws of bench/power.R.
    source(file.path(here, "power-scenarios.R"))
    scenarios <- chosen_scenarios()
    streams <- streams_from(2027)
    for (sc in scenarios) {
        res <- simplify2array(mclapply(seq.int(first, last), function(i) {
            assign(".Random.seed", streams[[i]], envir = globalenv())
            n <- sc$n
            k <- round(sc$share * n)
            bad <- n - k + seq_len(k)
            x <- matrix(rnorm(n * sc$p), n, sc$p)
            x[bad, ] <- sc$move(x[bad, , drop = FALSE], k)
            switch_of(x)
        }, mc.cores = cores, mc.preschedule = FALSE))
        rows[[length(rows) + 1L]] <- summarise(res, scenario = sc$name)
        cat(sprintf("%s: %d switches\n", sc$name, sum(res[2L, ])))
        ratios[[sc$name]] <- res[1L, ]
        save_table(rows, "scenario", "scenarios")
    }
}
print(do.call(rbind, rows))
