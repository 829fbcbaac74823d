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
# Mahalanobis distances of all units from them (from the subset's rows on
# the search's own scale where the data were rescaled).
subset_fit <- function(search, m, level) {
    x <- search$data
    p <- search$p
    subset <- stats::setNames(subset_at(search, m), rownames(x))
    t <- m - search$m0 + 1L
    monitored <- !is.null(search$means) && !is.null(search$covariances) &&
        all(is.finite(search$means[t, ])) && all(is.finite(search$covariances[, , t]))
    if (monitored) {
        center <- search$means[t, ]
        S <- search$covariances[, , t]
    } else {
        center <- colMeans(x[subset, , drop = FALSE])
        S <- stats::cov(x[subset, , drop = FALSE])
    }
    names(center) <- colnames(x)
    S <- matrix(S, p, p, dimnames = list(colnames(x), colnames(x)))
    # the distances on the search's own scale, where neither squares nor
    # products of the data overflow
    safe <- to_safe_scale(x)
    if (!is.null(safe$exponents)) {
        center_safe <- colMeans(safe$x[subset, , drop = FALSE])
        S_safe <- stats::cov(safe$x[subset, , drop = FALSE])
    } else {
        center_safe <- center
        S_safe <- S
    }
    distances <- if (rcond(S_safe) > .Machine$double.eps)
        fit_distances(safe$x, center_safe, S_safe, scaled = FALSE)
    else
        stats::setNames(rep(NA_real_, search$n), rownames(x))
    structure(list(m = m, n = search$n, p = p, subset = subset, center = center, cov = S,
                   distances = distances, outlying = !subset,
                   cutoff = distance_cutoff(m, p, level), level = level,
                   source = if (monitored) "monitored" else "computed",
                   signal = if (!is.null(search$outliers)) search$outliers$signal else NA_integer_,
                   data = x, na.action = search$na.action),
              class = "fs_fit")
}

# Every row of the data given to fs_search(): its number, its name, its
# distance, whether it is in the subset and whether outside it (NA for the
# rows left out for missing values), as covMcd's weights are.
as.data.frame.fs_fit <- function(x, row.names = NULL, optional = FALSE, ...) {
    rows <- input_rows(x$n, x$na.action)
    total <- x$n + length(x$na.action)
    aligned <- function(v) {
        out <- rep(v[NA_integer_], total)
        out[rows] <- unname(v)
        out
    }
    name <- aligned(rownames(x$data))
    name[x$na.action] <- names(x$na.action)
    data.frame(unit = seq_len(total), name = name, distance = aligned(x$distances),
               subset = aligned(x$subset), outlying = aligned(x$outlying),
               row.names = row.names, stringsAsFactors = FALSE)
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
    if (length(x$na.action))
        cat(strwrap(paste0("Left out for missing values: ", plural(length(x$na.action), "row"),
                           " (", format_rows(names(x$na.action)), ")")), sep = "\n")
    invisible(x)
}
