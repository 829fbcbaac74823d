# Internal wrappers of the two plot-support routines.

# Stops unless x and y are finite numeric vectors of the same length.
check_coordinates <- function(x, y, xname, yname) {
    if (!is.numeric(x) || !is.numeric(y)) {
        stop("'", xname, "' and '", yname, "' must be numeric", call. = FALSE)
    }
    if (length(x) != length(y)) {
        stop("'", xname, "' and '", yname, "' must have the same length", call. = FALSE)
    }
    if (!all(is.finite(x)) || !all(is.finite(y))) {
        stop("'", xname, "' and '", yname, "' must be finite", call. = FALSE)
    }
    invisible(TRUE)
}

# The uniform cubic B-spline controlled by the points (x[k], y[k]), sampled
# 31 times on each of its length(x) - 3 segments (joints appear twice).
# Returns the curve as a matrix with columns x and y.
bspline_curve <- function(x, y) {
    check_coordinates(x, y, "x", "y")
    if (length(x) < 4L) {
        stop("'x' and 'y' must hold at least 4 control points", call. = FALSE)
    }
    last_control <- length(x) - 1L
    n_curve <- 31L * (last_control - 2L)
    res <- .C("b_spline",
        ctrlX = as.double(x),
        curveX = double(n_curve + 1L),
        ctrlY = as.double(y),
        curveY = double(n_curve + 1L),
        lastPoint = integer(1L),
        lastControl = as.integer(last_control),
        PACKAGE = "forwardsearch"
    )[c("curveX", "curveY", "lastPoint")]
    stopifnot(res$lastPoint == n_curve)
    keep <- seq_len(n_curve) + 1L
    cbind(x = res$curveX[keep], y = res$curveY[keep])
}

# Marks the points (x[i], y[i]) lying beyond the polyline (curve_x, curve_y)
# by more than 'tolerance', looking from 'center' along the line to each
# point. The polyline is open: a closed curve repeats its first vertex.
# Returns 'beyond' (1 beyond, 0 crossed within the tolerance, 'initial'
# where nothing crosses) and 'count', the number of crossings beyond.
points_beyond <- function(x, y, curve_x, curve_y, center, tolerance = 0, initial = 0) {
    check_coordinates(x, y, "x", "y")
    check_coordinates(curve_x, curve_y, "curve_x", "curve_y")
    if (!is.numeric(center) || length(center) != 2L || !all(is.finite(center))) {
        stop("'center' must be two finite numbers", call. = FALSE)
    }
    if (!is.numeric(tolerance) || length(tolerance) != 1L || is.na(tolerance)) {
        stop("'tolerance' must be one number", call. = FALSE)
    }
    if (!is.numeric(initial) || !length(initial) %in% c(1L, length(x))) {
        stop("'initial' must be one number or one per point", call. = FALSE)
    }
    res <- .C("outcor",
        beyond = as.double(rep_len(initial, length(x))),
        beyondCount = double(1L),
        tolerance = as.double(tolerance),
        pointX = as.double(x),
        pointY = as.double(y),
        vertexX = as.double(curve_x),
        vertexY = as.double(curve_y),
        centerX = as.double(center[1L]),
        centerY = as.double(center[2L]),
        nPoints = as.integer(length(x)),
        nVertices = as.integer(length(curve_x)),
        beyondCountInt = integer(1L),
        PACKAGE = "forwardsearch"
    )[c("beyond", "beyondCountInt")]
    list(beyond = res$beyond, count = res$beyondCountInt)
}
