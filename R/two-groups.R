# Whether the data look like two groups that a search has fitted as one.
#
# A search from a start that straddles two groups of about equal size fits
# both and signals nothing: no subset of h > n / 2 units lies in one group.
# The data then split along their first principal axis: the best split of
# the projections into two (the one-dimensional 2-means, found exactly over
# the sorted values) leaves within the two sides a small share of the
# projections' sum of squares. On one normal group that share is
# 1 - 2 / pi = 0.36 in large samples, and more under heavier tails; on two
# groups whose means lie d standard deviations apart, with shares f and
# 1 - f, it is about 1 / (1 + f (1 - f) d^2): 0.04 at d = 9.8, f = 1/2.

# The largest within share of a split read as two groups, and the least
# share of the units on its smaller side. The least within share of 1000
# normal samples with a quarter of the units or more on the smaller side
# is 0.089 (n = 20, p = 5), and above 0.14 from n = 25 on, on independent
# and on equicorrelated variables.
two_groups_within <- 0.06
two_groups_least <- 0.25

# The best split of the data x along their first principal axis: the
# within share of its sum of squares, and the units on each side (the
# smaller side first).
principal_split <- function(x) {
    n <- nrow(x)
    centred <- sweep(x, 2L, colMeans(x))
    axis <- svd(centred, nu = 0L, nv = 1L)$v[, 1L]
    y <- drop(centred %*% axis)
    o <- order(y)
    s <- y[o]
    k <- seq_len(n - 1L)
    left <- cumsum(s)[k]
    left2 <- cumsum(s^2)[k]
    total <- sum(s)
    total2 <- sum(s^2)
    # within sum of squares of the split after the k-th smallest value
    within <- (left2 - left^2 / k) + (total2 - left2 - (total - left)^2 / (n - k))
    best <- which.min(within)
    spread <- total2 - total^2 / n
    sides <- list(o[seq_len(best)], o[-seq_len(best)])
    if (length(sides[[2L]]) < length(sides[[1L]]))
        sides <- rev(sides)
    list(within = if (spread > 0) within[best] / spread else 1, smaller = sort(sides[[1L]]),
         larger = sort(sides[[2L]]))
}

# The note that the data x may hold two groups, for a search that declared
# 'declared' units: where the best principal split leaves at most
# two_groups_within of the spread within its sides, its smaller side holds
# at least two_groups_least of the units, and fewer than half of those are
# declared. NULL otherwise.
two_groups_note <- function(x, declared) {
    n <- nrow(x)
    # the split of the standardised columns; none where they overflow
    x <- scale(x)
    if (n < 4L || !all(is.finite(x)))
        return(NULL)
    split <- principal_split(x)
    small <- length(split$smaller)
    if (split$within > two_groups_within || small < two_groups_least * n ||
        length(declared) >= small / 2)
        return(NULL)
    paste0("the data may hold two groups, of about ", small, " and ", n - small,
           " units (split along their first principal axis, ",
           format(100 * split$within, digits = 2), "% of its spread within the two): a ",
           "single search fits them as one; fs_clusters() finds groups.")
}
