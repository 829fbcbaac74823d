# The subsets and distances of a search rebuilt after it: one function for
# each, always on the search's own scale (the data shifted and rescaled by
# powers of two where their magnitudes need it, to_safe_scale()), so that
# rebuilt subsets and distances are those the search had, whatever the
# scale of the data.

# The data, means (T x p) and covariances (p x p x T) of a search on its own
# scale: the monitored statistics where the data were not rescaled, else
# those of the search again on that scale.
search_scale_fits <- function(data, start, scaled, means = NULL, covariances = NULL) {
    safe <- to_safe_scale(data)
    if (is.null(means) || is.null(covariances) || !is.null(safe$exponents) ||
        !is.null(safe$centre)) {
        run <- run_search(safe$x, start, monitor = c("means", "covariances"), scaled = scaled)
        means <- run$means
        covariances <- unpack_covariances(run$covariances, ncol(data))
    }
    list(x = safe$x, exponents = safe$exponents, centre = safe$centre, means = means,
         covariances = covariances)
}

# Standard deviations of the subsets of the search x on the user's scale,
# formed from the covariances S (p x p x T) on the search's own scale
# (search_scale_fits(), formed when not given), where they neither overflow
# nor underflow: of every variable at step t (a vector), or of variable i at
# every step.
search_scale_sd <- function(x, t = NULL, i = NULL, S = NULL) {
    if (is.null(S))
        S <- search_scale_fits(x$data, x$start, x$scaled, x$means, x$covariances)$covariances
    e <- to_safe_scale(x$data)$exponents
    if (!is.null(t)) {
        sd <- sqrt(diag(as.matrix(S[, , t])))
        return(if (is.null(e)) sd else times_pow2(sd, -e))
    }
    sd <- sqrt(pmax(S[i, i, ], 0))
    if (is.null(e)) sd else times_pow2(sd, -e[i])
}

# The distances of the rows of x from a mean and covariance S, as the search
# measures them: the square root of the squared Mahalanobis distance, under
# S / det(S)^(1/p) when scaled. x, center and S on one scale. Where columns
# differ so much in scale that S looks singular to solve(), through the
# correlations and standard deviations (distances do not depend on the
# columns' units); NA where the correlations are singular too.
fit_distances <- function(x, center, S, scaled) {
    S <- as.matrix(S)  # one variable: a 1 x 1 covariance drops to a number
    p <- ncol(x)
    if (rcond(S) > .Machine$double.eps) {
        d <- sqrt(stats::mahalanobis(x, center, S))
        return(if (scaled) d * det(S)^(1 / (2 * p)) else d)
    }
    s <- sqrt(diag(S))
    R <- S / outer(s, s)
    if (!all(s > 0) || !all(is.finite(R)) || !(rcond(R) > .Machine$double.eps))
        return(stats::setNames(rep(NA_real_, nrow(x)), rownames(x)))
    z <- (x - rep(center, each = nrow(x))) / rep(s, each = nrow(x))
    d <- sqrt(stats::mahalanobis(z, numeric(p), R))
    if (scaled)
        d <- d * det(R)^(1 / (2 * p)) * exp(mean(log(s)))
    d
}

# fit_distances() of the rows 'rows' of a search's data at step t (subset
# size m0 + t - 1) from fits = search_scale_fits(), on the user's scale.
step_distances <- function(fits, t, scaled, rows = seq_len(nrow(fits$x))) {
    d <- fit_distances(fits$x[rows, , drop = FALSE], fits$means[t, ], fits$covariances[, , t],
                       scaled)
    if (scaled) scaled_distance_to_user_scale(d, fits$exponents) else d
}

# The n x T statistic 'what' ("distances" or "membership", T the steps from
# m0 = length(start)) of the search of 'data' from 'start', from a search
# again on its own scale; the distances on the user's scale.
searched_statistic <- function(data, start, scaled, what) {
    safe <- to_safe_scale(data)
    run <- run_search(safe$x, start, monitor = what, scaled = scaled)[[what]]
    if (what == "membership")
        return(run == 1L)
    if (scaled) scaled_distance_to_user_scale(run, safe$exponents) else run
}

# The units of each subset at the steps 'steps' of the search of 'data' from
# 'start', as an n x length(steps) logical matrix: from a search again
# monitoring membership while it fits in on_demand_cell_limit cells, else
# each subset of size m as the m units nearest to the fit of size m - 1
# (from 'fits', search_scale_fits(), computed when not given).
subsets_at <- function(data, start, scaled, steps, fits = NULL) {
    n <- nrow(data)
    m0 <- length(start)
    if (as.double(n) * (n - m0 + 1) <= on_demand_cell_limit)
        return(searched_statistic(data, start, scaled, "membership")[, steps - m0 + 1L,
                                                                    drop = FALSE])
    if (is.null(fits))
        fits <- search_scale_fits(data, start, scaled)
    vapply(steps, function(m) {
        if (m == m0)
            return(seq_len(n) %in% start)
        d <- fit_distances(fits$x, fits$means[m - m0, ], fits$covariances[, , m - m0], scaled)
        seq_len(n) %in% order(d)[seq_len(m)]
    }, logical(n))
}

# Logical vector of the units in the subset of size m: from the monitored
# membership, else from the updating engine's moves, else recomputed from
# the fit of the step before, else from a second search from the same
# start.
subset_at <- function(search, m) {
    t <- m - search$m0 + 1L
    if (!is.null(search$membership))
        return(unname(search$membership[, t]))
    if (m == search$m0)
        return(seq_len(search$n) %in% search$start)
    if (!is.null(search$moves))
        return(unname(subsets_from_moves(search, m)[, 1L]))
    inside <- recomputed_subset(search, m)
    if (!is.null(inside))
        return(inside)
    unname(searched_statistic(search$data, search$start, search$scaled, "membership")[, t])
}

# The subset of size m holds the m units nearest to the fit of the step
# before (subset size m - 1), with that step's monitored mean and
# covariance. Distances recomputed here differ from the engine's by rounding
# only: relatively at most about kappa(S) times the unit roundoff. So where
# S is well conditioned and the m-th and (m + 1)-th recomputed distances lie
# far further apart than that, the m nearest units are the engine's subset
# whatever the rounding; otherwise (ties, near ties, ill-conditioned fits,
# data searched on another scale than the user's, statistics not monitored)
# NULL. As a guard, the m-th distance must also agree with the engine's
# (m)-th smallest of that step, its nextDistance.
recomputed_subset <- function(search, m) {
    previous <- m - 1L - search$m0 + 1L
    if (is.null(search$means) || is.null(search$covariances) || is.null(search$nextDistance) ||
        m >= search$n || previous < 1L || rescaled(search$data))
        return(NULL)
    S <- matrix(search$covariances[, , previous], search$p, search$p)
    if (!all(is.finite(S)) || rcond(S) < 1e-6)
        return(NULL)
    d <- fit_distances(search$data, search$means[previous, ], S, search$scaled)
    if (!all(is.finite(d)))
        return(NULL)
    nearest <- order(d)[c(m, m + 1L)]
    boundary <- d[nearest]
    engine <- search$nextDistance[previous]
    if (boundary[2L] - boundary[1L] <= 1e-6 * boundary[2L] ||
        abs(boundary[1L] - engine) > 1e-8 * engine)
        return(NULL)
    unname(d <= boundary[1L])
}
