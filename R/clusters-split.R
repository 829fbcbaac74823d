# Touching groups inside a confirmed group. Where groups lie so close that
# their nearest units fall within one another's envelopes, a confirming
# search grows through all of them, and the outlier rule finds their union
# homogeneous. Such a group is split while the best split of its units in
# two is more marked than that of normal samples of its size: the split's
# Wilks ratio det(W) / det(T) (W the pooled within-parts, T the total sum of
# squares and products) is read against the same statistic of normal
# samples, and a split kept only below their alpha quantile. After each
# split the parts of the group are reallocated together, each unit to the
# part nearest under their pooled covariance.

# The fewest units a part of a split may hold.
split_min <- function(p) max(15L, 2L * (p + 1L))

# Normal samples read for the split test of each size.
split_nsim <- 199L

# Directions along which a split is sought in whitened data z: the
# invariant coordinates (eigenvectors of the fourth-moment matrix
# sum |z_i|^2 z_i z_i' / n), and six directions in the plane of the two
# least kurtic, where groups that lie in a plane (three at the corners of a
# triangle) make the kurtosis low in every direction. All are affine
# invariant, so the statistic's null law depends on n and p alone.
split_directions <- function(z) {
    p <- ncol(z)
    fourth <- crossprod(z * rowSums(z^2), z) / nrow(z)
    v <- eigen(fourth, symmetric = TRUE)$vectors
    if (p < 2L)
        return(v)
    angle <- seq(0, pi, length.out = 7L)[-7L]
    cbind(v, v[, c(p, p - 1L)] %*% rbind(cos(angle), sin(angle)))
}

# The rows of x whitened by their mean and covariance (NULL when it is
# singular).
whitened <- function(x) {
    centred <- sweep(x, 2L, colMeans(x))
    R <- tryCatch(chol(crossprod(centred) / (nrow(x) - 1L)), error = function(e) NULL)
    if (is.null(R) || !(min(diag(R)) > 1e-8 * max(diag(R))))
        return(NULL)
    centred %*% backsolve(R, diag(ncol(x)))
}

# The best split of whitened z in two: from each direction, the 1-D
# two-means cut of the projections, then reallocation of each unit to the
# nearer part's mean under the pooled within covariance (a linear rule)
# until no unit moves. Returns side (1, 2) and lambda = det(W) / det(T) of
# the split with the least lambda, or NULL where no direction leaves both
# parts more than p + 1 units.
two_split <- function(z, directions = split_directions(z)) {
    n <- nrow(z)
    p <- ncol(z)
    total <- crossprod(sweep(z, 2L, colMeans(z)))
    best <- NULL
    for (j in seq_len(ncol(directions))) {
        v <- drop(z %*% directions[, j])
        o <- order(v)
        sums <- cumsum(v[o])
        i <- seq_len(n - 1L)
        between <- sums[i]^2 / i + (sums[n] - sums[i])^2 / (n - i)
        side <- rep(2L, n)
        side[o[seq_len(which.max(between))]] <- 1L
        for (step in 1:100) {
            if (min(tabulate(side, 2L)) <= p + 1L)
                break
            W <- within_sscp(z, side)
            m1 <- colMeans(z[side == 1L, , drop = FALSE])
            m2 <- colMeans(z[side == 2L, , drop = FALSE])
            w <- solve(W, m1 - m2)
            moved <- ifelse(drop(z %*% w) >= sum((m1 + m2) * w) / 2, 1L, 2L)
            if (all(moved == side))
                break
            side <- moved
        }
        if (min(tabulate(side, 2L)) <= p + 1L)
            next
        lambda <- det(within_sscp(z, side)) / det(total)
        if (is.null(best) || lambda < best$lambda)
            best <- list(side = side, lambda = lambda)
    }
    best
}

# two_split() in native code, the same steps in the same order: the same
# sides, and lambda to the last bits. z and directions are double matrices.
two_split_native <- function(z, directions = split_directions(z)) {
    .Call("fs_two_split", z, directions, PACKAGE = "forwardsearch")
}

# The within-parts sum of squares and products of z split by 'side'.
within_sscp <- function(z, side) {
    one <- side == 1L
    crossprod(sweep(z[one, , drop = FALSE], 2L, colMeans(z[one, , drop = FALSE]))) +
        crossprod(sweep(z[!one, , drop = FALSE], 2L, colMeans(z[!one, , drop = FALSE])))
}
