# Forward plots of the transformation estimates and tests, and the fan plot.

transform_plot_kinds <- c("lambda", "test")

# which = "lambda": the estimate of each lambda_j against m, with lambda0
# dotted; "test": the likelihood-ratio statistic of lambda = lambda0 with
# the 95% and 99% points of chi-square on p degrees of freedom.
plot.fs_transform <- function(x, which = c("lambda", "test"), ask = NULL, ...) {
    which <- check_plot_kinds(which, transform_plot_kinds)
    old <- ask_between_plots(ask, length(which))
    if (!is.null(old))
        on.exit(graphics::par(old))
    for (kind in which) {
        if (kind == "lambda") plot_lambda_path(x, ...) else plot_lambda_test(x, ...)
    }
    invisible(x)
}

plot_lambda_path <- function(x, main = "Estimates of the transformation parameters", ...) {
    colours <- series_colours(x$p)
    graphics::matplot(x$m, x$estimates, type = "l", lty = 1, col = colours, xlab = "Subset size m",
                      ylab = expression(hat(lambda)), main = main, ...)
    graphics::abline(h = unique(x$lambda0), lty = 3, col = "grey40")
    top_key(legend = colnames(x$estimates), col = colours, lty = 1)
}

plot_lambda_test <- function(x, main = "Likelihood-ratio test of lambda = lambda0", ...) {
    bounds <- stats::qchisq(c(0.95, 0.99), x$df)
    ylim <- range(c(0, x$statistic, bounds * 1.1), finite = TRUE)
    graphics::plot(x$m, x$statistic, type = "l", ylim = ylim, xlab = "Subset size m",
                   ylab = "Likelihood-ratio statistic", main = main, ...)
    colours <- level_colour(c(0.05, 0.999))  # blue and red: the oranges of 95% and 99% look alike
    graphics::abline(h = bounds, lty = c(3, 2), col = colours)
    top_key(legend = c("95%", "99%"), col = colours, lty = c(3, 2))
}

# Distinct colours for k series.
series_colours <- function(k) {
    grDevices::hcl.colors(max(k, 2L), "Dark 3")[seq_len(k)]
}

# One panel per variable of 'vars' (all by default): the curves of the fan,
# each labelled with its value of lambda at its end, inside the band of
# 'level' (+-2.58 at 99%). The first steps, on subsets of few more units
# than variables, swing far: by default the y axis shows the curves from
# m = n / 4 on (with a note where it cuts earlier values), and 'ylim' more.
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
        lim <- ylim
        cut <- FALSE
        if (is.null(lim)) {
            later <- curves$statistic[curves$m >= x$n / 4]
            lim <- range(c(later, -band * 1.2, band * 1.2), finite = TRUE)
            earlier <- curves$statistic[is.finite(curves$statistic)]
            cut <- any(earlier < lim[1] | earlier > lim[2])
        }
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
        if (cut)
            graphics::mtext("y axis set by the steps from m = n / 4; 'ylim' shows the first ones",
                            cex = 0.7)
    }
    invisible(x)
}
