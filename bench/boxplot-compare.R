# The boxplot start of two builds of the package side by side on large random
# data: for each case, each build in its own R process gives the inner
# contours of every pair (which units are inside), the boxplot of the first
# pair (curves, centre, units) and the start subset, with its time; the
# results must be identical. Not a test; some minutes.
#   Rscript bench/boxplot-compare.R library-a library-b [n]
args <- commandArgs(trailingOnly = TRUE)
if (length(args) <= 3L) {
    # the driver: every case in both builds
    libs <- args[1:2]
    n <- if (length(args) > 2L) as.integer(args[3L]) else 200000L
    script <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
    kinds <- c("normal", "correlated", "cauchy", "mixture", "rounded")
    cases <- expand.grid(seed = 1:3, kind = kinds, p = 2L, stringsAsFactors = FALSE)
    cases <- rbind(cases, data.frame(seed = 1L, kind = "normal", p = 5L))
    rscript <- file.path(R.home("bin"), "Rscript")
    same <- TRUE
    for (r in seq_len(nrow(cases))) {
        files <- c(tempfile(), tempfile())
        for (k in 1:2)
            system2(rscript, c(script, libs[k], n, cases$p[r], cases$kind[r], cases$seed[r],
                               files[k]))
        a <- readRDS(files[1L])
        b <- readRDS(files[2L])
        ok <- identical(a[names(a) != "seconds"], b[names(b) != "seconds"])
        same <- same && ok
        cat(sprintf("%-10s n = %d p = %d seed %d: %s, start %d units; %.2f s and %.2f s\n",
                    cases$kind[r], n, cases$p[r], cases$seed[r],
                    if (ok) "identical" else "DIFFERENT", length(a$start), a$seconds,
                    b$seconds))
        unlink(files)
    }
    cat(if (same) "all identical\n" else "some differ\n")
    quit(status = if (same) 0L else 1L)
}
# one build, one case: library n p kind seed output
library(forwardsearch, lib.loc = args[1L])
n <- as.integer(args[2L])
p <- as.integer(args[3L])
kind <- args[4L]
set.seed(as.integer(args[5L]))
x <- switch(kind,
    normal = matrix(rnorm(n * p), n),
    correlated = matrix(rnorm(n * p), n) %*% chol(0.9^abs(outer(1:p, 1:p, "-"))),
    cauchy = matrix(rt(n * p, 1), n),
    # a fifth of the units in a tight cluster off the centre
    mixture = {
        z <- matrix(rnorm(n * p), n)
        k <- n %/% 5
        z[seq_len(k), ] <- z[seq_len(k), ] * 0.3 + 4
        z
    },
    # shared values in every variable: each hull from all units left
    rounded = round(matrix(rnorm(n * p), n), 2))
dimnames(x) <- list(paste0("u", seq_len(n)), paste0("V", seq_len(p)))
ns <- asNamespace("forwardsearch")
seconds <- system.time(contours <- ns$inner_contours(x, 0.5))[["elapsed"]]
box <- fs_boxplot(x[, 1:2])$pairs[[1L]]
saveRDS(list(contours = contours, box = box, start = ns$start_boxplot(x), seconds = seconds),
        args[6L])
