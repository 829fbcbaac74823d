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
    curve_beyond(x, y, curve, center) == 0
}

# points_beyond(x, y, curve, center)$beyond for a closed curve, with the
# crossing routine run only on the units whose answer is in doubt. The curve
# must wind once around the centre with its vertex angles (seen from the
# centre) increasing, but for joints whose two copies differ in the last
# bits; then the line from the centre to a unit whose direction is well
# away from every vertex meets exactly one segment ahead of the centre, the
# one whose angles bracket the direction, and a unit well inside or well
# outside the line of that segment is inside (0) or beyond (1), as the
# routine finds it: the margins below are many orders of magnitude above the
# rounding of the routine's cross products. Every other unit, and all units
# when the curve is not of that shape, go to the routine.
curve_beyond <- function(x, y, curve, center) {
    beyond <- rep(NA_real_, length(x))
    certain <- curve_sectors(x, y, curve, center)
    if (!is.null(certain))
        beyond <- certain
    doubt <- which(is.na(beyond))
    if (length(doubt))
        beyond[doubt] <- points_beyond(x[doubt], y[doubt], curve[, 1L], curve[, 2L], center)$beyond
    beyond
}

# 1 where the unit is certainly beyond the closed polyline 'curve', 0 where
# certainly inside, NA where in doubt; NULL when the polyline is not star
# shaped about the centre with a clear margin.
curve_sectors <- function(x, y, curve, center) {
    tau <- 1e-9
    m <- nrow(curve)
    vx <- curve[, 1L] - center[1L]
    vy <- curve[, 2L] - center[2L]
    # each segment from (ax, ay) to (bx, by)
    ax <- vx[seq_len(m - 1L)]
    ay <- vy[seq_len(m - 1L)]
    bx <- vx[seq.int(2L, m)]
    by <- vy[seq.int(2L, m)]
    ex <- bx - ax
    ey <- by - ay
    turn <- atan2(ax * ey - ay * ex, ax * bx + ay * by)
    total <- sum(turn)
    if (!is.finite(total) || abs(abs(total) - 2 * pi) > 1e-6)
        return(NULL)
    sigma <- sign(total)
    turn <- sigma * turn
    tiny <- abs(turn) < tau / 4
    if (any(turn[!tiny] <= 0) || sum(-turn[turn < 0]) >= tau / 4)
        return(NULL)
    radius <- sqrt(max(vx^2 + vy^2))
    len <- sqrt(ex^2 + ey^2)
    # the centre keeps well away from the line of every segment
    offset <- sigma * (ex * ay - ey * ax) / len
    if (!all(abs(offset[!tiny]) >= 1e-6 * radius))
        return(NULL)
    theta <- cummax(sigma * atan2(vy[1L], vx[1L]) + c(0, cumsum(turn)))
    dx <- x - center[1L]
    dy <- y - center[2L]
    dist <- sqrt(dx * dx + dy * dy)
    out <- rep(NA_real_, length(x))
    # Nearer the centre than the line of any segment: inside, as the routine
    # finds it too (it meets the curve beyond the unit, or nowhere). Only the
    # others need their segment. (Far units may lie on a line through a
    # joint, which the routine can miss: they keep the segment test.)
    near <- min(abs(offset[!tiny]))
    out[dist >= tau * radius & dist < (1 - 1e-9) * near] <- 0
    rest <- which(is.na(out))
    out[rest] <- curve_sectors_of(dx[rest], dy[rest], dist[rest], sigma, theta, ex, ey, len,
                                  offset, radius, tau, m)
    out
}

