test_that("the exact envelope is the order-statistic quantile on the distance scale", {
    n <- 50; p <- 3; m0 <- 6
    env <- fs_envelope(n, p, m0, levels = c(0.05, 0.95))
    expect_identical(dim(env), c(44L, 2L))
    expect_identical(rownames(env), as.character(m0:(n - 1)))
    # Back to the F scale: the (m + 1)-th of n F(p, m - p) values has
    # probability integral transform Beta(m + 1, n - m).
    m <- m0:(n - 1)
    cf <- (n / m) * pchisq(qchisq(m / n, p), p + 2)
    f <- env[, 2]^2 * cf * m * (m - p) / ((m^2 - 1) * p)
    expect_equal(unname(pbeta(pf(f, p, m - p), m + 1, n - m)), rep(0.95, length(m)),
                 tolerance = 1e-10)
})

test_that("bisection and exact envelopes agree within the bisection's tolerance", {
    for (case in list(c(40, 2, 3), c(120, 5, 7))) {
        n <- case[1]; p <- case[2]; m0 <- case[3]
        levels <- c(0.01, 0.5, 0.99, 0.9999)
        exact <- fs_envelope(n, p, m0, levels)
        bisection <- fs_envelope(n, p, m0, levels, method = "bisection", tolerance = 1e-9)
        m <- m0:(n - 1)
        to_prob <- function(d) {
            cf <- (n / m) * pchisq(qchisq(m / n, p), p + 2)
            pbeta(pf(d^2 * cf * m * (m - p) / ((m^2 - 1) * p), p, m - p), m + 1, n - m)
        }
        for (j in seq_along(levels))
            expect_lt(max(abs(to_prob(bisection[, j]) - levels[j])), 2e-9)
        expect_lt(max(abs(bisection / exact - 1)), 1e-4)
    }
})

test_that("theory and simulation agree within a few percent over the second half", {
    skip_unless_slow()
    worst <- 0
    for (case in list(c(100, 3), c(200, 5), c(300, 2))) {
        n <- case[1]; p <- case[2]; m0 <- p + 3
        levels <- c(0.05, 0.5, 0.95)
        sim <- fs_envelope(n, p, m0, levels, method = "simulation", nsim = 400, seed = 1,
                           cores = 2)
        theory <- fs_envelope(n, p, m0, levels)
        late <- (m0:(n - 1)) >= n / 2
        worst <- max(worst, abs(sim[late, ] / theory[late, ] - 1))
    }
    message("worst relative gap between theory and simulation for m >= n/2: ", signif(worst, 3))
    expect_lt(worst, 0.06)
})

