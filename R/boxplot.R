# Robust bivariate boxplots (Zani, Riani and Corbellini 1998): for a pair of
# variables, an inner contour holding about half of the units, found by
# peeling convex hulls and smoothing one of them with a closed B-spline, and
# an outer contour obtained by scaling the inner one out from a robust centre.

# The closed B-spline whose control polygon is the polygon (x[k], y[k]), in
# order. Wrapping the controls (last vertex first, first two vertices last)
# gives one segment per vertex and a curve that ends where it begins; the
# first point is repeated at the end so that the polyline is closed exactly.
closed_bspline <- function(x, y) {
    h <- length(x)
    stopifnot(h >= 3L)
    wrap <- c(h, seq_len(h), 1L, 2L)
    curve <- bspline_curve(x[wrap], y[wrap])
    rbind(curve, curve[1L, ])
}

# Whether each unit lies inside (or on) a closed convex curve; 'center' must be
# inside the curve, so that every line from it crosses the curve once.
inside_curve <- function(x, y, curve, center) {
    points_beyond(x, y, curve[, 1L], curve[, 2L], center)$beyond == 0
}

# The inner contour of the pair (x, y). Convex hulls are peeled one at a time;
# the hull at depth d is the hull of the units left after removing the
# vertices of the d - 1 hulls outside it, and its smoothed curve (a closed
# B-spline with the hull vertices as controls) holds somewhat fewer units than
# the hull. The inner contour is the smoothed curve of the hull whose curve
# holds the number of units closest to inner * n, among the depths around the
# one where the peeled set first holds fewer than inner * n units (ties go to
# the outer hull). Returns the curve and whether each unit is inside it.
inner_contour <- function(x, y, inner) {
    n <- length(x)
    target <- inner * n
    hulls <- list()
    sizes <- integer()
    keep <- seq_len(n)
    repeat {
        hull <- if (length(keep) >= 3L) keep[grDevices::chull(x[keep], y[keep])] else integer()
        if (length(hull) < 3L) break
        hulls[[length(hulls) + 1L]] <- hull
        sizes[length(hulls)] <- length(keep)
        if (length(keep) < target) break
        keep <- setdiff(keep, hull)
    }
    if (length(hulls) == 0L) {
        return(NULL)
    }
    curves <- vector("list", length(hulls))
    counts <- rep(NA_integer_, length(hulls))
    held <- function(d) {
        if (is.na(counts[d])) {
            curve <- closed_bspline(x[hulls[[d]]], y[hulls[[d]]])
            inside <- inside_curve(x, y, curve, colMeans(curve[-1L, , drop = FALSE]))
            curves[[d]] <<- list(curve = curve, inside = inside)
            counts[d] <<- sum(inside)
        }
        counts[d]
    }
    # Deepest hull whose peeled set still holds target units; its curve holds
    # fewer units than the set, so step outward while it holds too few.
    d <- max(1L, sum(sizes >= target))
    while (d > 1L && held(d) < target) d <- d - 1L
    best <- d
    if (d < length(hulls) && abs(held(d + 1L) - target) < abs(held(d) - target)) best <- d + 1L
    held(best) # computes the curve if no comparison needed it
    curves[[best]]
}

# The robust bivariate boxplot of one pair: inner and outer contours, the
# robust centre (the mean of the units inside the inner contour) and which
# units lie beyond the outer contour.
bivariate_boxplot <- function(x, y, inner, factor) {
    contour <- inner_contour(x, y, inner)
    if (is.null(contour)) {
        return(NULL)
    }
    center <- if (any(contour$inside)) {
        c(mean(x[contour$inside]), mean(y[contour$inside]))
    } else {
        colMeans(contour$curve[-1L, , drop = FALSE])
    }
    names(center) <- c("x", "y")
    outer_curve <- sweep(sweep(contour$curve, 2L, center) * factor, 2L, center, "+")
    beyond <- points_beyond(x, y, outer_curve[, 1L], outer_curve[, 2L], center)$beyond == 1
    list(
        inner = contour$curve, outer = outer_curve, center = center,
        inside = which(contour$inside), beyond = which(beyond)
    )
}

# Checks a data matrix for the boxplots and the start; returns it as a double
# matrix with column names.
check_boxplot_data <- function(x, min_columns) {
    if (is.data.frame(x)) x <- as.matrix(x)
    if (!is.matrix(x) || !is.numeric(x)) {
        stop("'x' must be a numeric matrix or data frame", call. = FALSE)
    }
    if (ncol(x) < min_columns) {
        stop("'x' must have at least ", min_columns, " columns", call. = FALSE)
    }
    if (nrow(x) < 4L) stop("'x' must have at least 4 rows", call. = FALSE)
    if (!all(is.finite(x))) stop("'x' must hold finite values only", call. = FALSE)
    storage.mode(x) <- "double"
    if (is.null(colnames(x))) colnames(x) <- paste0("V", seq_len(ncol(x)))
    x
}

