# The straightforward version of the robust bivariate boxplot, kept as the
# oracle of the fast one: every hull peeled by grDevices::chull on all the
# units left, every curve tested against all the units by the native crossing
# routine. Only the spline sampler and the crossing routine are the package's.

# Hulls peeled by chull, each from all the units left, until fewer than
# 'target' are left: their vertices and the units left when each was taken.
reference_peel <- function(x, y, target) {
    hulls <- list()
    sizes <- integer()
    keep <- seq_along(x)
    repeat {
        hull <- if (length(keep) >= 3L) keep[grDevices::chull(x[keep], y[keep])] else integer()
        if (length(hull) < 3L) break
        hulls[[length(hulls) + 1L]] <- hull
        sizes[length(hulls)] <- length(keep)
        if (length(keep) < target) break
        keep <- setdiff(keep, hull)
    }
    list(hulls = hulls, sizes = sizes)
}

reference_inner_contour <- function(x, y, inner) {
    n <- length(x)
    target <- inner * n
    peeled <- reference_peel(x, y, target)
    hulls <- peeled$hulls
    sizes <- peeled$sizes
    if (length(hulls) == 0L)
        return(NULL)
    curves <- vector("list", length(hulls))
    counts <- rep(NA_integer_, length(hulls))
    held <- function(d) {
        if (is.na(counts[d])) {
            h <- length(hulls[[d]])
            wrap <- c(h, seq_len(h), 1L, 2L)
            curve <- forwardsearch:::bspline_curve(x[hulls[[d]]][wrap], y[hulls[[d]]][wrap])
            curve <- rbind(curve, curve[1L, ])
            center <- colMeans(curve[-1L, , drop = FALSE])
            inside <- forwardsearch:::points_beyond(x, y, curve[, 1L], curve[, 2L], center)$beyond == 0
            curves[[d]] <<- list(curve = curve, inside = inside)
            counts[d] <<- sum(inside)
        }
        counts[d]
    }
    d <- max(1L, sum(sizes >= target))
    while (d > 1L && held(d) < target) d <- d - 1L
    best <- d
    if (d < length(hulls) && abs(held(d + 1L) - target) < abs(held(d) - target)) best <- d + 1L
    held(best)
    curves[[best]]
}

# The boxplot of variables vars of x as fs_boxplot() gives it, NULL where the
# units lie on a line.
reference_bivariate_boxplot <- function(x, vars, inner = 0.5, outer = 0.99) {
    factor <- sqrt(stats::qchisq(outer, 2) / stats::qchisq(inner, 2))
    u <- x[, vars[1L]]
    v <- x[, vars[2L]]
    contour <- reference_inner_contour(u, v, inner)
    if (is.null(contour))
        return(NULL)
    center <- if (any(contour$inside))
        c(x = mean(u[contour$inside]), y = mean(v[contour$inside]))
    else
        colMeans(contour$curve[-1L, , drop = FALSE])
    outer_curve <- sweep(sweep(contour$curve, 2L, center) * factor, 2L, center, "+")
    beyond <- forwardsearch:::points_beyond(u, v, outer_curve[, 1L], outer_curve[, 2L],
                                            center)$beyond == 1
    list(inner = contour$curve, outer = outer_curve, center = center,
         inside = which(contour$inside), beyond = which(beyond))
}

# The boxplot start as start_boxplot() forms it, from the contours above.
reference_start_boxplot <- function(x, m0 = NULL, inner = 0.5, outer = 0.99) {
    p <- ncol(x)
    pairs <- utils::combn(p, 2L, simplify = FALSE)
    inside <- vapply(pairs, function(vars) {
        contour <- reference_inner_contour(x[, vars[1L]], x[, vars[2L]], inner)
        if (is.null(contour)) stop("the units lie on a line")
        contour$inside
    }, logical(nrow(x)))
    outside <- rowSums(!matrix(inside, nrow = nrow(x)))
    reference <- outside <= sort(outside)[min(p + 1L, nrow(x))]
    distance <- forwardsearch:::distance_from(x, x[reference, , drop = FALSE])
    size <- if (is.null(m0))
        max(p + 1L, sum(outside == 0L & distance <= stats::qchisq(outer, p)))
    else
        m0
    sort(order(outside, distance)[seq_len(size)])
}

# Data sets on which the fast boxplot must give the reference's results: n
# units on 3 variables of several kinds, with row names as checked data have.
boxplot_grid_data <- function(kind, n, seed) {
    set.seed(seed)
    x <- switch(kind,
        normal = matrix(rnorm(n * 3), n),
        correlated = matrix(rnorm(n * 3), n) %*% chol(matrix(c(1, .95, .5, .95, 1, .4, .5, .4, 1), 3)),
        cauchy = matrix(rt(n * 3, 1), n),
        clustered = {
            z <- matrix(rnorm(n * 3), n)
            k <- ceiling(n / 8)
            z[seq_len(k), ] <- rnorm(k * 3, 4, 0.05)
            z
        },
        integer = matrix(sample(0:6, n * 3, TRUE), n),
        duplicated = {
            z <- round(matrix(rnorm(n * 3), n), 1)
            z[seq(2L, n, 2L), ] <- z[seq(1L, n - 1L, 2L), ]
            z
        },
        offset = matrix(rnorm(n * 3), n) * 1e-3 + 1e4)
    dimnames(x) <- list(paste0("u", seq_len(n)), c("a", "b", "c"))
    x
}
