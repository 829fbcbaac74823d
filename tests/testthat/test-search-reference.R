# Shapes of generic random data: n, p, m0, scaled. Starts of p + 1 units are
# left out here: all p + 1 units of such a subset are equally distant from its
# mean, so rounding alone decides the order among them.
search_cases <- data.frame(n = c(30, 25, 40, 12, 60), p = c(3, 1, 5, 2, 4),
                           m0 = c(5, 3, 9, 12, 6), scaled = c(FALSE, FALSE, TRUE, FALSE, TRUE))

test_that("the search follows the reference's subsets, with means bit for bit", {
    for (r in seq_len(nrow(search_cases))) {
        cs <- search_cases[r, ]
        set.seed(100 + r)
        x <- matrix(rnorm(cs$n * cs$p), cs$n, cs$p)
        start <- sample(cs$n, cs$m0)
        fit <- engine(x, start, scaled = cs$scaled)
        ref <- forward_search_r(x, start, scaled = cs$scaled)
        label <- paste("case", r)
        expect_identical(unname(fit$membership), ref$membership, label = label)
        expect_identical(unname(fit$means), ref$means, label = label)
        expect_close(fit$distances, ref$distances)
        expect_close(fit$covariances, packed_covariances(ref$covariances))
        expect_close(fit$determinants, ref$determinants)
        for (stat in c("maxInside", "mthDistance", "minOutside", "nextDistance"))
            expect_close(fit[[stat]], ref[[stat]], label = paste(label, stat))
        expect_identical(fit$sorted, ref$final, label = label)
        expect_equal(fit$dist, sort(ref$distances[, ncol(ref$distances)]), tolerance = tol_lapack)
        expect_equal(fit$center, colMeans(x), tolerance = tol_summation)
    }
})

test_that("the boundary statistics follow their definitions at every step", {
    set.seed(7)
    n <- 50
    x <- matrix(rnorm(n * 3), n, 3)
    fit <- engine(x, 1:4)
    steps <- length(fit$m)
    for (t in seq_len(steps)) {
        d <- fit$distances[, t]
        inside <- fit$membership[, t] == 1L
        m <- fit$m[t]
        expect_identical(sum(inside), m)
        expect_identical(fit$maxInside[t], max(d[inside]))
        expect_identical(fit$mthDistance[t], sort(d)[m])
        if (t < steps) {
            expect_identical(fit$minOutside[t], min(d[!inside]))
            expect_identical(fit$nextDistance[t], sort(d)[m + 1])
        }
    }
    # Once the subset is the m closest units, inside and outside meet.
    late <- seq_len(steps - 1L)[-(1:5)]
    expect_true(all(fit$maxInside[late] >= fit$mthDistance[late]))
    expect_true(all(fit$minOutside[late] <= fit$nextDistance[late]))
})

test_that("scaled distances are the unscaled ones times det(S)^(1/(2p)), same determinants", {
    set.seed(8)
    x <- matrix(rnorm(40 * 3), 40, 3) %*% matrix(c(2, 0.5, 0, 0, 1, 0.3, 0, 0, 3), 3)
    plain <- engine(x, 1:5)
    scaled <- engine(x, 1:5, scaled = TRUE)
    expect_identical(plain$determinants, scaled$determinants)
    expect_identical(plain$membership, scaled$membership)
    factor <- rep(plain$determinants^(1 / 6), each = 40)
    expect_close(scaled$distances, plain$distances * factor)
})

test_that("a single variable gives the subset variance as covariance and determinant", {
    set.seed(9)
    x <- matrix(rexp(20), ncol = 1)
    fit <- engine(x, c(3, 9))
    ref <- forward_search_r(x, c(3, 9))
    expect_equal(ncol(fit$covariances), 1L)
    expect_close(fit$covariances[, 1], ref$covariances[1, 1, ])
    expect_close(fit$determinants, ref$covariances[1, 1, ])
})

