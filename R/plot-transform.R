# Forward plots of the transformation estimates and tests, and the fan plot.

transform_plot_kinds <- c("lambda", "test")

# which = "lambda": the estimate of each lambda_j against m, with lambda0
# dotted; "test": the likelihood-ratio statistic of lambda = lambda0 with
# the 95% and 99% points of chi-square on p degrees of freedom. As in the
# fan plot, the y axis is set by the steps from m = n / 4 on unless 'ylim'
# is given.
plot.fs_transform <- function(x, which = c("lambda", "test"), ylim = NULL, ask = NULL, ...) {
    which <- check_plot_kinds(which, transform_plot_kinds)
    ylim <- check_ylim(ylim)
    old <- ask_between_plots(ask, length(which))
    if (!is.null(old))
        on.exit(graphics::par(old))
    for (kind in which) {
        if (kind == "lambda") plot_lambda_path(x, ylim, ...) else plot_lambda_test(x, ylim, ...)
    }
    invisible(x)
}

plot_lambda_path <- function(x, ylim, main = "Estimates of the powers", ...) {
    colours <- series_colours(x$p)
    axis <- later_range(x$m, x$estimates, x$n, x$lambda0, ylim)
    graphics::matplot(x$m, x$estimates, type = "l", lty = 1, col = colours, ylim = axis$lim,
                      xlab = "Subset size m", ylab = expression(hat(lambda)), main = main, ...)
    graphics::abline(h = unique(x$lambda0), lty = 3, col = "grey40")
    top_key(legend = colnames(x$estimates), col = colours, lty = 1)
    note_cut(axis$cut)
}

plot_lambda_test <- function(x, ylim, main = "Test of lambda = lambda0", ...) {
    bounds <- stats::qchisq(c(0.95, 0.99), x$df)
    axis <- later_range(x$m, x$statistic, x$n, c(0, bounds * 1.1), ylim)
    graphics::plot(x$m, x$statistic, type = "l", ylim = axis$lim, xlab = "Subset size m",
                   ylab = "Likelihood-ratio statistic", main = main, ...)
    colours <- level_colour(c(0.05, 0.999))  # blue and red: the oranges of 95% and 99% look alike
    graphics::abline(h = bounds, lty = c(3, 2), col = colours)
    top_key(legend = c("95%", "99%"), col = colours, lty = c(3, 2))
    note_cut(axis$cut)
}

# The y range of 'values' (by step m, a vector or a matrix with a row per
# step) from m = n / 4 on, with 'extra', or 'ylim' where given; cut: whether
# earlier values fall outside it. The first steps, on subsets of few more
# units than variables, swing far and would squash the rest.
later_range <- function(m, values, n, extra, ylim = NULL) {
    if (!is.null(ylim))
        return(list(lim = ylim, cut = FALSE))
    values <- as.matrix(values)
    later <- values[m >= n / 4, , drop = FALSE]
    lim <- range(c(later, extra), finite = TRUE)
    all <- values[is.finite(values)]
    list(lim = lim, cut = any(all < lim[1] | all > lim[2]))
}

note_cut <- function(cut) {
    if (cut)
        graphics::mtext("first steps off the scale ('ylim')", side = 1, line = 4, adj = 1,
                        cex = 0.7)
}

# Distinct colours for k series.
series_colours <- function(k) {
    grDevices::hcl.colors(max(k, 2L), "Dark 3")[seq_len(k)]
}

# One panel per variable of 'vars' (all by default): the curves of the fan,
# each labelled with its value of lambda at its end, inside the band of
# 'level' (+-2.58 at 99%); the y axis as in plot.fs_transform().
plot.fs_fan <- function(x, vars = NULL, level = 0.99, ylim = NULL, ...) {
    vars <- check_fan_vars(vars, x$vars)
    level <- check_level(level, "level")
    ylim <- check_ylim(ylim)
    band <- stats::qnorm(1 - (1 - level) / 2)
    k <- length(vars)
    if (k > 1L) {
        cols <- ceiling(sqrt(k))
        old <- graphics::par(mfrow = c(ceiling(k / cols), cols))
        on.exit(graphics::par(old))
    }
    colours <- series_colours(length(x$around))
    for (v in vars) {
        curves <- x$curves[x$curves$variable == v, ]
        axis <- later_range(curves$m, curves$statistic, x$n, c(-1.2, 1.2) * band, ylim)
        lim <- axis$lim
        graphics::plot(range(curves$m), lim, type = "n", xlab = "Subset size m",
                       ylab = "Signed root of the LR test", main = paste("Fan plot:", v), ...)
        graphics::abline(h = c(-band, band), lty = 2, col = "grey40")
        graphics::abline(h = 0, col = "grey85")
        for (i in seq_along(x$around)) {
            curve <- curves[curves$lambda == x$around[i], ]
            graphics::lines(curve$m, curve$statistic, col = colours[i], lwd = 1.5)
            last <- max(which(is.finite(curve$statistic)), 1L)
            graphics::text(curve$m[last], curve$statistic[last], format(x$around[i]), pos = 4,
                           col = colours[i], cex = 0.8, xpd = NA)
        }
        note_cut(axis$cut)
    }
    invisible(x)
}
