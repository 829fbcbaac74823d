# The simulated mixtures of bench/clusters.R and bench/clusters-touching.R.
# Three Gaussian groups in p = 4 (sizes 150, 100, 50), identity covariance,
# plus 5% scattered outliers: uniform over the data's box widened by 2,
# kept only beyond the 99.9% chi-squared distance of every group. Layout
# "coordinates": means 0, 4, 8 in every coordinate (4 apart in each);
# "euclidean": means at the corners of an equilateral triangle of side 4.
mixture <- function(seed, layout) {
    set.seed(seed)
    sizes <- c(150, 100, 50)
    p <- 4
    means <- if (layout == "coordinates") outer(c(0, 4, 8), rep(1, p))
             else rbind(c(0, 0, 0, 0), c(4, 0, 0, 0), c(2, 2 * sqrt(3), 0, 0))
    x <- do.call(rbind, lapply(1:3, function(j)
        matrix(rnorm(sizes[j] * p), ncol = p) + rep(means[j, ], each = sizes[j])))
    lo <- apply(x, 2, min) - 2
    hi <- apply(x, 2, max) + 2
    out <- matrix(0, 0, p)
    while (nrow(out) < round(0.05 * sum(sizes))) {
        u <- lo + (hi - lo) * runif(p)
        if (all(colSums((t(means) - u)^2) > qchisq(0.999, p)))
            out <- rbind(out, u)
    }
    list(x = rbind(x, out), truth = c(rep(1:3, sizes), rep(0L, nrow(out))))
}
