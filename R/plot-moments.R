# Forward plots of the subset means and covariances. Variables measured on
# different scales are flat lines on one raw axis, and the p (p + 1) / 2
# covariances of one plot cannot be told apart beyond a few variables: by
# default the means are standardised onto one axis and the covariances
# drawn as correlations, one panel per pair.

mean_forms <- c("standardised", "panels", "raw")
covariance_forms <- c("correlations", "panels", "raw")

# The means by m: "standardised", (mean_m - mean_n) / s_n for each variable,
# the search's own mean and standard deviation of all n units, on one axis;
# "panels", one panel per variable in its own units; "raw", every mean on
# one axis.
plot_means <- function(x, form, main = NULL, ...) {
    needs(x, "means")
    vars <- colnames(x$data)
    if (form == "raw")
        return(plot_many(x, x$means, vars, "Subset mean", main, ...))
    if (form == "panels")
        return(plot_panels(x, x$means, vars, if (is.null(main)) "Subset means" else main,
                           ...))
    last <- nrow(x$means)
    centre <- x$means[last, ]
    spread <- if (!is.null(x$covariances)) search_scale_sd(x, last)
              else apply(x$data, 2L, stats::sd)
    spread[!is.finite(spread) | spread == 0] <- 1
    z <- sweep(sweep(x$means, 2L, centre), 2L, spread, "/")
    plot_many(x, z, vars, "(subset mean - mean of all units) / sd of all units",
              if (is.null(main)) "Subset means, standardised" else main, ...)
    graphics::abline(h = 0, col = "grey70")
}

# The covariances by m: "correlations", a matrix of panels with each
# variable's standard deviation on the diagonal and the correlation of each
# pair below it (on -1 .. 1); "panels", the same matrix of the variances and
# covariances, each on its own axis; "raw", every variance and covariance on
# one axis.
plot_covariances <- function(x, form, main = NULL, ...) {
    needs(x, "covariances")
    vars <- colnames(x$data)
    S <- x$covariances
    p <- x$p
    if (form == "raw") {
        keep <- upper.tri(diag(p), diag = TRUE)
        series <- matrix(t(apply(S, 3L, function(s) s[keep])), ncol = sum(keep))
        return(plot_many(x, series, outer(vars, vars, paste, sep = ":")[keep],
                         "Subset covariance", main, ...))
    }
    cor <- form == "correlations"
    # Standard deviations and correlations from the covariances on the
    # search's own scale, which neither overflow nor underflow.
    if (cor)
        S <- search_scale_fits(x$data, x$start, x$scaled, x$means, S)$covariances
    at <- function(i, j) {
        v <- S[i, j, ]
        if (!cor) return(v)
        if (i == j) search_scale_sd(x, i = i, S = S) else v / sqrt(S[i, i, ] * S[j, j, ])
    }
    old <- graphics::par(mfrow = c(p, p), mar = c(1.2, 2.2, 1.3, 0.4), oma = c(3.5, 1, 2.5, 1),
                         mgp = c(2, 0.5, 0), tcl = -0.25, cex.axis = 0.9)
    on.exit(graphics::par(old))
    signal <- if (!is.null(x$outliers)) x$outliers$signal else NA
    for (i in seq_len(p)) for (j in seq_len(p)) {
        if (j > i) {
            graphics::plot.new()
            next
        }
        y <- at(i, j)
        ylim <- if (cor && i != j) c(-1, 1) else range(y[is.finite(y)], 0, finite = TRUE)
        graphics::plot(x$m, y, type = "l", lwd = 1.5, ylim = ylim, xlab = "", ylab = "",
                       xaxt = if (i == p) "s" else "n", ...)
        if (cor && i != j)
            graphics::abline(h = 0, col = "grey80")
        if (!is.na(signal))
            graphics::abline(v = signal, col = "grey40", lty = 3)
        label <- if (i == j) paste0(if (cor) "sd(" else "var(", vars[i], ")")
                 else paste0(if (cor) "cor(" else "cov(", vars[i], ", ", vars[j], ")")
        graphics::mtext(label, side = 3, line = 0.15, adj = 0, cex = 0.75)
    }
    graphics::mtext("Subset size m", side = 1, outer = TRUE, line = 2)
    graphics::mtext(if (!is.null(main)) main
                    else if (cor) "Subset standard deviations and correlations"
                    else "Subset variances and covariances",
                    side = 3, outer = TRUE, line = 1, font = 2, cex = 1.1)
    invisible()
}

# The columns of 'series' (one per label) on one axis against m, each in a
# colour and line type of its own, with a legend and the signal.
plot_many <- function(x, series, labels, ylab, main = NULL, ...) {
    k <- ncol(series)
    # beyond six series hues alone are hard to tell apart: three line types
    # to a hue
    types <- if (k > 6L) 3L else 1L
    hue <- (seq_len(k) - 1L) %/% types + 1L
    cols <- grDevices::hcl.colors(max(hue, 2L), "Dark 3")[hue]
    ltys <- (seq_len(k) - 1L) %% types + 1L
    graphics::matplot(x$m, series, type = "l", lty = ltys, col = cols, lwd = 1.5,
                      xlab = "Subset size m", ylab = ylab,
                      main = if (is.null(main)) ylab else main, ...)
    graphics::legend("topleft", legend = labels, lty = ltys, col = cols, lwd = 1.5,
                     bg = grDevices::adjustcolor("white", 0.85), box.col = NA, cex = 0.8,
                     ncol = if (k > 8L) 2L else 1L)
    mark_signal(x)
}

# One panel per column of 'series', each on its own axis, titled by its label.
plot_panels <- function(x, series, labels, main, ...) {
    k <- ncol(series)
    old <- graphics::par(mfrow = grDevices::n2mfrow(k), mar = c(2, 3, 1.6, 0.6),
                         oma = c(2, 0, 2.5, 0), mgp = c(2, 0.6, 0), cex.axis = 0.85)
    on.exit(graphics::par(old))
    signal <- if (!is.null(x$outliers)) x$outliers$signal else NA
    for (j in seq_len(k)) {
        graphics::plot(x$m, series[, j], type = "l", lwd = 1.5, xlab = "", ylab = "",
                       main = labels[j], cex.main = 0.9, font.main = 1, ...)
        if (!is.na(signal))
            graphics::abline(v = signal, col = "grey40", lty = 3)
    }
    graphics::mtext("Subset size m", side = 1, outer = TRUE, line = 0.5)
    graphics::mtext(main, side = 3, outer = TRUE, line = 0.8, font = 2, cex = 1.1)
    invisible()
}
