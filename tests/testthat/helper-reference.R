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

# Relative difference, elementwise against the scale of the reference.
rel_diff <- function(a, b) {
    if (length(b) == 0L) return(0)
    max(abs(a - b) / pmax(abs(b), 1e-300))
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
