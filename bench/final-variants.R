# Forms of the rule's final test, compared on the contaminated scenarios of
# bench/power.R (boxplot start): the share of the contaminants declared and
# the good units declared per sample, for
#   two stages  the units outside the homogeneous part alone (no final test);
#   direct      every unit at the Sidak level against the fit of the clean
#               subset S(m), m = min(signal, homogeneous), its covariance
#               times the consistency factor of trimming m of n;
#   direct, raw the same without the factor;
#   reweighted  the units kept below the 97.5% (or 99%) point of the
#               corrected scaled F from S(m), every unit against their fit
#               (scaled Beta for the kept, scaled F for the others): the
#               rule's final test at 97.5%.
# Each form declares the two stages' units too, and tests only after a
# signal. The rule's final_keep_level (97.5%) was chosen from this table.
#
#   Rscript bench/final-variants.R [samples]
#
# samples (default 200) per scenario, sample i of scenario s drawn under
# set.seed(1000 s + i); FS_LIB and FS_BENCH_CORES as in power.R.
args <- commandArgs(trailingOnly = TRUE)
samples <- if (length(args) >= 1L) as.integer(args[1L]) else 200L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
library(parallel)
cores <- as.integer(Sys.getenv("FS_BENCH_CORES", "4"))

here <- if (file.exists("bench/final-variants.R")) "bench" else "."
source(file.path(here, "power-scenarios.R"))
scenarios <- power_scenarios
forms <- c("two stages", "direct", "direct, raw", "reweighted 97.5%", "reweighted 99%")

# Every unit at the Sidak level against the mean and covariance of the
# units 'fit' (squared distances times 'shrink'): scaled Beta for them,
# scaled F for the others.
sidak_test <- function(x, fit, shrink = 1) {
    n <- nrow(x)
    p <- ncol(x)
    w <- sum(fit)
    d2 <- shrink * mahalanobis(x, colMeans(x[fit, ]), cov(x[fit, ]))
    level <- 1 - 0.99^(1 / n)
    inside <- (w - 1)^2 / w * qbeta(level, p / 2, (w - p - 1) / 2, lower.tail = FALSE)
    outside <- (w^2 - 1) * p / (w * (w - p)) * qf(level, p, w - p, lower.tail = FALSE)
    which(ifelse(fit, d2 > inside, d2 > outside))
}

outcome <- function(i, s) {
    sc <- scenarios[[s]]
    set.seed(1000 * s + i)
    n <- sc$n
    p <- sc$p
    k <- round(sc$share * n)
    bad <- n - k + seq_len(k)
    x <- matrix(rnorm(n * p), n, p)
    x[bad, ] <- sc$move(x[bad, , drop = FALSE])
    fit <- fs_search(x, monitor = c("minOutside", "membership"))
    out <- fit$outliers
    rule <- if (out$homogeneous < n) which(fit$membership[, out$homogeneous - fit$m0 + 1L] == 0)
            else integer()
    declared <- list(rule, rule, rule, rule, rule)
    if (!is.na(out$signal)) {
        m <- min(out$signal, out$homogeneous)
        clean <- fit$membership[, m - fit$m0 + 1L] == 1
        shrink <- (n / m) * pchisq(qchisq(m / n, p), p + 2)
        d2 <- shrink * mahalanobis(x, colMeans(x[clean, ]), cov(x[clean, ]))
        cut <- function(level) (m^2 - 1) * p / (m * (m - p)) * qf(level, p, m - p)
        declared[[2L]] <- union(rule, sidak_test(x, clean, shrink))
        declared[[3L]] <- union(rule, sidak_test(x, clean))
        declared[[4L]] <- union(rule, sidak_test(x, d2 < cut(0.975)))
        declared[[5L]] <- union(rule, sidak_test(x, d2 < cut(0.99)))
    }
    vapply(declared, function(u) c(mean(bad %in% u), sum(!(u %in% bad))), double(2))
}

cat("| scenario |", paste(forms, collapse = " | "), "|\n")
cat("|---|", paste(rep("---", length(forms)), collapse = " | "), "|\n")
for (s in seq_along(scenarios)) {
    res <- simplify2array(mclapply(seq_len(samples), outcome, s = s, mc.cores = cores,
                                   mc.preschedule = FALSE))
    cell <- sprintf("%.2f (%.2f) / %.3f", apply(res[1L, , ], 1L, mean),
                    apply(res[1L, , ], 1L, sd) / sqrt(samples), apply(res[2L, , ], 1L, mean))
    cat("|", scenarios[[s]]$name, "|", paste(cell, collapse = " | "), "|\n")
}
