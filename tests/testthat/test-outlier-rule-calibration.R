# The factor of the simulated signal bands is calibrated out of fold: each
# simulated search is read against bands fitted on the other searches only.
# The oracle below reads one series step by step, as the rule is described,
# against bands given to it.

# Whether the rule declares outliers in the series d (steps m = ref$m) read
# against the signal bands of ref times k and the superimposed envelopes.
declares <- function(d, ref, k, alpha) {
    n <- ref$n
    p <- ref$p
    m <- ref$m
    b <- function(level, i) k * ref$bands[i, match(level, c(0.999, 0.9999, 0.99999)) + 2L]
    over <- function(i, level) i <= length(m) && m[i] >= ref$first && !is.na(d[i]) &&
        d[i] > (if (level == "bonferroni") k * ref$bands[i, 6L] else b(level, i))
    signal <- NA
    for (i in seq_along(m)) {
        final <- m[i] >= n - 13 * sqrt(n / 200)
        if (over(i, 0.99999) ||
            (!final && over(i, 0.9999) && over(i + 1L, 0.9999) && over(i + 2L, 0.9999)) ||
            (final && ((over(i, 0.999) && over(i + 1L, 0.999)) || over(i, 0.9999))) ||
            (m[i] == n - 2 && over(i, 0.999)) || (m[i] == n - 1 && over(i, "bonferroni"))) {
            signal <- m[i]
            break
        }
    }
    if (is.na(signal))
        return(FALSE)
    # Superimposition: the closed-form envelope for n*, times the ratio of
    # the simulated to the closed-form band for n at the same distance from
    # the end; from h = ceiling((n + p + 1) / 2) on the last three steps at
    # 1 - alpha, below h the last step alone at 1 - alpha / 100.
    h <- ceiling((n + p + 1) / 2)
    for (n_star in seq.int(max(signal - 1L, m[1L] + 2L), n)) {
        last <- if (n_star >= h) seq.int(max(m[1L], n_star - 3L), n_star - 1L) else n_star - 1L
        level <- if (n_star >= h) 1 - alpha else 1 - alpha / 100
        env <- unclass(fs_envelope(n_star, p, m[1L], level))[as.character(last), 1L]
        env <- env * ref$ratio[match(last + n - n_star, m)]
        if (any(d[match(last, m)] > env, na.rm = TRUE))
            return(TRUE)
    }
    FALSE
}

# The supremum of the k at which the oracle declares the series, by bisection.
declaring_limit <- function(d, ref, alpha) {
    if (!declares(d, ref, 1e-9, alpha))
        return(0)
    lo <- 1e-9
    hi <- 10
    for (i in 1:40) {
        mid <- (lo + hi) / 2
        if (declares(d, ref, mid, alpha)) lo <- mid else hi <- mid
    }
    (lo + hi) / 2
}

n <- 16L
p <- 2L
alpha <- 0.05
series <- simulated_series(n, p, NULL, simulation_seeds(200L, 11L), "random")
m0 <- p + 1L

test_that("the statistic of each series is where the rule stops declaring it", {
    ref <- simulated_reference(series[, 1:150], n, p, m0, alpha)
    held <- series[, 151:200]
    stat <- rule_statistic(held, ref, alpha)
    limit <- apply(held, 2L, declaring_limit, ref = ref, alpha = alpha)
    expect_equal(stat, limit, tolerance = 1e-7)
    # Both sides of it, for the series declared at some k.
    for (i in which(stat > 0)) {
        expect_true(declares(held[, i], ref, stat[i] * (1 - 1e-6), alpha))
        expect_false(declares(held[, i], ref, stat[i] * (1 + 1e-6), alpha))
    }
    expect_gt(sum(stat > 0), 5)
})

test_that("the factor comes from series read against bands of the other folds", {
    fold <- rep_len(1:10, ncol(series))
    limit <- numeric(ncol(series))
    for (j in 1:10) {
        ref <- simulated_reference(series[, fold != j], n, p, m0, alpha)
        limit[fold == j] <- apply(series[, fold == j], 2L, declaring_limit, ref = ref,
                                  alpha = alpha)
    }
    # The smallest k at which at most a share alpha of the series is declared.
    candidates <- sort(unique(c(0.5, limit[limit >= 0.5 & limit <= 4])))
    share <- vapply(candidates, function(k) mean(limit > k), 0)
    expected <- candidates[which(share <= alpha)[1L]]
    k <- calibrated_factor(series, n, p, m0, alpha)
    expect_equal(k, expected, tolerance = 1e-7)
    # Read in sample, against bands fitted on all of them, the series meet
    # their own exceedances: fewer are declared at the same k.
    all <- simulated_reference(series, n, p, m0, alpha)
    expect_lt(mean(rule_statistic(series, all, alpha) > k), mean(limit > k) + 1e-12)
})

