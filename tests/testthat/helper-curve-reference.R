# Plain-R references for the plot-support routines.

# Uniform cubic B-spline from its basis functions; one row per curve point,
# 31 per segment, segment i controlled by P[i-1] .. P[i+2] (0-based).
bspline_basis_R <- function(x, y) {
    L <- length(x) - 1L
    out <- NULL
    for (i in seq_len(L - 2L)) {
        u <- (0:30) / 30
        b <- cbind((1 - u)^3, 3 * u^3 - 6 * u^2 + 4, -3 * u^3 + 3 * u^2 + 3 * u + 1, u^3) / 6
        idx <- (i - 1L):(i + 2L) + 1L
        out <- rbind(out, cbind(x = b %*% x[idx], y = b %*% y[idx]))
    }
    out
}

# The same curve from the expanded coefficients, evaluated by Horner's rule
# in the fixed order of operations of the native routine.
bspline_expanded_R <- function(x, y) {
    L <- length(x) - 1L
    coordinate <- function(P, i, u) {
        P <- P[(i - 1L):(i + 2L) + 1L] # P[1..4] hold P[i-1] .. P[i+2]
        c0 <- (4 * P[2] + P[1] + P[3]) / 6
        c1 <- (P[3] - P[1]) * 0.5
        c2 <- (P[1] - (P[2] + P[2]) + P[3]) * 0.5
        c3 <- (3 * (P[2] - P[3]) - P[1] + P[4]) / 6
        c0 + u * (c1 + u * (c2 + u * c3))
    }
    out <- NULL
    for (i in seq_len(L - 2L)) {
        u <- (0:30) / 30
        out <- rbind(out, cbind(x = coordinate(x, i, u), y = coordinate(y, i, u)))
    }
    out
}

# Crossing test of the points against an open polyline, seen from a centre,
# one point and one segment at a time.
outcor_R <- function(beyond, tolerance, px, py, vx, vy, cx, cy) {
    count <- 0L
    for (i in seq_along(px)) {
        dx <- px[i] - cx
        dy <- py[i] - cy
        for (j in seq_len(max(0L, length(vx) - 1L))) {
            ax <- vx[j]
            ay <- vy[j]
            ex <- vx[j + 1L] - ax
            ey <- vy[j + 1L] - ay
            wx <- cx - ax
            wy <- cy - ay
            den <- dx * ey - dy * ex
            s <- (dx * wy - dy * wx) / den
            t <- (ex * wy - ey * wx) / den
            if (!isTRUE(s >= 0 && s <= 1 && t >= 0 && t <= 1)) next
            qx <- cx + t * dx
            qy <- cy + t * dy
            gap <- abs(sqrt((qx - cx)^2 + (qy - cy)^2) - sqrt(dx^2 + dy^2))
            if (isTRUE(gap > tolerance)) {
                beyond[i] <- 1
                count <- count + 1L
            } else {
                beyond[i] <- 0
            }
        }
    }
    list(beyond = beyond, count = count)
}

# Even-odd (ray casting) point-in-polygon test for a closed polygon whose
# first vertex is repeated at the end.
in_polygon_R <- function(px, py, vx, vy) {
    k <- length(vx) - 1L
    vapply(seq_along(px), function(i) {
        a <- seq_len(k)
        b <- a + 1L
        straddle <- (vy[a] > py[i]) != (vy[b] > py[i])
        xcross <- vx[a] + (py[i] - vy[a]) / (vy[b] - vy[a]) * (vx[b] - vx[a])
        sum(straddle & px[i] < xcross) %% 2L == 1L
    }, logical(1))
}

# A correlated bivariate normal sample.
bivariate_normal <- function(n, rho = 0.6) {
    z <- matrix(stats::rnorm(2 * n), n)
    cbind(z[, 1], rho * z[, 1] + sqrt(1 - rho^2) * z[, 2])
}
