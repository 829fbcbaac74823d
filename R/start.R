# The robust "boxplot" start of the forward search: the units inside the
# inner contour of the robust bivariate boxplot of every pair of variables
# (the core).
#
# x is a finite numeric matrix with n rows and p columns; m0 is NULL or a
# subset size between p + 1 and n. The units are ranked by the number of pairs
# in whose inner contour they are not, then by their squared Mahalanobis
# distance from the mean of a reference set under its covariance, then by
# index; the start is the first m0 units of this ranking. So when the core
# holds more than m0 units the start is the m0 of them closest to the
# reference mean, and when it holds fewer it is widened with the units
# outside the inner contour in the fewest pairs. The reference set is the
# core, or, when the core has p units or fewer, the units outside the inner
# contour in at most k pairs for the smallest k giving more than p.
#
# By default m0 is the number of core units whose distance is at most
# qchisq(outer, p), at least p + 1: a clustered group of outliers can reach
# into the inner contours (convex hull peeling removes only a few of its
# units per hull) and the fit of the core then still shows them as remote.
# For p = 1 the inner contour is the interval between the quartiles.
# Returns the sorted 1-based unit indices.
fs_start_boxplot <- function(x, m0 = NULL, inner = 0.5, outer = 0.99) {
    stopifnot(is.matrix(x), is.numeric(x), all(is.finite(x)))
    n <- nrow(x)
    p <- ncol(x)
    if (!is.null(m0) && (length(m0) != 1L || !is.numeric(m0) || !is.finite(m0) ||
        m0 != round(m0) || m0 < p + 1L || m0 > n)) {
        stop("'m0' must be a whole number between ", p + 1L, " and ", n, call. = FALSE)
    }
    outside <- rowSums(!inside_inner_contours(x, inner))
    reference <- outside <= sort(outside)[min(p + 1L, n)]
    distance <- distance_from(x, x[reference, , drop = FALSE])
    size <- if (is.null(m0)) {
        max(p + 1L, sum(outside == 0L & distance <= stats::qchisq(outer, p)))
    } else {
        as.integer(m0)
    }
    sort(order(outside, distance)[seq_len(size)])
}

# n x (number of pairs) logical matrix: whether each unit is inside the inner
# contour of each pair; one column, the interval between the quartiles, when
# p = 1.
inside_inner_contours <- function(x, inner) {
    if (ncol(x) == 1L) {
        quartiles <- stats::quantile(x[, 1L], c((1 - inner) / 2, (1 + inner) / 2), names = FALSE)
        return(matrix(x[, 1L] >= quartiles[1L] & x[, 1L] <= quartiles[2L]))
    }
    pairs <- utils::combn(ncol(x), 2L, simplify = FALSE)
    inside <- vapply(pairs, function(vars) {
        contour <- inner_contour(x[, vars[1L]], x[, vars[2L]], inner)
        if (is.null(contour)) {
            stop("the units lie on a line in variables ", vars[1L], " and ", vars[2L],
                call. = FALSE
            )
        }
        contour$inside
    }, logical(nrow(x)))
    matrix(inside, nrow = nrow(x))
}

# Squared Mahalanobis distance of every row of x from the mean of 'reference'
# under its covariance; the standardised Euclidean distance (scaled by the
# MAD of each variable) when that covariance is singular.
distance_from <- function(x, reference) {
    center <- colMeans(reference)
    if (nrow(reference) > ncol(x)) {
        covariance <- stats::cov(reference)
        if (rcond(covariance) > 1e-10) {
            return(stats::mahalanobis(x, center, covariance))
        }
    }
    scale <- apply(x, 2L, stats::mad)
    scale[!(scale > 0)] <- 1
    rowSums((sweep(x, 2L, center) / rep(scale, each = nrow(x)))^2)
}