check_level <- function(value, name) {
    if (!is.numeric(value) || length(value) != 1L || !is.finite(value) ||
        value <= 0 || value >= 1) {
        stop("'", name, "' must be a number strictly between 0 and 1", call. = FALSE)
    }
}

# Scale factor from the inner to the outer contour. For a bivariate normal the
# contour holding probability a is the ellipse of squared Mahalanobis radius
# qchisq(a, 2), so contours of different levels are homothetic about the
# centre with ratio sqrt(qchisq(outer, 2) / qchisq(inner, 2)).
contour_factor <- function(inner, outer) {
    sqrt(stats::qchisq(outer, 2) / stats::qchisq(inner, 2))
}

fs_boxplot <- function(x, inner = 0.5, outer = 0.99) {
    x <- check_boxplot_data(x, 2L)
    check_level(inner, "inner")
    check_level(outer, "outer")
    if (outer <= inner) stop("'outer' must be greater than 'inner'", call. = FALSE)
    factor <- contour_factor(inner, outer)
    p <- ncol(x)
    pairs <- utils::combn(p, 2L, simplify = FALSE)
    boxplots <- lapply(pairs, function(vars) {
        box <- bivariate_boxplot(x[, vars[1L]], x[, vars[2L]], inner, factor)
        if (is.null(box)) {
            stop("the units lie on a line in variables '", colnames(x)[vars[1L]], "' and '",
                colnames(x)[vars[2L]], "'", call. = FALSE)
        }
        c(list(vars = vars), box)
    })
    names(boxplots) <- vapply(pairs, function(v) paste(colnames(x)[v], collapse = ":"), "")
    units <- if (is.null(rownames(x))) as.character(seq_len(nrow(x))) else rownames(x)
    structure(list(
        pairs = boxplots, inner = inner, outer = outer, factor = factor, data = x,
        units = units
    ), class = "fs_boxplot")
}

print.fs_boxplot <- function(x, ...) {
    n <- nrow(x$data)
    cat("Robust bivariate boxplots of ", n, " units on ", ncol(x$data), " variables\n", sep = "")
    cat(sprintf(
        "inner contour %g%%, outer contour %g%% (scale factor %.4g)\n\n",
        100 * x$inner, 100 * x$outer, x$factor
    ))
    table <- data.frame(
        inside_inner = vapply(x$pairs, function(b) length(b$inside), 1L),
        beyond_outer = vapply(x$pairs, function(b) length(b$beyond), 1L)
    )
    print(table)
    beyond <- sort(unique(unlist(lapply(x$pairs, `[[`, "beyond"))))
    cat("\nUnits beyond the outer contour of some pair: ")
    cat(if (length(beyond)) x$units[beyond] else "none", fill = TRUE)
    invisible(x)
}

# Scatterplot matrix of the variables in 'which': every panel shows a pair
# with its inner contour (solid), outer contour (dashed) and robust centre,
# and labels the units beyond the outer contour.
plot.fs_boxplot <- function(x, which = seq_len(ncol(x$data)), labels = TRUE,
                            col = c("grey30", "blue", "red"), ...) {
    p <- ncol(x$data)
    if (!is.numeric(which) || length(which) < 2L || anyDuplicated(which) ||
        any(!which %in% seq_len(p))) {
        stop("'which' must select at least 2 distinct variables of ", p, call. = FALSE)
    }
    names <- colnames(x$data)
    key <- vapply(x$pairs, function(b) paste(b$vars, collapse = ":"), "")
    k <- length(which)
    op <- graphics::par(mfrow = c(k, k), mar = rep(0.25, 4), oma = rep(3, 4), mgp = c(2, 0.6, 0))
    on.exit(graphics::par(op))
    for (row in seq_len(k)) {
        for (column in seq_len(k)) {
            vy <- which[row]
            vx <- which[column]
            if (vx == vy) {
                graphics::plot.new()
                graphics::text(0.5, 0.5, names[vx], cex = 1.4)
                graphics::box()
                next
            }
            box <- x$pairs[[match(paste(sort(c(vx, vy)), collapse = ":"), key)]]
            swap <- vx > vy
            axes <- if (swap) 2:1 else 1:2
            inner <- box$inner[, axes]
            outer <- box$outer[, axes]
            u <- x$data[, vx]
            v <- x$data[, vy]
            graphics::plot(u, v,
                xlim = range(u, outer[, 1L]), ylim = range(v, outer[, 2L]),
                axes = FALSE, xlab = "", ylab = "", col = col[1L], cex = 0.6, ...
            )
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
                    graphics::text(u[box$beyond], v[box$beyond], x$units[box$beyond],
                        pos = 3, cex = 0.7, col = col[3L], xpd = NA
                    )
                }
            }
        }
    }
    invisible(x)
}
