# Whether bench/rule-size.R and bench/mcd-size.R measure the same null size:
# both draw sample i of an (n, p) cell from the i-th L'Ecuyer-CMRG stream
# after set.seed(2026), but mcd-size.R sets the stream's first substream
# before each start, rule-size.R searches on from where the data left the
# stream. Per sample and start, the units declared both ways; prints the
# samples where they differ and the share declared per block of 1000.
#
#   Rscript bench/size-calls.R [n] [p] [samples]
#
# n = 38, p = 5 and 2000 samples by default; FS_LIB and FS_BENCH_CORES (4)
# as in the other scripts.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1L) as.integer(args[1L]) else 38L
p <- if (length(args) >= 2L) as.integer(args[2L]) else 5L
samples <- if (length(args) >= 3L) as.integer(args[3L]) else 2000L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
library(parallel)
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "4"))
starts <- c("boxplot", "mcd")

RNGkind("L'Ecuyer-CMRG")
set.seed(2026)
streams <- vector("list", samples)
streams[[1L]] <- .Random.seed
for (i in seq_len(samples)[-1L]) streams[[i]] <- nextRNGStream(streams[[i - 1L]])

# The envelopes simulated once here, so that the forked workers share them.
for (s in starts)
    invisible(suppressMessages(fs_outliers(fs_search(matrix(rnorm(n * p), n, p), start = s,
                                                     envelope = "exact"), cores = cores)))

# The declared units of sample i per start, as rule-size.R ("rule") and as
# mcd-size.R ("mcd") call the rule, pasted into one string each.
both_calls <- function(i) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    x <- matrix(rnorm(n * p), n, p)
    sub <- nextRNGSubStream(streams[[i]])
    unlist(lapply(starts, function(s) {
        as_rule <- suppressMessages(fs_search(x, start = s))$outliers$units
        assign(".Random.seed", sub, envir = globalenv())
        as_mcd <- suppressMessages(fs_search(x, start = s))$outliers$units
        stats::setNames(c(paste(as_rule, collapse = " "), paste(as_mcd, collapse = " ")),
                        paste(s, c("rule", "mcd"), sep = "_"))
    }))
}
res <- do.call(rbind, mclapply(seq_len(samples), both_calls, mc.cores = cores,
                               mc.preschedule = FALSE))
for (s in starts) {
    differ <- which(res[, paste0(s, "_rule")] != res[, paste0(s, "_mcd")])
    cat(sprintf("(%d, %d), %s start: the two calls differ on %d of %d samples%s\n", n, p, s,
                length(differ), samples,
                if (length(differ)) paste0(" (", paste(differ, collapse = ", "), ")") else ""))
    block <- (seq_len(samples) - 1L) %/% 1000L
    declared <- tapply(nzchar(res[, paste0(s, "_mcd")]), block, sum)
    cat(sprintf("  samples %d-%d: %d declared\n", 1000L * as.integer(names(declared)) + 1L,
                pmin(samples, 1000L * (as.integer(names(declared)) + 1L)), declared),
        sep = "")
}
