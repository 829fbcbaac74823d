# Internal wrappers of the two plot-support routines.

# The uniform cubic B-spline controlled by the points (x[k], y[k]), sampled
# 31 times on each of its length(x) - 3 segments (joints appear twice).
# Returns the curve as a matrix with columns x and y. The controls are
# finite: they come from checked data.
bspline_curve <- function(x, y) {
    stopifnot("'x' and 'y' must have the same length" = length(x) == length(y),
              "'x' and 'y' must hold at least 4 control points" = length(x) >= 4L)
    last_control <- length(x) - 1L
    # In doubles: the native sampler counts its points in an int.
    n_curve <- 31 * (last_control - 2)
    stopifnot("the curve must have fewer than 2^31 - 1 points" = n_curve < .Machine$integer.max)
    res <- .C("b_spline",
              ctrlX = as.double(x), curveX = double(n_curve + 1L),
              ctrlY = as.double(y), curveY = double(n_curve + 1L),
              lastPoint = integer(1L), lastControl = as.integer(last_control),
              PACKAGE = "forwardsearch")[c("curveX", "curveY", "lastPoint")]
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
    stopifnot("'x' and 'y' must have the same length" = length(x) == length(y),
              "'curve_x' and 'curve_y' must have the same length" =
                  length(curve_x) == length(curve_y),
              "'center' must be two finite numbers" =
                  length(center) == 2L && all(is.finite(center)),
              "'initial' must be one number or one per point" =
                  length(initial) %in% c(1L, length(x)))
    res <- .C("outcor",
              beyond = as.double(rep_len(initial, length(x))), beyondCount = double(1L),
              tolerance = as.double(tolerance),
              pointX = as.double(x), pointY = as.double(y),
              vertexX = as.double(curve_x), vertexY = as.double(curve_y),
              centerX = as.double(center[1L]), centerY = as.double(center[2L]),
              nPoints = length(x), nVertices = length(curve_x), beyondCountInt = integer(1L),
              PACKAGE = "forwardsearch")[c("beyond", "beyondCountInt")]
    list(beyond = res$beyond, count = res$beyondCountInt)
}
