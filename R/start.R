# The start of a search: the methods fs_search() offers by name, and the
# robust "boxplot" start.

start_methods <- c("boxplot", "mcd", "random")

# The start of a search as 1-based unit indices, with the method that chose
# them: "given" for unit numbers, else one of start_methods. m0 is NULL (the
# method's default size) or a size between p + 1 and n; seed is NULL or an
# integer, used by the random and the MCD starts. The MCD start draws its
# random subsets under 'seed', or under mcd_seed when seed is NULL: it is
# repeatable either way, and neither start changes the caller's stream.
choose_start <- function(x, start, m0, seed) {
    if (is.numeric(start))
        return(list(units = as.integer(start), method = "given"))
    units <- switch(start,
        boxplot = start_boxplot(x, m0),
        mcd = with_seed(if (is.null(seed)) mcd_seed else seed, start_mcd(x, m0)),
        random = with_seed(seed, sample.int(nrow(x), if (is.null(m0)) ncol(x) + 1L else m0)))
    list(units = as.integer(units), method = start)
}

mcd_seed <- 20090447L

# The units closest to the robust fit of the minimum covariance determinant
# estimator; by default the tenth of the units closest to it, at least p + 1.
# The MCD is affine equivariant, so it is fitted to the data centred at the
# column medians and scaled by the standard deviations, the same distances
# in exact arithmetic: a location far from zero (x + 1e12) then does not
# swamp the spread in its solves. A singular fit (more than half of the
# units on a hyperplane, as with binary or rare indicator variables) ranks
# nothing: it stops, naming the starts that work.
start_mcd <- function(x, m0, fit = mcd_fit(x)) {
    n <- nrow(x)
    if (is.null(m0))
        m0 <- min(n, max(ncol(x) + 1L, ceiling(n / 10)))
    for (w in fit$warnings) warning(w)
    order(stats::mahalanobis(mcd_scale(x), fit$center, fit$cov))[seq_len(m0)]
}

# The data centred at the column medians and scaled by the standard
# deviations, on which the MCD is fitted.
mcd_scale <- function(x) {
    sweep(sweep(x, 2L, apply(x, 2L, stats::median)), 2L, apply(x, 2L, stats::sd), "/")
}

# The MCD fit of mcd_scale(x) (robustbase::covMcd with its defaults, the raw
# subset of h = floor((n + p + 1) / 2) units as 'best'), with the warnings
# it gave as 'warnings'; an error naming the starts that work when it fails
# or is singular.
mcd_fit <- function(x) {
    z <- mcd_scale(x)
    # covMcd's warnings on a singular fit are superseded by the error below.
    warnings <- list()
    fit <- tryCatch(withCallingHandlers(robustbase::covMcd(z), warning = function(w) {
        warnings[[length(warnings) + 1L]] <<- w
        invokeRestart("muffleWarning")
    }), error = function(e) mcd_failed(conditionMessage(e)))
    if (!is.null(fit$singularity) || !(rcond(fit$cov) > .Machine$double.eps))
        mcd_failed(if (is.numeric(fit$singularity$count))
            paste(fit$singularity$count, "of the", nrow(x), "units lie on a hyperplane")
        else "its covariance is singular")
    list(center = fit$center, cov = fit$cov, best = fit$best, quan = fit$quan,
         warnings = warnings)
}

mcd_failed <- function(why) {
    stop("start = \"mcd\" found no fit to rank the units by: ", why, " (as with binary or ",
         "rare indicator variables); use start = \"boxplot\", or give the start's units",
         call. = FALSE)
}

# The robust "boxplot" start: the units inside the inner contour of the
# robust bivariate boxplot of every pair of variables (the core).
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
start_boxplot <- function(x, m0 = NULL, inner = 0.5, outer = 0.99) {
    p <- ncol(x)
    if (p >= 2L)
        return(.Call("fs_boxplot_start", x, inner_contours(x, inner),
                     if (is.null(m0)) 0L else as.integer(m0), stats::qchisq(outer, p),
                     PACKAGE = "forwardsearch"))
    # one variable: the same ranking in R
    outside <- rowSums(!inside_inner_contours(x, inner))
    reference <- outside <= sort(outside)[min(p + 1L, nrow(x))]
    distance <- distance_from(x, x[reference, , drop = FALSE])
    size <- if (is.null(m0))
        max(p + 1L, sum(outside == 0L & distance <= stats::qchisq(outer, p)))
    else
        m0
    sort(order(outside, distance)[seq_len(size)])
}

# Whether each unit is inside the inner contour of each pair, an n x (number
# of pairs) logical matrix; for one variable one column, the interval
# between the quartiles.
inside_inner_contours <- function(x, inner) {
    if (ncol(x) == 1L) {
        quartiles <- stats::quantile(x[, 1L], c((1 - inner) / 2, (1 + inner) / 2), names = FALSE)
        return(matrix(x[, 1L] >= quartiles[1L] & x[, 1L] <= quartiles[2L]))
    }
    inner_contours(x, inner)
}

# Squared Mahalanobis distance of every row of x from the mean of 'reference'
# under its covariance; the standardised Euclidean distance (scaled by the
# MAD of each variable) when that covariance is singular.
distance_from <- function(x, reference) {
    center <- colMeans(reference)
    if (nrow(reference) > ncol(x)) {
        covariance <- stats::cov(reference)
        if (rcond(covariance) > 1e-10)
            return(stats::mahalanobis(x, center, covariance))
    }
    scale <- apply(x, 2L, stats::mad)
    scale[!(scale > 0)] <- 1
    rowSums((sweep(x, 2L, center) / rep(scale, each = nrow(x)))^2)
}