test_that("the default number of simulated searches holds the size's error within alpha / 4", {
    # The smallest multiple of 100, and at least 1000, at which the standard
    # error of a share alpha among nsim searches is at most alpha / 4.
    se <- function(alpha, nsim) sqrt(alpha * (1 - alpha) / nsim)
    for (alpha in c(0.3, 0.05, 0.01, 0.004, 0.002, 0.001, 0.00037)) {
        nsim <- rule_sims(alpha)
        label <- paste("alpha =", alpha)
        expect_type(nsim, "integer")
        expect_true(nsim %% 100 == 0 && nsim >= 1000, label = label)
        expect_lte(se(alpha, nsim), alpha / 4 * (1 + 1e-12), label = label)
        expect_true(nsim == 1000 || se(alpha, nsim - 100) > alpha / 4, label = label)
    }
    expect_identical(rule_sims(0.01), 1600L)
    expect_identical(rule_sims(0.001), 16000L)
    expect_error(rule_sims(1e-12), "more than 2\\^31 - 1; pass 'nsim'")
    # fs_search reads the rule at 1%, fs_outliers at its alpha, unless nsim is given.
    set.seed(41)
    fit <- fs_search(matrix(rnorm(40), 20, 2), start = "random", seed = 2)
    expect_identical(fit$outliers$trace$nsim, 1600L)
    expect_identical(fs_outliers(fit, alpha = 0.004)$trace$nsim, rule_sims(0.004))
    expect_identical(fs_outliers(fit, alpha = 0.05, nsim = 300)$trace$nsim, 300L)
})

test_that("a level the simulation cannot resolve is read against the closed form", {
    set.seed(11)
    x <- matrix(rnorm(300), 100, 3)
    x[1:5, ] <- x[1:5, ] + 6
    fit <- fs_search(x)
    exact <- fs_outliers(fit, alpha = 1e-4, envelope = "exact")
    expect_identical(exact$units, 1:5)
    # 1600 searches place no factor at 1e-4 and below: the closed-form rule,
    # with the reason in the trace; a smaller alpha never halves the bands.
    for (alpha in c(1e-4, 1e-6, 1e-8, 1e-300)) {
        rule <- fs_outliers(fit, alpha = alpha, nsim = 1600)
        same <- fs_outliers(fit, alpha = alpha, envelope = "exact")
        expect_identical(rule$trace$method, "exact")
        expect_match(rule$trace$detail, "cannot resolve alpha")
        expect_identical(rule[c("units", "signal")], same[c("units", "signal")])
        if (alpha >= 1e-8)
            expect_identical(rule$units, 1:5, label = paste("alpha =", alpha))
    }
    # Without nsim, "auto" simulates from alpha = 0.001 on only; asked for
    # explicitly, the simulation that cannot resolve alpha warns.
    expect_identical(fs_outliers(fit, alpha = 1e-4)$trace$method, "exact")
    expect_warning(r <- fs_outliers(fit, alpha = 1e-3, envelope = "simulation", nsim = 1600),
                   "1600 simulated searches cannot resolve alpha = 0.001")
    expect_identical(r$trace$method, "exact")
})

test_that("the factor of a smaller alpha is at least the factor of a larger one", {
    old <- options(forwardsearch.cache = FALSE)
    on.exit(options(old))
    many <- simulated_series(n, p, NULL, simulation_seeds(1000L, 5L), "random")
    entry <- list2env(list(key = "ladder-test", series = many, k = list()))
    own <- vapply(c(0.01, 0.005), function(a) calibrated_factor(many, n, p, m0, a), 0)
    k <- vapply(c(0.01, 0.005), function(a) monotone_factor(entry, n, p, m0, a), 0)
    expect_identical(k, c(own[1L], max(own)))
    expect_identical(factor_from_statistic(numeric(200), 0.05), NA_real_)
})
