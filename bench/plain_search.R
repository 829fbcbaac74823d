# A forward search as an R user would write it with base R: QR of the
# centred subset, one triangular solve for all units, order() for the next
# subset. It records the subset means and the (m+1)-th smallest distance.
plain_forward_search <- function(x, start) {
    n <- nrow(x)
    m0 <- length(start)
    means <- matrix(NA_real_, n - m0 + 1, ncol(x))
    next_distance <- numeric(n - m0)
    subset <- start
    for (m in m0:n) {
        center <- colMeans(x[subset, , drop = FALSE])
        R <- qr.R(qr(sweep(x[subset, , drop = FALSE], 2, center)))
        # Solve R'z = (x_i - center) for every unit at once.
        z <- backsolve(R, t(x) - center, transpose = TRUE)
        d <- sqrt(colSums(z^2) * (m - 1))
        ranked <- order(d)
        means[m - m0 + 1, ] <- center
        if (m < n)
            next_distance[m - m0 + 1] <- d[ranked[m + 1]]
        subset <- ranked[seq_len(min(m + 1, n))]
    }
    list(means = means, nextDistance = next_distance, final = ranked)
}
