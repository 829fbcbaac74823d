# Why fs_clusters() finds one group in the mixture whose means are 4 apart
# in Euclidean distance: the random starts, and searches from the 20 units
# of each drawn group nearest its mean, against the envelopes for all the
# units and for the group's own size; the composition of the subsets those
# searches hold; and the outlier rule on unions of the drawn groups.
# Run: Rscript bench/clusters-touching.R [seed] (default 1); draws
# bench/clusters-touching.png.
suppressPackageStartupMessages(library(forwardsearch))
source("bench/clusters-mixture.R")
ns <- asNamespace("forwardsearch")
args <- commandArgs(TRUE)
seed <- if (length(args)) as.integer(args[1L]) else 1L
d <- mixture(seed, "euclidean")
x <- d$x
n <- nrow(x)
p <- ncol(x)
rs <- fs_random_starts(x, k = 200, seed = seed, cores = 2)
grDevices::png("bench/clusters-touching.png", 1000, 600)
graphics::par(mfrow = c(1, 2))
plot(rs, main = paste("Random starts, sample", seed))
cols <- c("#D55E00", "#0072B2", "#009E73")
graphics::plot(NA, xlim = c(20, n), ylim = c(1.5, 6), xlab = "Subset size m",
               ylab = "Minimum distance outside the subset",
               main = "From inside each group; envelopes (1%, 50%, 99%) for its size")
cat("| group | size | drawn groups in the subset at m = 0.5, 0.8, 1 x its size |\n|---|---|---|\n")
for (g in 1:3) {
    u <- which(d$truth == g)
    core <- u[order(stats::mahalanobis(x[u, ], colMeans(x[u, ]), stats::cov(x[u, ])))[1:20]]
    fit <- ns$run_search(x, core, monitor = c("minOutside", "membership"))
    graphics::lines(fit$m[-length(fit$m)], fit$minOutside[-length(fit$m)], col = cols[g])
    own <- 20:(length(u) - 1L)
    graphics::matlines(own, ns$envelope_at(length(u), p, own, c(0.01, 0.5, 0.99)), col = cols[g],
                       lty = 2)
    at <- round(c(0.5, 0.8, 1) * length(u))
    mix <- vapply(at, function(m) paste(tabulate(d$truth[fit$membership[, m - 19L] == 1L] + 1L, 4L)[-1L],
                                        collapse = "/"), "")
    cat("|", g, "|", length(u), "|", paste(mix, collapse = "; "), "|\n")
}
all <- 20:(n - 1L)
graphics::matlines(all, ns$envelope_at(n, p, all, c(0.01, 0.5, 0.99)), col = "black", lty = 3)
grDevices::dev.off()
cat("\n| drawn groups | units | units declared by fs_outliers() |\n|---|---|---|\n")
for (set in list(1:3, 1:2, c(1, 3), 2:3)) {
    u <- which(d$truth %in% set)
    o <- suppressMessages(fs_outliers(fs_search(x[u, ], start = "boxplot")))
    cat("|", paste(set, collapse = " + "), "|", length(u), "|", length(o$units), "|\n")
}
