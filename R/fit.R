# The fit of the subset at one step of a search: by default the subset of
# the homogeneous part found by the outlier rule, the clean fit.

fs_fit <- function(fit, m = NULL, level = 0.975) {
    fit <- check_search(fit)
    if (is.null(m))
        m <- if (!is.null(fit$outliers)) fit$outliers$homogeneous else fit$n
    m <- check_count(m, "m", min = fit$m0, max = fit$n)
    level <- check_level(level, "level")
    clean <- subset_fit(fit, m, level)
    # At the homogeneous size the outlying units are those the rule
    # declared: outside the subset, and any of it its final test declared.
    if (!is.null(fit$outliers) && m == fit$outliers$homogeneous)
        clean$outlying[fit$outliers$index] <- TRUE
    clean
}

# The subset of size m (exact: monitored, recomputed or searched again), its
# mean and covariance (the search's own at that step when monitored and
# finite, else those of the subset's rows), with the standard deviations,
# correlations, Mahalanobis distances of all units and classical distances
# (from all units) computed on the search's own scale (to_safe_scale()),
# where no square or product of the data overflows or underflows and no
# offset swamps the spread, and brought to the user's scale.
subset_fit <- function(search, m, level) {
    x <- search$data
    p <- search$p
    subset <- stats::setNames(subset_at(search, m), rownames(x))
    t <- m - search$m0 + 1L
    safe <- to_safe_scale(x)
    as_given <- is.null(safe$exponents) && is.null(safe$centre)
    monitored <- !is.null(search$means) && !is.null(search$covariances) &&
        all(is.finite(search$means[t, ])) && all(is.finite(search$covariances[, , t]))
    if (monitored && as_given) {
        center_safe <- search$means[t, ]
        S_safe <- search$covariances[, , t]
    } else {
        center_safe <- colMeans(safe$x[subset, , drop = FALSE])
        S_safe <- stats::cov(safe$x[subset, , drop = FALSE])
    }
    S_safe <- matrix(S_safe, p, p)
    if (monitored) {
        center <- search$means[t, ]
        S <- search$covariances[, , t]
    } else {
        center <- to_user_scale(center_safe, safe, seq_len(p))
        S <- S_safe
        if (!is.null(safe$exponents))
            S[] <- times_pow2(S_safe, -outer(safe$exponents, safe$exponents, "+"))
    }
    vars <- colnames(x)
    names(center) <- vars
    S <- matrix(S, p, p, dimnames = list(vars, vars))
    sd <- sqrt(diag(S_safe))
    if (!is.null(safe$exponents))
        sd <- times_pow2(sd, -safe$exponents)
    names(sd) <- vars
    cor <- matrix(suppressWarnings(stats::cov2cor(S_safe)), p, p, dimnames = list(vars, vars))
    distances <- fit_distances(safe$x, center_safe, S_safe, scaled = FALSE)
    classical <- fit_distances(safe$x, colMeans(safe$x), stats::cov(safe$x), scaled = FALSE)
    structure(list(m = m, n = search$n, p = p, subset = subset, center = center, cov = S,
                   sd = sd, cor = cor, distances = distances,
                   classical = stats::setNames(classical, rownames(x)), outlying = !subset,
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

# Whether each row of x lies within the 'level' cut-off of the fit (mean
# and covariance) of its rows 'units'; NULL where that fit is singular.
within_cutoff <- function(x, units, level) {
    g <- x[units, , drop = FALSE]
    S <- stats::cov(g)
    if (!(rcond(S) > 1e-10))
        return(NULL)
    stats::mahalanobis(x, colMeans(g), S) <= distance_cutoff(length(units), ncol(x), level)^2
}

print.fs_fit <- function(x, digits = 4L, ...) {
    declared <- sum(x$outlying & x$subset)
    cat("Fit of the subset of m = ", x$m, " of ", x$n, " units (", sum(!x$subset), " outside",
        if (declared) paste0(", ", declared, " of the subset declared by the final test"),
        ") on ", plural(x$p, "variable"), "\n", sep = "")
    cat("Centre and covariance: ", if (x$source == "monitored") "as monitored by the search"
        else "computed from the subset's rows", "\n", sep = "")
    cat("\nCentre:\n")
    print(x$center, digits = digits, ...)
    # Covariances beyond the double range (Inf, or 0 for a nonzero
    # correlation) say nothing: the scale-free parts instead.
    lost <- !is.finite(x$cov) | (x$cov == 0 & !is.na(x$cor) & x$cor != 0)
    if (!is.null(x$sd) && any(lost)) {
        cat("\nCovariance: beyond the range of doubles at ", sum(lost), " of ", length(lost),
            " entries; standard deviations and correlations:\n", sep = "")
        print(x$sd, digits = digits, ...)
        print(x$cor, digits = digits, ...)
    } else {
        cat("\nCovariance:\n")
        print(x$cov, digits = digits, ...)
    }
    beyond <- sum(x$distances > x$cutoff, na.rm = TRUE)
    cat("\nDistances: ", beyond, " units beyond the ", format_level(x$level), " cut-off ",
        format(x$cutoff, digits = digits), "\n", sep = "")
    if (length(x$na.action))
        cat(strwrap(paste0("Left out for missing values: ", plural(length(x$na.action), "row"),
                           " (", format_rows(names(x$na.action)), ")")), sep = "\n")
    invisible(x)
}
