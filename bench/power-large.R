# The rule at large n against a Sidak test from the fit of the true good
# part: n x 5 normal units of which the last 5% are shifted by 3 in every
# coordinate; one row of bench/POWER.md per run.
#
#   Rscript bench/power-large.R [n] [seed] [label]
#
# n (default 20000), seed (default 1) for set.seed() before the draw, label
# (default "current") of the version measured; FS_LIB
# as in power.R. The comparison tests every unit at the Sidak level
# 1 - 0.99^(1/n) from the mean and covariance of the 95% good units (scaled
# Beta for them, scaled F for the shifted ones), as if the homogeneous part
# were known.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1L) as.integer(args[1L]) else 20000L
seed <- if (length(args) >= 2L) as.integer(args[2L]) else 1L
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
p <- 5L
k <- n %/% 20L
set.seed(seed)
x <- matrix(rnorm(n * p), n, p)
bad <- n - k + seq_len(k)
x[bad, ] <- x[bad, ] + 3
seconds <- system.time(out <- suppressMessages(fs_search(x))$outliers)[3]
final <- out$trace$final

good <- setdiff(seq_len(n), bad)
d2 <- mahalanobis(x, colMeans(x[good, ]), cov(x[good, ]))
w <- as.double(length(good))
level <- 1 - 0.99^(1 / n)
cut_in <- (w - 1)^2 / w * qbeta(level, p / 2, (w - p - 1) / 2, lower.tail = FALSE)
cut_out <- (w^2 - 1) * p / (w * (w - p)) * qf(level, p, w - p, lower.tail = FALSE)
oracle <- c(sum(d2[bad] > cut_out), sum(d2[good] > cut_in))

label <- if (length(args) >= 3L) args[3L] else "current"
row <- sprintf(paste("| %s | %d x %d, seed %d | %d | %s | %s | %d of %d (%d good) | %s | %d of %d",
                  "(%d good) | %.0f |"),
            label, n, p, seed, out$signal,
            if (out$homogeneous < n) as.character(out$homogeneous + 1L) else "none",
            if (is.null(final)) "-" else paste0(final$m, " (", final$kept, " kept)"),
            sum(out$units %in% bad), k, sum(!(out$units %in% bad)),
            if (is.null(final)) "0" else as.character(length(final$added)),
            oracle[1L], k, oracle[2L], seconds)
cat(row, "\n")
# One file per version, n and seed, read by power-report.R into POWER.md.
here <- if (file.exists("bench/power-large.R")) "bench" else "."
writeLines(row, file.path(here, sprintf("power-large-%s-%d-%d.md", label, n, seed)))
