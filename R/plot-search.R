# Forward plots of a search, in base graphics.

plot_kinds <- c("minOutside", "distances", "determinants", "means", "covariances")

plot.fs_search <- function(x, which = c("minOutside", "distances"), envelope = NULL,
                           levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999),
                           highlight = NULL, ask = NULL, ...) {
    if (!is.character(which) || !length(which) || !all(which %in% plot_kinds))
        stop("'which' must name plots among ", paste(plot_kinds, collapse = ", "), call. = FALSE)
    if (is.null(ask))
        ask <- length(which) > 1L && grDevices::dev.interactive()
    if (ask) {
        old <- graphics::par(ask = TRUE)
        on.exit(graphics::par(old))
    }
    for (kind in which) {
        switch(kind,
            minOutside = plot_min_outside(x, envelope, levels, ...),
            distances = plot_distances(x, highlight, ...),
            determinants = plot_series(x, "determinants", "Determinant of the subset covariance", ...),
            means = plot_series(x, "means", "Subset mean", ...),
            covariances = plot_series(x, "covariances", "Subset covariance", ...))
    }
    invisible(x)
}

needs <- function(x, what) {
    if (is.null(x[[what]]))
        stop("this plot needs the statistic \"", what, "\"; search again with it in 'monitor'",
             call. = FALSE)
}

envelope_colours <- function(k) grDevices::hcl.colors(max(k, 2L), "Dark 3")[seq_len(k)]

# Draws the envelope lines with a legend; 'env' has one column per level.
draw_envelope <- function(m, env) {
    cols <- envelope_colours(ncol(env))
    graphics::matlines(m, env, lty = 2, lwd = 1.2, col = cols)
    graphics::legend("topleft", legend = colnames(env), lty = 2, col = cols, bty = "n",
                     title = "Envelope", cex = 0.8)
}

plot_min_outside <- function(x, envelope, levels, main = "Minimum distance outside the subset",
                             ...) {
    needs(x, "minOutside")
    m <- x$m[-length(x$m)]
    if (is.null(envelope))
        envelope <- fs_envelope(x$n, x$p, x$m0, levels)
    env <- unclass(envelope)[as.character(m), , drop = FALSE]
    ylim <- range(c(x$minOutside, env[is.finite(env)]), na.rm = TRUE)
    graphics::plot(m, x$minOutside, type = "l", lwd = 2, ylim = ylim, xlab = "Subset size m",
                   ylab = "Minimum Mahalanobis distance outside", main = main, ...)
    if (x$scaled)
        graphics::mtext("scaled distances: the envelopes are for unscaled ones", cex = 0.8)
    else
        draw_envelope(m, env)
    if (!is.null(x$outliers) && !is.na(x$outliers$signal))
        graphics::abline(v = x$outliers$signal, col = "grey50", lty = 3)
}

plot_distances <- function(x, highlight, main = "Mahalanobis distances", ...) {
    needs(x, "distances")
    if (is.null(highlight)) {
        highlight <- if (!is.null(x$outliers) && length(x$outliers$units)) x$outliers$units
        else if (!is.null(x$joined)) order(x$joined, decreasing = TRUE)[seq_len(min(5L, x$n))]
    }
    cols <- rep("grey75", x$n)
    cols[highlight] <- grDevices::hcl.colors(max(length(highlight), 2L), "Dark 3")[seq_along(highlight)]
    graphics::matplot(x$m, t(x$distances), type = "l", lty = 1, col = cols,
                      xlab = "Subset size m", ylab = "Mahalanobis distance", main = main, ...)
    if (length(highlight)) {
        graphics::matlines(x$m, t(x$distances[highlight, , drop = FALSE]), lty = 1, lwd = 2,
                           col = cols[highlight])
        first <- x$distances[highlight, 1L]
        graphics::text(x$m[1L], first, labels = rownames(x$data)[highlight], pos = 4,
                       cex = 0.7, col = cols[highlight])
    }
}

plot_series <- function(x, what, ylab, main = NULL, ...) {
    needs(x, what)
    vars <- colnames(x$data)
    if (what == "determinants") {
        graphics::plot(x$m, x$determinants, type = "l", lwd = 2,
                       log = if (all(x$determinants > 0)) "y" else "",
                       xlab = "Subset size m", ylab = ylab,
                       main = if (is.null(main)) "Determinant" else main, ...)
        return(invisible())
    }
    if (what == "means") {
        series <- x$means
        labels <- vars
    } else {
        keep <- upper.tri(diag(x$p), diag = TRUE)
        series <- t(apply(x$covariances, 3L, function(S) S[keep]))
        if (x$p == 1L) series <- t(series)
        labels <- outer(vars, vars, paste, sep = ":")[keep]
    }
    cols <- grDevices::hcl.colors(max(ncol(series), 2L), "Dark 3")[seq_len(ncol(series))]
    graphics::matplot(x$m, series, type = "l", lty = 1, col = cols, xlab = "Subset size m",
                      ylab = ylab, main = if (is.null(main)) ylab else main, ...)
    graphics::legend("topleft", legend = labels, lty = 1, col = cols, bty = "n", cex = 0.8)
}
