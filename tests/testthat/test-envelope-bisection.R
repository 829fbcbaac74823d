# Oracles: the closed forms pbeta(pf(x, p, m - p - 1), m, n - m + 1) and
# qf(qbeta(L, m, n - m + 1), p, m - p - 1), and the plain-R bisection of
# helper-envelope.R, which sees the same G values as the native search.
# Tolerances: bit equality for the search's control flow; 1e-12 absolute
# between FScdfk's binomial sum and pbeta.

cdfk_cases <- list(c(n = 10, p = 2, m = 4), c(n = 30, p = 3, m = 5), c(n = 30, p = 3, m = 29),
                   c(n = 200, p = 5, m = 50), c(n = 1000, p = 5, m = 7),
                   c(n = 1000, p = 5, m = 990))

test_that("FScdfk with binomial coefficients is the beta form of the order-statistic cdf", {
    for (case in cdfk_cases) {
        n <- case[["n"]]; p <- case[["p"]]; m <- case[["m"]]
        x <- order_quantile_exact(c(1e-6, 0.001, 0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.999), n, p, m)
        x <- c(x, x * 0.7, x * 1.3)
        got <- call_cdfk(x, n, p, m)$value
        expect_lt(max(abs(got - order_cdf_exact(x, n, p, m))), 1e-12, label = toString(case))
    }
})

test_that("FScdfk is a probability that does not decrease as x grows", {
    for (case in cdfk_cases) {
        n <- case[["n"]]; p <- case[["p"]]; m <- case[["m"]]
        x <- seq(0, 3 * order_quantile_exact(0.9999, n, p, m), length.out = 2000)
        g <- call_cdfk(x, n, p, m)$value
        expect_true(all(g >= 0 & g <= 1 + 1e-12), label = toString(case))
        expect_gte(min(diff(g)), -1e-12, label = toString(case))
    }
})

test_that("FScdfk forms (F^k c[k]) (1 - F)^(n-k) for k = m to n and sums them pairwise", {
    set.seed(21)
    for (case in list(c(n = 37, p = 3, m = 9), c(n = 200, p = 5, m = 150), c(n = 8, p = 1, m = 3))) {
        n <- case[["n"]]; p <- case[["p"]]; m <- case[["m"]]
        coefficients <- choose(n, 0:n) * runif(n + 1, 0.5, 2)
        x <- order_quantile_exact(0.4, n, p, m)
        out <- call_cdfk(x, n, p, m, coefficients)
        k <- seq.int(m, n) + 1L
        expect_true(all(out$terms[-k] == -7.5), label = toString(case))
        expect_identical(out$terms[k], cdfk_terms_r(x, n, p, m, coefficients), label = toString(case))
        expect_identical(out$value, pairwise_sum_r(out$terms[k]), label = toString(case))
    }
})

test_that("FScdfk is 0 for x <= 0, the last coefficient where F is 1, one summand for m = n", {
    n <- 12; p <- 2
    coefficients <- seq(0.5, by = 0.25, length.out = n + 1) # c[n] = 3.5
    zero <- call_cdfk(c(-Inf, -2, -1e-300, 0), n, p, 5, coefficients)$value
    expect_identical(zero, c(0, 0, 0, 0))
    expect_identical(call_cdfk(c(Inf, 1e300), n, p, 5, coefficients)$value, c(3.5, 3.5))
    expect_identical(call_cdfk(Inf, n, p, 5)$value, 1)

    single <- call_cdfk(2.5, n, p, n, coefficients)
    expect_equal(single$value, 3.5 * pf(2.5, p, n - p - 1)^n, tolerance = 1e-14)
    expect_true(all(single$scratch == -7.5))
    expect_true(is.nan(call_cdfk(NaN, n, p, 5)$value))
})

