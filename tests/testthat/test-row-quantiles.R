test_that("row quantiles are those of quantile(type = 8) on each row's values, bit for bit", {
    # rows with ties, NAs anywhere, a single value or none, and the extreme
    # probabilities, where the interpolation weights are 0 or 1
    set.seed(3)
    probs <- c(0, 0.01, 0.5, 0.98, 0.99, 0.99999, 1)
    for (trial in 1:60) {
        rows <- sample(1:20, 1)
        S <- matrix(round(rnorm(rows * sample(1:50, 1)), sample(c(1, 15), 1)), rows)
        S[runif(length(S)) < runif(1, 0, 0.6)] <- NA
        expected <- t(vapply(seq_len(rows), function(i) {
            v <- S[i, !is.na(S[i, ])]
            if (length(v) < 2L) rep(NA_real_, length(probs))
            else stats::quantile(v, probs, names = FALSE, type = 8)
        }, numeric(length(probs))))
        expect_identical(forwardsearch:::row_quantiles(S, probs),
                         matrix(expected, rows), label = paste("trial", trial))
        # the rows of a subset of the columns, from the sort of all of them
        keep <- runif(ncol(S)) < 0.7
        expect_identical(forwardsearch:::keep_columns(forwardsearch:::sort_rows(S), keep),
                         forwardsearch:::sort_rows(S[, keep, drop = FALSE]),
                         label = paste("trial", trial, "columns kept"))
    }
})