test_that("each output is written only when its flag is set", {
    set.seed(10)
    x <- matrix(rnorm(15 * 2), 15, 2)
    outputs <- c("distances", "means", "covariances", "determinants", "membership",
                 "maxInside", "mthDistance", "minOutside", "nextDistance")
    untouched <- function(out, name) all(out[[name]] == if (name == "membership") 7L else -99)
    none <- raw_strelk(x, 0:3, flags = rep(0L, 9))
    for (name in outputs)
        expect_true(untouched(none, name), label = name)
    for (k in seq_along(outputs)) {
        out <- raw_strelk(x, 0:3, flags = replace(rep(0L, 9), k, 1L))
        expect_false(untouched(out, outputs[k]), label = outputs[k])
        for (other in outputs[-k])
            expect_true(untouched(out, other), label = paste(outputs[k], "touches", other))
    }
    # Any nonzero value is true.
    expect_identical(raw_strelk(x, 0:3, flags = rep(-2L, 9))$means, raw_strelk(x, 0:3)$means)
})

test_that("membership receives only ones, and the last step no boundary values", {
    set.seed(11)
    n <- 12
    x <- matrix(rnorm(n * 2), n, 2)
    out <- raw_strelk(x, c(4, 0, 7))
    steps <- n - 3 + 1
    membership <- matrix(out$membership, n, steps)
    expect_true(all(membership %in% c(1L, 7L)))
    expect_identical(as.integer(colSums(membership == 1L)), 3:n)
    expect_identical(out$minOutside[steps], -99)
    expect_identical(out$nextDistance[steps], -99)
    expect_false(any(out$minOutside[-steps] == -99))
})

test_that("m0 > n returns at once and m0 = n takes a single step", {
    set.seed(12)
    x <- matrix(rnorm(6 * 2), 6, 2)
    out <- raw_strelk(x, 0:5, m0 = 7L)
    expect_true(all(c(out$distances, out$means, out$covariances, out$maxInside, out$dist,
                      out$center, out$subsetData, out$centered, out$scratch) == -99))
    expect_identical(out$order, rep(-5L, 6))
    expect_identical(out$subset, 0:5)

    start <- c(5L, 2L, 0L, 1L, 4L, 3L)
    out <- raw_strelk(x, start, m0 = 6L)
    expect_identical(out$subset, start)
    d <- sqrt(mahalanobis(x, colMeans(x), cov(x)))
    expect_identical(out$order, order(d) - 1L)
    expect_identical(out$membership, rep(1L, 6))
    expect_identical(c(out$minOutside, out$nextDistance), c(-99, -99))
    expect_equal(out$distances, d, tolerance = tol_lapack)
})

test_that("subset and order end by the parity of n - m0", {
    set.seed(13)
    for (n in c(10, 11)) {
        x <- matrix(rnorm(n * 2), n, 2)
        ref <- forward_search_r(x, 1:4)
        out <- raw_strelk(x, 0:3, flags = rep(0L, 9))
        steps <- n - 4 + 1
        last_subset <- ref$subsets[[steps]] - 1L
        final <- ref$final - 1L
        if ((n - 4) %% 2 == 0) {
            expect_identical(out$order, final)
            expect_identical(out$subset, last_subset)
        } else {
            expect_identical(out$subset, final)
            expect_identical(out$order, last_subset)
        }
    }
})

test_that("random searches within the preconditions follow the reference", {
    set.seed(6100)
    cases <- if (slow) 150 else 30
    for (r in seq_len(cases)) {
        p <- pick(1:5)
        n <- pick((p + 2):(p + 40))
        m0 <- pick((p + 1):min(n, p + 1 + pick(0:8)))
        scaled <- runif(1) < 0.5
        monitor <- monitor_names[runif(9) < 0.6]
        x <- matrix(rnorm(n * p), n, p) %*% matrix(runif(p * p, -1, 1) + diag(2, p), p)
        x <- x * 10^runif(1, -3, 3)
        start <- sample(n, m0)
        fit <- engine(x, start, monitor = monitor, scaled = scaled)
        label <- sprintf("case %d (n=%d p=%d m0=%d scaled=%s monitor=%s)", r, n, p, m0, scaled,
                         paste(monitor, collapse = ","))
        expect_matches_reference(fit, forward_search_r(x, start, scaled = scaled), x, label)
    }
})