envelope_cases <- list(
    list(n = 30, p = 2, m0 = 4, levels = c(0.01, 0.5, 0.99), tolerance = 1e-8),
    list(n = 100, p = 2, m0 = 4, levels = c(0.001, 0.01, 0.6), tolerance = 1e-8),
    list(n = 200, p = 5, m0 = 7, levels = c(0.025, 0.975), tolerance = 1e-4),
    list(n = 50, p = 3, m0 = 5, levels = c(0.1, 0.9), tolerance = 0),
    list(n = 40, p = 1, m0 = 3, levels = c(0.05, 0.5), tolerance = -1),
    list(n = 40, p = 1, m0 = 3, levels = c(0.05, 0.5), tolerance = 1e-300),
    list(n = 25, p = 2, m0 = 4, levels = c(0.05, 0.5), tolerance = NaN))

test_that("the envelope is the bracketing and bisection step for step, bit for bit", {
    for (case in envelope_cases) {
        native <- matrix(with(case, bounded_envelope(n, p, m0, levels, tolerance)),
                         ncol = length(case$levels))
        m <- seq.int(case$m0, case$n - 1L)
        for (j in seq_along(case$levels)) {
            ref <- vapply(m, function(mm) with(case, envelope_quantile_r(n, p, mm, levels[j], tolerance))$value, 0)
            expect_identical(native[, j], ref, label = paste(toString(case), "level", j))
        }
    }
})

test_that("the final bracket holds the exact quantile and spans at most the tolerance", {
    for (case in envelope_cases[1:3]) {
        for (level in case$levels) {
            for (m in unique(c(case$m0, case$m0 + 1L, (case$m0 + case$n) %/% 2L, case$n - 1L))) {
                b <- with(case, envelope_quantile_r(n, p, m, level, tolerance))
                label <- paste(toString(case[1:3]), "m", m, "level", level)
                expect_lte(b$phi - b$plo, case$tolerance, label = label)
                expect_lte(order_cdf_exact(b$lo, case$n, case$p, m), level + 1e-12, label = label)
                expect_gte(order_cdf_exact(b$hi, case$n, case$p, m), level - 1e-12, label = label)
            }
        }
    }
})

test_that("every envelope value has its level within the tolerance, the quantile within its bracket", {
    levels <- c(0.001, 0.01, 0.05, 0.5, 0.95, 0.99, 0.999)
    grid <- list(list(n = 30, p = 2, m0 = 4, levels = levels, tolerance = 1e-8),
                 list(n = 120, p = 3, m0 = 5, levels = levels, tolerance = 1e-8),
                 list(n = 120, p = 3, m0 = 5, levels = levels, tolerance = 1e-4),
                 list(n = 1000, p = 5, m0 = 7, levels = c(0.01, 0.5, 0.99), tolerance = 1e-8),
                 list(n = 1029, p = 10, m0 = 900, levels = levels, tolerance = 1e-8))
    for (case in grid) {
        v <- with(case, bounded_bisection(n, p, m0, levels, tolerance))
        m <- as.integer(rownames(v))
        exact <- outer(m, case$levels, function(m, L) order_quantile_exact(L, case$n, case$p, m))
        G <- function(x) order_cdf_exact(x, case$n, case$p, m)
        label <- toString(case[-4])
        expect_lte(max(abs(G(v) - rep(case$levels, each = length(m)))), case$tolerance + 1e-12,
                   label = label)
        # The final bracket [lo, hi] has v as its midpoint and holds the exact
        # quantile, so it contains v -/+ |exact - v|, and G grows by at most
        # the tolerance across it.
        w <- abs(exact - v)
        expect_lte(max(G(v + w) - G(v - w)), case$tolerance + 2e-12, label = label)
    }
})

test_that("row m and level j lie at (m - m0) + j (n - m0): n = 10, m0 = 4, two levels", {
    levels <- c(0.1, 0.95)
    raw <- raw_envelope(10, 2, 4, levels)
    expect_length(raw, 12)
    expect_false(any(raw == -99))
    expect_identical(raw[3 + 1 * 6 + 1], envelope_quantile_r(10, 2, 7, 0.95, 1e-8)$value)
    v <- bisection_quantiles(10, 2, 4, levels)
    expect_identical(dim(v), c(6L, 2L))
    expect_identical(rownames(v), as.character(4:9))
    expect_identical(v["7", 2], raw[10])
})