# The segment-by-segment part of curve_sectors() for units at (dx, dy) from
# the centre, at distance dist.
curve_sectors_of <- function(dx, dy, dist, sigma, theta, ex, ey, len, offset, radius, tau, m) {
    phi <- sigma * atan2(dy, dx)
    phi <- phi + (2 * pi) * (phi < theta[1L])
    k <- findInterval(phi, theta)
    k[k < 1L | k >= m] <- NA_integer_
    # the signed distance of each unit from the line of its segment, positive
    # on the centre's side
    side <- (sigma * ex / len)[k] * dy - (sigma * ey / len)[k] * dx - offset[k]
    certain <- phi - theta[k] >= 1.25 * tau & theta[k + 1L] - phi >= 1.25 * tau &
        dist >= tau * radius & dist <= 1e6 * radius & abs(side) > tau * (radius + dist)
    certain <- which(certain)
    out <- rep(NA_real_, length(dx))
    out[certain] <- as.double(side[certain] < 0)
    out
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
    # unnamed: subsetting and arithmetic then copy no names
    x <- as.double(x)
    y <- as.double(y)
    n <- length(x)
    target <- inner * n
    peeled <- peel_hulls(x, y, target)
    hulls <- peeled$hulls
    sizes <- peeled$sizes
    if (length(hulls) == 0L)
        return(NULL)
    curves <- vector("list", length(hulls))
    counts <- rep(NA_integer_, length(hulls))
    held <- function(d) {
        if (is.na(counts[d])) {
            hull <- hull_in_order(x, y, peeled, d)
            curve <- closed_bspline(x[hull], y[hull])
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

# The convex hulls peeled off the units (x, y) one at a time, until fewer than
# 'target' units are left: for each hull its vertices (the units that
# grDevices::chull gives on all the units left, as a set) and the number of
# units left when it was taken. The vertices are in the hull routine's order;
# hull_in_order() gives chull's.
peel_hulls <- function(x, y, target) {
    peeled <- if (length(x) >= band_min_units) peel_banded(x, y, target)
    if (is.null(peeled)) peel_all(x, y, target) else peeled
}

# Below this many units peeling all of them costs no more than banding them.
band_min_units <- 3000L

# peel_hulls() with every hull taken from all the units left, starting from
# the units 'keep' (in increasing order).
peel_all <- function(x, y, target, keep = seq_along(x)) {
    vertices <- hull_routine()
    coordinates <- cbind(x, y)
    points <- coordinates[keep, , drop = FALSE] # the coordinates of the units kept
    hulls <- list()
    sizes <- integer()
    repeat {
        count <- length(keep)
        res <- if (count >= 3L) vertices(points) else integer()
        if (length(res) < 3L) break
        hulls[[length(hulls) + 1L]] <- keep[res]
        sizes[length(hulls)] <- count
        if (count < target) break
        # a logical subscript: negative ones cost several times as much
        left <- rep.int(TRUE, count)
        left[res] <- FALSE
        keep <- keep[left]
        points <- coordinates[keep, , drop = FALSE]
    }
    list(hulls = hulls, sizes = sizes)
}

# peel_hulls() with every hull taken from a band of the outermost units left.
# The units are ranked by a robust squared distance; the band holds the units
# left among the first ranked, the deep units are the others. Where every
# deep unit lies inside the band's hull, farther from each edge than the
# rounding of the hull routine's arithmetic could reach, no deep unit is a
# vertex of it, and the hull routine, which never takes a unit so far inside
# as the farthest from a line, picks the same vertices from the band as from
# all the units left. The band is refilled from the ranking when it has lost
# half its units; until then the deep units stay the same and the hulls
# shrink, so the test on the last hull before a refill holds for every hull
# since the one before: passed at once where the ellipse of the largest
# robust distance among the deep units lies inside the hull, else decided on
# the vertices of the deep units' own hull. Where it fails, the larger
# hulls before that one which pass it are kept and the others taken again
# from a band twice as wide, or, where none passes, by peel_all() from all
# the units left: the ranking then misses these units' layers (data in
# clusters, on a ring, skewed), and widening step by step cost up to twice
# as much as peeling all. Where two units share a coordinate, or three
# vertices of a hull lie nearly on a line, the answer could depend on the
# units inside: NULL, and peel_all() decides. 'width' is the number of units
# the band is filled to.
peel_banded <- function(x, y, target, width = band_units(length(x))) {
    if (anyDuplicated(x) || anyDuplicated(y))
        return(NULL)
    d <- robust_distance(x, y)
    if (is.null(d))
        return(NULL)
    shape <- attr(d, "shape")
    n <- length(x)
    vertices <- hull_routine()
    coordinates <- cbind(x, y)
    margin <- 1e-9 * max(abs(x), abs(y))
    ranked <- order(d, decreasing = TRUE)
    first <- 1L                         # the deep units are ranked[first:n]
    banded <- rep.int(FALSE, n)         # whether each unit is in the band
    band <- integer()                   # the units of the band, in order
    hulls <- list()
    sizes <- integer()
    saved <- NULL
    fill <- function() {
        if (width >= n / 2) width <<- n
        k <- min(n - first + 1L, width - sum(banded))
        if (k > 0L) {
            banded[ranked[seq.int(first, length.out = k)]] <<- TRUE
            first <<- first + as.integer(k)
        }
        band <<- which(banded)
        points <<- coordinates[band, , drop = FALSE]
        saved <<- list(banded = banded, first = first, taken = length(hulls))
    }
    points <- NULL # the coordinates of the band
    fill()
    repeat {
        if (first > n) {
            # the band holds every unit left
            rest <- peel_all(x, y, target, band)
            return(list(hulls = c(hulls, rest$hulls), sizes = c(sizes, rest$sizes)))
        }
        res <- if (length(band) >= 3L) vertices(points) else integer()
        hull <- band[res]
        count <- length(band) + n - first + 1L
        done <- length(res) < 3L || count < target
        refill <- length(band) - length(res) < width / 2
        # The deep units lie in the ellipse of the largest distance among
        # them, and inside the hull of their own hull's vertices.
        outside <- if ((done || refill) &&
                       (length(res) < 3L ||
                        !ellipse_clears(shape, d[ranked[first]], x[hull], y[hull], margin))) {
            deep <- ranked[first:n]
            witness <- deep[hull_witness(x[deep], y[deep], vertices)]
            if (length(res) < 3L) witness else uncleared(witness, x, y, hull, margin)
        }
        if (length(outside)) {
            # A deep unit may be a vertex of this hull. The hulls taken since
            # the last refill are larger: keep those that every deep unit
            # clears and take the others again from a band twice as wide, or
            # from all the units left where none is kept.
            while (length(hulls) > saved$taken &&
                   length(uncleared(witness, x, y, hulls[[length(hulls)]], margin)))
                length(hulls) <- length(sizes) <- length(hulls) - 1L
            banded <- saved$banded
            for (k in seq_len(length(hulls) - saved$taken)) banded[hulls[[saved$taken + k]]] <- FALSE
            first <- saved$first
            width <- if (length(hulls) > saved$taken) 2L * width else n
            fill()
            next
        }
        if (length(res) < 3L)
            break
        if (!strictly_convex(x[hull], y[hull]))
            return(NULL)
        hulls[[length(hulls) + 1L]] <- hull
        sizes[length(hulls)] <- count
        if (done)
            break
        banded[hull] <- FALSE
        if (refill) {
            fill()
        } else {
            left <- rep.int(TRUE, length(band))
            left[res] <- FALSE
            band <- band[left]
            points <- points[left, , drop = FALSE]
        }
    }
    list(hulls = hulls, sizes = sizes)
}

# The band of peel_banded() at first: about a dozen hulls' worth of units.
band_units <- function(n) as.integer(max(48, ceiling(24 * n^(1 / 3))))

# Every unit's squared distance from the medians of (x, y) under the median
# absolute deviations and the correlation of the standardised coordinates
# clipped at 2.5, all from every unit or, above a thousand units, from an
# even sample of about 500. Any central ranking serves, as peel_banded()
# checks it; NULL where the scales or the correlation degenerate.
robust_distance <- function(x, y) {
    n <- length(x)
    sample <- if (n > 1000L) seq.int(1L, n, by = n %/% 500L) else seq_len(n)
    xs <- x[sample]
    ys <- y[sample]
    mx <- lower_median(xs)
    my <- lower_median(ys)
    sx <- lower_median(abs(xs - mx))
    sy <- lower_median(abs(ys - my))
    ca <- pmin(pmax((xs - mx) / sx, -2.5), 2.5)
    cb <- pmin(pmax((ys - my) / sy, -2.5), 2.5)
    r <- sum(ca * cb) / sqrt(sum(ca * ca) * sum(cb * cb))
    if (!is.finite(r) || !(sx > 0) || !(sy > 0) || !is.finite(sx + sy) || abs(r) > 0.999)
        return(NULL)
    a <- (x - mx) / sx
    b <- (y - my) / sy
    structure((a * a - 2 * r * a * b + b * b) / (1 - r * r),
              shape = list(center = c(mx, my), scale = c(sx, sy), r = r))
}

# Whether the ellipse of the points at squared distance at most 'level' under
# 'shape' (robust_distance()'s) lies inside the convex polygon (hx, hy), its
# vertices in cyclic order, farther than 'margin' from the line of every
# edge. With correlations up to 0.999 the units' distances are exact to a
# relative 1e-11, far within the widening of the level.
ellipse_clears <- function(shape, level, hx, hy, margin) {
    e <- polygon_edges(hx, hy)
    # each edge's outward unit normal (nx, ny) and its line, nx x + ny y = offset
    len <- sqrt(e$x * e$x + e$y * e$y)
    nx <- e$turn * e$y / len
    ny <- -e$turn * e$x / len
    offset <- nx * hx + ny * hy
    # the farthest reach of the ellipse along each normal
    gx <- nx * shape$scale[1L]
    gy <- ny * shape$scale[2L]
    reach <- nx * shape$center[1L] + ny * shape$center[2L] +
        sqrt(max(level, 0) * (1 + 1e-9) * (gx * gx + 2 * shape$r * gx * gy + gy * gy))
    isTRUE(all(reach < offset - margin))
}

# The lower median of z.
lower_median <- function(z) {
    h <- (length(z) + 1L) %/% 2L
    sort.int(z, partial = h)[h]
}

# The points (px, py) that a convex polygon holds if it holds all of them,
# as positions in px: the vertices of their hull where there are more than a
# few points.
hull_witness <- function(px, py, vertices) {
    if (length(px) > 8L) vertices(cbind(px, py)) else seq_along(px)
}

# The units 'witness' that do not lie inside the convex polygon of the units
# 'hull', in cyclic order, farther than 'margin' from the line of every edge.
uncleared <- function(witness, x, y, hull, margin) {
    px <- x[witness]
    py <- y[witness]
    hx <- x[hull]
    hy <- y[hull]
    e <- polygon_edges(hx, hy)
    # the distance of every point to the left of every edge, times its length
    side <- outer(e$turn * e$x, py) - outer(e$turn * e$y, px) - e$turn * (e$x * hy - e$y * hx)
    witness[colSums(side <= margin * sqrt(e$x * e$x + e$y * e$y)) > 0]
}

# The edges (x, y) of the polygon (hx, hy), its vertices in cyclic order,
# each from a vertex to the next, and its orientation 'turn': 1 where it
# runs counterclockwise, -1 where clockwise.
polygon_edges <- function(hx, hy) {
    nxt <- c(seq_along(hx)[-1L], 1L)
    list(x = hx[nxt] - hx, y = hy[nxt] - hy,
         turn = if (sum(hx * hy[nxt] - hy * hx[nxt]) > 0) 1 else -1)
}

# Whether the polygon (hx, hy), its vertices in cyclic order, turns the same
# way at every vertex by a clear margin, so that no three of them lie on a
# line.
strictly_convex <- function(hx, hy) {
    nxt <- c(seq_along(hx)[-1L], 1L)
    ex <- hx[nxt] - hx
    ey <- hy[nxt] - hy
    turn <- ex * ey[nxt] - ey * ex[nxt]
    all(sign(turn[1L]) * turn > 1e-9 * max(abs(ex), abs(ey))^2)
}

# Hull d of peel_hulls() result 'peeled', its vertices in chull's order:
# the routine's vertices, which peel_hulls() keeps in the routine's order,
# reordered as chull reorders them.
hull_in_order <- function(x, y, peeled, d) {
    hull <- peeled$hulls[[d]]
    if (!hull_state$raw)
        return(hull)
    hx <- x[hull]
    hy <- y[hull]
    center <- colMeans(cbind(hx, hy))
    hull[order(atan2(hy - center[2L], -(hx - center[1L])))]
}

# A function of a two-column matrix of at least three points giving the
# vertices of their convex hull (row numbers), as a set:
# the hull routine of grDevices called as chull calls it. Most of chull's
# time on a few thousand points goes to its R code, which only orders the
# routine's vertices (by angle about their mean); so when chull is the
# function this was written against, the routine is called directly (and
# hull_in_order() orders as chull does), else chull itself.
hull_routine <- function() {
    routine <- hull_state$routine
    if (is.null(routine)) {
        chull <- grDevices::chull
        known <- identical(deparse(body(chull)), chull_body)
        routine <- if (known) {
            native <- get("C_chull", envir = environment(chull))
            function(points) .Call(native, points)
        } else {
            function(points) chull(points[, 1L], points[, 2L])
        }
        hull_state$routine <- routine
        hull_state$raw <- known
    }
    routine
}

hull_state <- new.env(parent = emptyenv())

# deparse(body(grDevices::chull)) of R 4.2: the routine's vertices, reordered.
chull_body <- c(
    "{",
    "    X <- xy.coords(x, y, recycle = TRUE, setLab = FALSE)",
    "    x <- cbind(X$x, X$y)",
    "    if (any(!is.finite(x))) ",
    "        stop(\"finite coordinates are needed\")",
    "    if (nrow(x) == 0) ",
    "        return(integer())",
    "    if (nrow(x) == 1) ",
    "        return(1L)",
    "    res <- .Call(C_chull, x)",
    "    if (length(res) < 2L) ",
    "        return(res)",
    "    xx <- sweep(x[res, ], 2L, colMeans(x[res, ]))",
    "    angs <- atan2(xx[, 2L], -xx[, 1L])",
    "    res[order(angs)]",
    "}")

# The inner contour of variables vars[1] and vars[2] of x; stops when the
# units lie on a line in them, where no contour exists.
pair_contour <- function(x, vars, inner) {
    contour <- inner_contour(x[, vars[1L]], x[, vars[2L]], inner)
    if (is.null(contour))
        stop("the units lie on a line in variables '", colnames(x)[vars[1L]], "' and '",
             colnames(x)[vars[2L]], "'", call. = FALSE)
    contour
}

# The robust bivariate boxplot of variables vars[1] and vars[2] of x: inner
# and outer contours, the robust centre (the mean of the units inside the
# inner contour) and which units lie beyond the outer contour.
bivariate_boxplot <- function(x, vars, inner, factor) {
    contour <- pair_contour(x, vars, inner)
    u <- as.double(x[, vars[1L]])
    v <- as.double(x[, vars[2L]])
    center <- if (any(contour$inside))
        c(x = mean(u[contour$inside]), y = mean(v[contour$inside]))
    else
        colMeans(contour$curve[-1L, , drop = FALSE])
    outer_curve <- sweep(sweep(contour$curve, 2L, center) * factor, 2L, center, "+")
    beyond <- curve_beyond(u, v, outer_curve, center) == 1
    list(inner = contour$curve, outer = outer_curve, center = center,
         inside = which(contour$inside), beyond = which(beyond))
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
        boxplot_to_user_scale(box, safe$exponents)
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
