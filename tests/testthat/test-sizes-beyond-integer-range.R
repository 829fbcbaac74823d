# Sizes whose products leave the integer range: m (m - p) in the envelope
# from m = 46344, n T for the monitored arrays from n = 46341, (n - m0) k
# for the series of the random starts. The rule and the envelopes are read
# on synthetic series, without a search of that size.

# The exact envelope in doubles throughout: the (m + 1)-th of n F(p, m - p)
# values, on the distance scale, divided by the consistency factor.
envelope_oracle <- function(n, p, m0, level) {
    n <- as.double(n)
    p <- as.double(p)
    m <- as.double(seq.int(m0, n - 1))
    f <- qf(qbeta(level, m + 1, n - m), p, m - p)
    cf <- (n / m) * pchisq(qchisq(m / n, p), p + 2)
    sqrt(f * (m * m - 1) * p / (m * (m - p)) / cf)
}

test_that("the exact envelope at n = 50000 is defined to the last subset size", {
    n <- 50000L; p <- 5L; m0 <- 6L
    levels <- c(0.01, 0.99, 0.99999)
    expect_silent(env <- fs_envelope(n, p, m0, levels))
    expect_false(anyNA(env))
    for (j in seq_along(levels))
        expect_close(unname(env[, j]), envelope_oracle(n, p, m0, levels[j]), 1e-12)
    # Back on the F scale, the last rows (where m (m - p) > 2^31 - 1) hold
    # their levels.
    m <- as.double(46340:(n - 1))
    cf <- (n / m) * pchisq(qchisq(m / n, p), p + 2)
    f <- env[as.character(m), 3]^2 * cf * m * (m - p) / ((m^2 - 1) * p)
    expect_equal(unname(pbeta(pf(f, p, m - p), m + 1, n - m)), rep(levels[3], length(m)),
                 tolerance = 1e-9)
})

test_that("the rule signals and confirms a jump in the last ten steps, at n = 50000 too", {
    rule <- asNamespace("forwardsearch")
    p <- 5L; m0 <- 6L; alpha <- 0.01
    for (n in c(46000L, 50000L)) {
        m <- seq.int(m0, n - 1L)
        d <- envelope_oracle(n, p, m0, 0.5)
        d[m >= n - 10L] <- 50
        bands <- rule$envelope_at(n, p, m, c(0.999, 0.9999, 0.99999, 1 - alpha))
        first <- as.integer(ceiling((n + p + 1) / 2))
        signal <- m[match(TRUE, rule$signal_matrix(d, bands, m, n, 1, first)$any[, 1L])]
        expect_identical(signal, n - 10L, label = paste("signal at n =", n))
        # n* = n - 9 is the first whose last three values include d(n - 10):
        # n - 10 homogeneous units.
        ref <- list(n = n, p = p, m = m, ratio = NULL)
        expect_identical(rule$validate_signal(d, m, ref, m0, alpha, signal - 1L)$n_star, n - 9L,
                         label = paste("confirmation at n =", n))
    }
})

test_that("the random starts' chunks fit one native vector of series", {
    chunk_size <- asNamespace("forwardsearch")$chunk_size
    # (n - m0) x chunk values at most 2^31 - 1; small cases keep their chunk.
    largest <- floor(.Machine$integer.max / 49994)
    expect_equal(chunk_size(NULL, 1e6, 1L, 49994L), largest)
    expect_equal(chunk_size(5e5, 1e6, 1L, 49994L), largest)
    expect_equal(chunk_size(NULL, 100, 2L, 16L), 13)
    expect_equal(chunk_size(7L, 100, 2L, 16L), 7)
})