test_that("m0 >= n and nLevels <= 0 write nothing", {
    cases <- list(list(m0 = 10, nLevels = 2), list(m0 = 12, nLevels = 2),
                  list(m0 = 4, nLevels = 0), list(m0 = 4, nLevels = -1))
    for (case in cases) {
        out <- raw_envelope(10, 2, case$m0, c(0.1, 0.9), nLevels = case$nLevels, size = 12)
        expect_identical(out, rep(-99, 12), label = toString(case))
    }
    expect_identical(dim(bisection_quantiles(10, 2, 10, c(0.1, 0.9))), c(0L, 2L))
    expect_identical(dim(bisection_quantiles(10, 2, 4, numeric(0))), c(6L, 0L))
})

test_that("levels 0 and 1 give -Inf and +Inf, NaN and levels outside [0, 1] give NaN", {
    v <- bisection_quantiles(20, 2, 4, c(0, 1, NaN, NA, -0.5, 1.5, 0.5))
    expect_identical(unname(v[, 1]), rep(-Inf, 16))
    expect_identical(unname(v[, 2]), rep(Inf, 16))
    expect_true(all(is.nan(v[, c(3, 5, 6)])))
    expect_true(all(is.na(v[, 4])))
    expect_true(all(is.finite(v[, 7])))
})

test_that("a start at or below 0 is bracketed from [0, 1] and gives the true quantile", {
    # n = 100, p = 2, m = 4, L = 0.01: the normal term outweighs q
    expect_lte(envelope_quantile_r(100, 2, 4, 0.01, 1e-8)$x0, 0)
    v <- bounded_envelope(100, 2, 4, c(0.001, 0.01), 1e-8)
    expect_true(all(v > 0))
    m <- c(4:99, 4:99)
    L <- rep(c(0.001, 0.01), each = 96)
    expect_lte(max(abs(order_cdf_exact(v, 100, 2, m) - L)), 1e-8 + 1e-12)
})

test_that("a tolerance of 0, below 0 or below G's resolution bisects to adjacent doubles", {
    levels <- c(0.05, 0.5, 0.95)
    m <- rep(5:59, 3)
    for (tolerance in c(0, -1, 1e-300)) {
        v <- bounded_envelope(60, 3, 5, levels, tolerance)
        expect_lte(max(abs(order_cdf_exact(v, 60, 3, m) - rep(levels, each = 55))), 1e-12,
                   label = tolerance)
    }
})

test_that("levels 0 and 1 end with -Inf and +Inf even with a negative tolerance", {
    v <- bounded_envelope(20, 2, 4, c(0, 1), -1)
    expect_identical(v, rep(c(-Inf, Inf), each = 16))
})

test_that("rows with m <= p + 1 are NaN and the other rows are unchanged", {
    levels <- c(0.2, 0.8)
    low <- matrix(raw_envelope(12, 3, 1, levels), ncol = 2)
    expect_true(all(is.nan(low[1:4, ])))
    expect_identical(low[-(1:4), ], matrix(raw_envelope(12, 3, 5, levels), ncol = 2))
})

test_that("n with overflowing binomial coefficients still gives the true quantiles", {
    # choose(1100, k) is Inf for k = 388 .. 712; rows m >= 713 never meet one
    raw <- matrix(bounded_envelope(1100, 2, 5, c(0.1, 0.9), 1e-8), ncol = 2)
    expect_false(any(raw == -99))
    defined <- seq.int(713, 1099)
    expect_identical(raw[defined - 4L, ], matrix(raw_envelope(1100, 2, 713, c(0.1, 0.9)), ncol = 2))

    v <- bisection_quantiles(1100, 2, 5, c(0.1, 0.9))
    expect_identical(unname(v), raw)
    m <- 5:1099
    G <- order_cdf_exact(v, 1100, 2, m)
    expect_lte(max(abs(G - rep(c(0.1, 0.9), each = length(m)))), 1e-8 + 1e-12)
    exact <- qf(qbeta(rep(c(0.1, 0.9), each = length(m)), m, 1100 - m + 1), 2, m - 3)
    expect_lt(max(abs(v / exact - 1)), 1e-4)
})

