# Diagnostic plots of a subset fit (fs_fit): distances by unit, a
# chi-square QQ plot of the distances, the distance-distance plot and a
# scatterplot matrix, the units outside the subset marked.

plot.fs_fit <- function(x, which = c("index", "qq", "dd", "pairs"), labels = 10L, ask = NULL,
                        ...) {
    which <- check_plot_kinds(if (missing(which)) "all" else which, diagnostic_kinds)
    labels <- check_labels(labels, rownames(x$data))
    old <- ask_between_plots(ask, length(which))
    if (!is.null(old))
        on.exit(graphics::par(old))
    for (kind in which)
        plot_diagnostic(x, kind, labels, ...)
    invisible(x)
}

# The units to label: the 'labels$count' outlying units with the largest
# distances, or 'labels$units'.
diagnostic_labels <- function(x, labels) {
    if (!is.null(labels$units))
        return(labels$units)
    out <- which(x$outlying)
    out <- out[order(x$distances[out], decreasing = TRUE)]
    sort(out[seq_len(min(labels$count, length(out)))])
}

plot_diagnostic <- function(x, kind, labels, main = NULL, ...) {
    col <- ifelse(x$outlying, outlier_colour, "grey30")
    pch <- ifelse(x$outlying, 19, 1)
    # Units of the subset that the rule's final test declared are outlying too.
    marked <- paste0(if (any(x$outlying & x$subset)) "declared outlying" else "outside the subset",
                     " (", sum(x$outlying), ")")
    key <- function()
        top_key(legend = c(marked, paste0("in the subset of m = ", x$m)),
                col = c(outlier_colour, "grey30"), pch = c(19, 1))
    chosen <- diagnostic_labels(x, labels)
    label <- function(u, v, pos = 4) {
        keep <- chosen[clear_labels(u[chosen], v[chosen], x$distances[chosen])]
        if (length(keep))
            graphics::text(u[keep], v[keep], rownames(x$data)[keep], pos = pos, cex = 0.7,
                           col = col[keep], xpd = NA)
    }
    d <- x$distances
    cut <- paste0(format_level(x$level), " cut-off")
    switch(kind,
        index = {
            i <- seq_len(x$n)
            graphics::plot(i, d, col = col, pch = pch, cex = 0.7, xlab = "Unit",
                           ylab = "Mahalanobis distance",
                           ylim = range(0, d, x$cutoff, na.rm = TRUE),
                           main = if (is.null(main)) paste("Distances from the fit of m =", x$m)
                                  else main, ...)
            graphics::abline(h = x$cutoff, lty = 2, col = "grey40")
            graphics::text(graphics::par("usr")[2L], x$cutoff,
                           paste0(cut, " ", format(x$cutoff, digits = 3)), adj = c(1.02, -0.4),
                           cex = 0.7, col = "grey30")
            label(i, d)
            key()
        },
        qq = {
            o <- order(d)
            q <- sqrt(stats::qchisq(stats::ppoints(x$n), x$p))
            graphics::plot(q, d[o], col = col[o], pch = pch[o], cex = 0.7,
                           xlab = paste0("Square root of chi-square(", x$p, ") quantiles"),
                           ylab = "Mahalanobis distance (sorted)",
                           main = if (is.null(main)) "Chi-square QQ plot of the distances"
                                  else main, ...)
            graphics::abline(0, 1, lty = 2, col = "grey40")
            u <- numeric(x$n)
            u[o] <- q
            label(u, d, pos = 2)
            key()
        },
        dd = {
            classical <- x$classical
            graphics::plot(classical, d, col = col, pch = pch, cex = 0.7,
                           xlab = "Classical Mahalanobis distance",
                           ylab = paste("Distance from the fit of m =", x$m),
                           main = if (is.null(main)) "Distance-distance plot" else main, ...)
            graphics::abline(h = x$cutoff, v = sqrt(stats::qchisq(x$level, x$p)), lty = 2,
                             col = "grey40")
            graphics::abline(0, 1, lty = 3, col = "grey60")
            label(classical, d)
            key()
        },
        pairs = {
            # The outlying units drawn last, on top.
            o <- order(x$outlying)
            title <- if (!is.null(main)) main
                     else if (any(x$outlying & x$subset))
                         paste("The declared units and the subset of m =", x$m)
                     else paste("The units outside the subset of m =", x$m)
            # One variable has no pairs: its values by unit.
            if (ncol(x$data) == 1L) {
                graphics::plot(o, x$data[o, 1L], col = col[o], pch = pch[o], cex = 0.7,
                               xlab = "Unit", ylab = colnames(x$data), main = title, ...)
                key()
                return(invisible())
            }
            graphics::pairs(x$data[o, , drop = FALSE], col = col[o], pch = pch[o], cex = 0.6,
                            oma = c(6, 3, 6, 3), main = title, ...)
            outer_key(legend = c(marked, "in the subset"),
                      col = c(outlier_colour, "grey30"), pch = c(19, 1))
        })
    invisible()
}

# Which labels at (u, v) to draw: the units in decreasing order of
# 'priority', each dropped when it would fall on one already kept (closer
# than about a label's size in both directions).
clear_labels <- function(u, v, priority) {
    usr <- graphics::par("usr")
    du <- 0.08 * (usr[2L] - usr[1L])
    dv <- 0.04 * (usr[4L] - usr[3L])
    keep <- logical(length(u))
    for (i in order(priority, decreasing = TRUE)) {
        kept <- which(keep)
        keep[i] <- !any(abs(u[kept] - u[i]) < du & abs(v[kept] - v[i]) < dv)
    }
    keep
}

# A horizontal legend at the foot of the whole device, below a matrix of
# panels; the graphical parameters are left as they were.
outer_key <- function(...) {
    old <- graphics::par(fig = c(0, 1, 0, 1), oma = rep(0, 4), mar = rep(0, 4), cex = 1,
                         new = TRUE)
    on.exit(graphics::par(old))
    graphics::plot.new()
    graphics::legend("bottom", horiz = TRUE, bty = "n", cex = 0.8, inset = 0.01, ...)
}
