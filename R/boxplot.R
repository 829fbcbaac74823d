# Robust bivariate boxplots (Zani, Riani and Corbellini 1998): for a pair of
# variables, an inner contour holding about half of the units, found by
# peeling convex hulls and smoothing one of them with a closed B-spline, and
# an outer contour obtained by scaling the inner one out from a robust centre.

# The boxplot of a pair, in native code (src/boxplot.cpp):
#   - Convex hulls are peeled one at a time, each the hull that
#     grDevices::chull takes from all the units left (the same algorithm, so
#     the same vertices on ties and nearly collinear points), until fewer
#     than inner * n units are left.
#   - The hull at depth d is smoothed by the closed B-spline with its
#     vertices (in chull's order) as controls, one segment per vertex; the
#     curve holds somewhat fewer units than the hull. The inner contour is
#     the curve holding the number of units closest to inner * n, among the
#     depths around the one where the peeled set first holds fewer than
#     inner * n units (ties go to the outer hull).
#   - A unit is inside a curve when the crossing routine, looking from the
#     mean of the curve's points, finds no crossing beyond it.
#   - The robust centre is the mean of the units inside the inner contour;
#     the outer contour scales the inner one out from it by 'factor', and
#     the units beyond it are those the crossing routine finds beyond.
# NULL where the units lie on a line, where no hull exists.
pair_boxplot <- function(u, v, inner, factor) {
    res <- .Call("fs_pair_boxplot", as.double(u), as.double(v), as.double(inner),
                 as.double(factor), PACKAGE = "forwardsearch")
    if (is.null(res))
        return(NULL)
    axes <- list(NULL, c("x", "y"))
    list(inner = `dimnames<-`(res[[1L]], axes), outer = `dimnames<-`(res[[4L]], axes),
         center = c(x = res[[3L]][1L], y = res[[3L]][2L]),
         inside = which(res[[2L]]), beyond = which(res[[5L]]))
}

# The robust bivariate boxplot of variables vars[1] and vars[2] of x: inner
# and outer contours, the robust centre and which units lie inside the
# inner contour and beyond the outer one. Stops when the units lie on a line
# in the pair, where no contour exists.
bivariate_boxplot <- function(x, vars, inner, factor) {
    box <- pair_boxplot(x[, vars[1L]], x[, vars[2L]], inner, factor)
    if (is.null(box))
        on_a_line(x, vars)
    box
}

on_a_line <- function(x, vars) {
    stop("the units lie on a line in variables '", colnames(x)[vars[1L]], "' and '",
         colnames(x)[vars[2L]], "'", call. = FALSE)
}

# n x (number of pairs) logical matrix: whether each unit lies inside the
# inner contour of each pair of variables, the pairs in the order of
# combn(ncol(x), 2). Stops when the units lie on a line in some pair.
inner_contours <- function(x, inner) {
    res <- .Call("fs_inner_contours", x, as.double(inner), PACKAGE = "forwardsearch")
    if (is.integer(res))
        on_a_line(x, res)
    res
}

# Scale factor from the inner to the outer contour. For a bivariate normal the
# contour holding probability a is the ellipse of squared Mahalanobis radius
# qchisq(a, 2), so contours of different levels are homothetic about the
# centre with ratio sqrt(qchisq(outer, 2) / qchisq(inner, 2)).
contour_factor <- function(inner, outer) {
    sqrt(stats::qchisq(outer, 2) / stats::qchisq(inner, 2))
}

fs_boxplot <- function(x, inner = 0.5, outer = 0.99) {
    x <- check_data(x)
    if (ncol(x) < 2L)
        stop("'x' must have at least 2 columns", call. = FALSE)
    check_rows(x, 4L)
    check_boxplot_pairs(x)
    inner <- check_level(inner, "inner")
    outer <- check_level(outer, "outer")
    if (outer <= inner)
        stop("'outer' must be greater than 'inner'", call. = FALSE)
    factor <- contour_factor(inner, outer)
    pairs <- utils::combn(ncol(x), 2L, simplify = FALSE)
    safe <- to_safe_scale(x)
    boxplots <- lapply(pairs, function(vars) {
        box <- c(list(vars = vars), bivariate_boxplot(safe$x, vars, inner, factor))
        boxplot_to_user_scale(box, safe)
    })
    names(boxplots) <- vapply(pairs, function(v) paste(colnames(x)[v], collapse = ":"), "")
    structure(list(pairs = boxplots, inner = inner, outer = outer, factor = factor, data = x,
                   units = rownames(x)),
              class = "fs_boxplot")
}

