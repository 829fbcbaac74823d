# A plain-R forward search, written from the definitions and sharing no code
# with the package: the oracle for the native engine.

# Pairwise sum over the balanced tree: adjacent values are paired from the
# left at each level, an odd value at the end joining the level's last pair.
pairwise_sum_r <- function(v) {
    while (length(v) > 1L) {
        h <- length(v) %/% 2L
        sums <- v[2L * seq_len(h) - 1L] + v[2L * seq_len(h)]
        if (length(v) %% 2L == 1L)
            sums[h] <- sums[h] + v[length(v)]
        v <- sums
    }
    v
}

# The search from the 1-based units in 'start'. Means are the pairwise sums
# over the subset in its own order divided by m, as the engine forms them;
# distances use stats::mahalanobis with stats::cov; ties are broken by unit
# number, which matches the engine whenever distances are distinct.
forward_search_r <- function(x, start, scaled = FALSE) {
    n <- nrow(x)
    p <- ncol(x)
    m0 <- length(start)
    steps <- n - m0 + 1L
    res <- list(distances = matrix(NA_real_, n, steps), means = matrix(NA_real_, steps, p),
                covariances = array(NA_real_, c(p, p, steps)), determinants = numeric(steps),
                membership = matrix(0L, n, steps), maxInside = numeric(steps),
                mthDistance = numeric(steps), minOutside = numeric(steps - 1L),
                nextDistance = numeric(steps - 1L), subsets = vector("list", steps))
    subset <- start
    for (t in seq_len(steps)) {
        m <- m0 + t - 1L
        center <- apply(x[subset, , drop = FALSE], 2L, pairwise_sum_r) / m
        S <- stats::cov(x[subset, , drop = FALSE])
        d <- sqrt(stats::mahalanobis(x, center, S))
        if (scaled)
            d <- d * det(S)^(1 / (2 * p))
        res$distances[, t] <- d
        res$means[t, ] <- center
        res$covariances[, , t] <- S
        res$determinants[t] <- det(S)
        res$membership[subset, t] <- 1L
        res$maxInside[t] <- max(d[subset])
        sorted <- sort(d)
        res$mthDistance[t] <- sorted[m]
        if (m < n) {
            res$minOutside[t] <- min(d[-subset])
            res$nextDistance[t] <- sorted[m + 1L]
        }
        res$subsets[[t]] <- subset
        subset <- order(d)[seq_len(min(m + 1L, n))]
    }
    res$final <- order(res$distances[, steps])
    res
}

# Packed upper triangles of a p x p x T array of covariances, column by
# column, one row per step.
packed_covariances <- function(covs) {
    keep <- upper.tri(covs[, , 1], diag = TRUE)
    t(matrix(apply(covs, 3, function(S) S[keep]), nrow = sum(keep)))
}

# FStrelk called directly, every output and workspace at its full size and
# filled with a sentinel, so that a test sees exactly which cells a call
# wrote. 'subset0' holds 0-based indices and may be shorter than n.
raw_strelk <- function(x, subset0, m0 = length(subset0), flags = rep(1L, 9), scaled = 0L,
                       sentinel = -99, order0 = rep(-5L, nrow(x)), routine = "FStrelk",
                       package = "forwardsearch") {
    n <- nrow(x)
    p <- ncol(x)
    steps <- max(n - m0 + 1L, 1L)
    fill <- function(len) rep(sentinel, len)
    .C(routine,
       x = as.double(x), n = as.integer(n), p = as.integer(p),
       subset = as.integer(c(subset0, rep(-3L, n - length(subset0)))),
       m0 = as.integer(m0), monitor = as.integer(flags), scaled = as.integer(scaled),
       distances = fill(n * steps), means = fill(steps * p),
       covariances = fill(steps * p * (p + 1) / 2), determinants = fill(steps),
       membership = rep(7L, n * steps), maxInside = fill(steps), mthDistance = fill(steps),
       minOutside = fill(steps), nextDistance = fill(steps),
       subsetData = fill(n * p), centered = fill(n * p), center = fill(p), dist = fill(n),
       scratch = fill(n), qrWork = fill(n), order = as.integer(order0),
       NAOK = TRUE, PACKAGE = package)
}

# The first step (1-based) at which the reference's boundary between the
# (m + 1)-th and (m + 2)-th smallest distances is a near tie: from there on
# rounding may legitimately choose another next subset. A subset of p + 1
# units, all equidistant from their mean, ties this way whenever the tie
# straddles the boundary. NA when no step ties.
first_boundary_tie <- function(ref, m0, n) {
    for (t in seq_len(n - m0)) {
        m <- m0 + t - 1L
        if (m + 2L > n) break
        s <- sort(ref$distances[, t])
        if (abs(s[m + 2L] - s[m + 1L]) <= 1e-9 * max(abs(s[m + 2L]), 1e-300)) return(t)
    }
    NA_integer_
}

# Compares a native search with the reference on the steps that do not
# depend on how ties were broken: every step up to and including the first
# boundary tie, and the last step, on all n units.
expect_matches_reference <- function(fit, ref, x, label) {
    n <- fit$n
    steps <- length(fit$m)
    tie <- first_boundary_tie(ref, fit$m0, n)
    upto <- if (is.na(tie)) steps else tie
    keep <- sort(unique(c(seq_len(upto), steps)))
    boundary <- keep[keep < steps]
    near <- function(a, b, what) expect_close(a, b, label = paste(label, what))
    if (!is.null(fit$membership))
        testthat::expect_identical(unname(fit$membership[, seq_len(upto)]), ref$membership[, seq_len(upto)],
                         label = paste(label, "membership"))
    if (!is.null(fit$distances)) near(fit$distances[, keep], ref$distances[, keep], "distances")
    if (!is.null(fit$means)) near(fit$means[keep, ], ref$means[keep, ], "means")
    if (!is.null(fit$covariances))
        near(fit$covariances[keep, ], packed_covariances(ref$covariances)[keep, ], "covariances")
    for (stat in c("determinants", "maxInside", "mthDistance"))
        if (!is.null(fit[[stat]])) near(fit[[stat]][keep], ref[[stat]][keep], stat)
    for (stat in c("minOutside", "nextDistance"))
        if (!is.null(fit[[stat]])) near(fit[[stat]][boundary], ref[[stat]][boundary], stat)
    near(fit$dist, sort(ref$distances[, steps]), "last distances")
    testthat::expect_equal(fit$center, colMeans(x), tolerance = tol_summation)
}

# One element of v at random.
pick <- function(v) v[sample.int(length(v), 1L)]
