# Coverage of the fan plot and the pull of outliers, on normal data pushed
# through the inverse Box-Cox transformation with lambda = (0, 0.5, 1),
# n = 200, p = 3, 200 samples. Not a test.
#   Rscript bench/transform-coverage.R [library] [cores]
# For every sample and variable j, the fan curve of the true value of
# lambda_j (the others at their true values): whether it lies inside the
# 99% band (+-2.58) at m = n, at every step from m = n / 2 and at every
# step from m = n / 4. Then 10 units are shifted out on the transformed
# scale, by 4 and by 6 standard deviations: the estimate of fs_transform() (ordered by the true lambda) on the
# last subset before the first of them joins, against car::powerTransform()
# on all units.
args <- commandArgs(trailingOnly = TRUE)
library(forwardsearch, lib.loc = if (length(args)) args[1L] else NULL)
suppressMessages(library(car))
cores <- if (length(args) > 1L) as.integer(args[2L]) else 3L
truth <- c(0, 0.5, 1)
n <- 200L
samples <- 200L

# Normal data (means 1, standard deviations 0.5, correlations 0.5) through
# the inverse transformation; rows with no inverse are drawn again. The
# first 'planted' rows are moved by 'shift' on the transformed scale.
sample_of <- function(seed, planted = 0L, shift = 0) {
    set.seed(seed)
    R <- matrix(0.5, 3, 3)
    diag(R) <- 1
    draw <- function(k, shift) {
        out <- matrix(NA_real_, 0, 3)
        while (nrow(out) < k) {
            z <- 1 + 0.5 * matrix(rnorm(k * 3), k) %*% chol(R) + rep(shift, each = k)
            base <- 1 + sweep(z, 2L, truth, `*`)
            y <- sapply(1:3, function(j) {
                if (truth[j] == 0) exp(z[, j]) else base[, j]^(1 / truth[j])
            })
            out <- rbind(out, y[rowSums(base[, truth != 0, drop = FALSE] <= 0) == 0, ])
        }
        out[seq_len(k), , drop = FALSE]
    }
    y <- rbind(if (planted > 0L) draw(planted, shift), draw(n - planted, 0))
    dimnames(y) <- list(seq_len(n), c("y1", "y2", "y3"))
    y
}

coverage_of <- function(seed) {
    y <- sample_of(seed)
    t(vapply(1:3, function(j) {
        curve <- as.data.frame(fs_fan(y, lambda0 = truth, around = truth[j], vars = j))
        inside <- abs(curve$statistic) <= qnorm(0.995)
        c(end = inside[nrow(curve)], half = all(inside[curve$m >= n / 2]),
          quarter = all(inside[curve$m >= n / 4]))
    }, logical(3)))
}

started <- Sys.time()
runs <- parallel::mclapply(seq_len(samples), coverage_of, mc.cores = cores)
cover <- simplify2array(runs)  # 3 variables x 3 ranges x samples
cat(sprintf("Coverage of the fan curve of the true lambda, %d samples of %d x 3 (%.0f s):\n",
            samples, n, as.double(Sys.time() - started, units = "secs")))
for (range in c("end", "half", "quarter")) {
    per_var <- rowMeans(cover[, range, ])
    cat(sprintf("  %-7s  lambda = 0: %.3f  0.5: %.3f  1: %.3f  all three: %.3f\n",
                c(end = "m = n", half = "m >= n/2", quarter = "m >= n/4")[range],
                per_var[1], per_var[2], per_var[3], mean(colSums(cover[, range, ]) == 3)))
}

outliers_of <- function(seed, shift) {
    y <- sample_of(10000L + seed, planted = 10L, shift = shift)
    fit <- fs_transform(y, lambda0 = truth)
    enters <- min(fit$joined[1:10])
    before <- fit$estimates[as.character(enters - 1L), ]
    all_units <- stats::coef(powerTransform(y), round = FALSE)
    c(before = before, all = all_units, m = enters - 1L)
}
for (size in c(2, 3)) {
    shift <- c(-size, size, size)
    started <- Sys.time()
    pulled <- simplify2array(parallel::mclapply(seq_len(samples), outliers_of, shift = shift,
                                                mc.cores = cores))
    cat(sprintf(paste0("\nWith 10 outliers shifted by (%s) on the transformed scale ",
                       "(%g standard deviations), %d samples (%.0f s):\n"),
                paste(shift, collapse = ", "), size / 0.5, samples,
                as.double(Sys.time() - started, units = "secs")))
    cat(sprintf("  the first outlier joins at m = %s (median, range)\n",
                paste(c(median(pulled["m", ]) + 1, range(pulled["m", ]) + 1), collapse = ", ")))
    for (j in 1:3) {
        b <- pulled[paste0("before.y", j), ]
        a <- pulled[paste0("all.y", j), ]
        cat(sprintf(paste0("  lambda_%d = %.1f: before they enter median %.3f (IQR %.3f), ",
                           "RMSE %.3f; powerTransform on all units median %.3f (IQR %.3f), ",
                           "RMSE %.3f\n"),
                    j, truth[j], median(b), IQR(b), sqrt(mean((b - truth[j])^2)), median(a),
                    IQR(a), sqrt(mean((a - truth[j])^2))))
    }
}