print.fs_boxplot <- function(x, ...) {
    cat("Robust bivariate boxplots of ", nrow(x$data), " units on ", ncol(x$data),
        " variables\n", sep = "")
    cat(sprintf("inner contour %g%%, outer contour %g%% (scale factor %.4g)\n\n",
                100 * x$inner, 100 * x$outer, x$factor))
    table <- data.frame(inside_inner = vapply(x$pairs, function(b) length(b$inside), 1L),
                        beyond_outer = vapply(x$pairs, function(b) length(b$beyond), 1L))
    print(table)
    empty <- rownames(table)[table$inside_inner == 0L]
    if (length(empty))
        cat(c("", strwrap(paste0("No unit lies inside the inner contour of ",
                                 paste(empty, collapse = ", "), ": the units take so few ",
                                 "distinct values there that the hulls peel them all at once, ",
                                 "and these contours say nothing of the spread, nor whom they ",
                                 "leave beyond."))), sep = "\n")
    beyond <- sort(unique(unlist(lapply(x$pairs, `[[`, "beyond"))))
    cat("\nUnits beyond the outer contour of some pair:",
        if (length(beyond)) "" else " none", "\n", sep = "")
    if (length(beyond))
        cat(wrap_names(x$units[beyond]), sep = "\n")
    invisible(x)
}

# The units beyond the outer contour of 'box' to label in a panel of (u, v):
# all of them, or the label_max farthest from the centre on the panel's scale.
farthest_beyond <- function(u, v, box, axes, label_max) {
    beyond <- box$beyond
    if (length(beyond) <= label_max)
        return(beyond)
    far <- ((u[beyond] - box$center[axes[1L]]) / diff(range(u)))^2 +
        ((v[beyond] - box$center[axes[2L]]) / diff(range(v)))^2
    beyond[order(far, decreasing = TRUE)[seq_len(label_max)]]
}

# Scatterplot matrix of the variables 'vars' (numbers or names): every panel
# shows a pair with its inner contour (solid), outer contour (dashed) and
# robust centre, and labels the units beyond the outer contour (the
# label_max farthest where there are more).
plot.fs_boxplot <- function(x, vars = seq_len(ncol(x$data)), labels = TRUE, label_max = 10L,
                            col = c("grey30", "blue", "red"),
                            main = "Robust bivariate boxplots", ...) {
    names <- colnames(x$data)
    if (is.character(vars))
        vars <- match(vars, names)
    if (!is.numeric(vars) || length(vars) < 2L || anyDuplicated(vars) ||
        !all(vars %in% seq_along(names)))
        stop("'vars' must select at least 2 distinct variables among ",
             paste(names, collapse = ", "), call. = FALSE)
    labels <- check_flag(labels, "labels")
    label_max <- check_count(label_max, "label_max", min = 0L)
    key <- vapply(x$pairs, function(b) paste(b$vars, collapse = ":"), "")
    k <- length(vars)
    op <- graphics::par(mfrow = c(k, k), mar = rep(0.25, 4), oma = c(5, 3, 5, 3),
                        mgp = c(2, 0.6, 0))
    on.exit(graphics::par(op))
    for (row in seq_len(k)) {
        for (column in seq_len(k)) {
            vy <- vars[row]
            vx <- vars[column]
            if (vx == vy) {
                graphics::plot.new()
                graphics::text(0.5, 0.5, names[vx], cex = 1.4)
                graphics::box()
                next
            }
            box <- x$pairs[[match(paste(sort(c(vx, vy)), collapse = ":"), key)]]
            axes <- if (vx > vy) 2:1 else 1:2
            inner <- box$inner[, axes]
            outer <- box$outer[, axes]
            u <- x$data[, vx]
            v <- x$data[, vy]
            graphics::plot(u, v, xlim = range(u, outer[, 1L]), ylim = range(v, outer[, 2L]),
                           axes = FALSE, xlab = "", ylab = "", col = col[1L], cex = 0.6, ...)
            graphics::box()
            if (row == k && column %% 2L == 1L) graphics::axis(1L)
            if (row == 1L && column %% 2L == 0L) graphics::axis(3L)
            if (column == 1L && row %% 2L == 1L) graphics::axis(2L)
            if (column == k && row %% 2L == 0L) graphics::axis(4L)
            graphics::lines(inner, col = col[2L])
            graphics::lines(outer, col = col[2L], lty = 2L)
            graphics::points(box$center[axes[1L]], box$center[axes[2L]], pch = 3, col = col[2L])
            if (length(box$beyond)) {
                graphics::points(u[box$beyond], v[box$beyond], col = col[3L], pch = 19, cex = 0.6)
                if (labels) {
                    named <- farthest_beyond(u, v, box, axes, label_max)
                    graphics::text(u[named], v[named], x$units[named], pos = 3, cex = 0.7,
                                   col = col[3L], xpd = NA)
                }
            }
        }
    }
    graphics::mtext(main, side = 3, line = 3, outer = TRUE, font = 2, cex = 1.2)
    outer_key(legend = c(sprintf("inner contour (%g%%)", 100 * x$inner),
                         sprintf("outer contour (%g%%)", 100 * x$outer), "robust centre",
                         "beyond the outer contour"),
              col = col[c(2L, 2L, 2L, 3L)], lty = c(1, 2, NA, NA), pch = c(NA, NA, 3, 19))
    invisible(x)
}
