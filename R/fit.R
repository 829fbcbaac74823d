# The fit of the subset at one step of a search: by default the subset of
# the homogeneous part found by the outlier rule, the clean fit.

fs_fit <- function(fit, m = NULL, level = 0.975) {
    fit <- check_search(fit)
    if (is.null(m))
        m <- if (!is.null(fit$outliers)) fit$outliers$homogeneous else fit$n
    m <- check_count(m, "m", min = fit$m0, max = fit$n)
    level <- check_level(level, "level")
    subset_fit(fit, m, level)
}

# The subset of size m (exact: monitored, recomputed or searched again), its
# mean and covariance (the search's own at that step when monitored and
# finite, else colMeans() and cov() of the subset's rows) and the
# Mahalanobis distances of all units from them.
subset_fit <- function(fit, m, level) {
    x <- fit$data
    p <- fit$p
    subset <- stats::setNames(subset_at(fit, m), rownames(x))
    t <- m - fit$m0 + 1L
    monitored <- !is.null(fit$means) && !is.null(fit$covariances) &&
        all(is.finite(fit$means[t, ])) && all(is.finite(fit$covariances[, , t]))
    if (monitored) {
        center <- fit$means[t, ]
        S <- fit$covariances[, , t]
    } else {
        center <- colMeans(x[subset, , drop = FALSE])
        S <- stats::cov(x[subset, , drop = FALSE])
    }
    names(center) <- colnames(x)
    S <- matrix(S, p, p, dimnames = list(colnames(x), colnames(x)))
    distances <- if (rcond(S) > .Machine$double.eps)
        sqrt(stats::mahalanobis(x, center, S))
    else
        stats::setNames(rep(NA_real_, fit$n), rownames(x))
    structure(list(m = m, n = fit$n, p = p, subset = subset, center = center, cov = S,
                   distances = distances, outlying = !subset,
                   cutoff = distance_cutoff(m, p, level), level = level,
                   source = if (monitored) "monitored" else "computed",
                   signal = if (!is.null(fit$outliers)) fit$outliers$signal else NA_integer_,
                   data = x),
              class = "fs_fit")
}

# The 'level' quantile of the distance of a unit outside a subset of m
# units from a normal sample, d^2 = (m^2 - 1) p / (m (m - p)) F(p, m - p);
# it tends to sqrt(qchisq(level, p)) as m grows.
distance_cutoff <- function(m, p, level) {
    m <- as.double(m)
    sqrt((m^2 - 1) * p / (m * (m - p)) * stats::qf(level, p, m - p))
}

print.fs_fit <- function(x, digits = 4L, ...) {
    cat("Fit of the subset of m = ", x$m, " of ", x$n, " units (", sum(x$outlying),
        " outside) on ", plural(x$p, "variable"), "\n", sep = "")
    cat("Centre and covariance: ", if (x$source == "monitored") "as monitored by the search"
        else "computed from the subset's rows", "\n", sep = "")
    cat("\nCentre:\n")
    print(x$center, digits = digits, ...)
    cat("\nCovariance:\n")
    print(x$cov, digits = digits, ...)
    beyond <- sum(x$distances > x$cutoff, na.rm = TRUE)
    cat("\nDistances: ", beyond, " units beyond the ", format_level(x$level), " cut-off ",
        format(x$cutoff, digits = digits), "\n", sep = "")
    invisible(x)
}
