# The default analysis at large n: the updating engine computes afresh only
# the units near the boundary, and the rule's doubts and the ties cost
# linear time in n with small constants, with the answers of the plain
# step-by-step computations.

test_that("the updating engine computes afresh only units near the boundary", {
    set.seed(21)
    x <- matrix(rnorm(4000 * 5), 4000)
    for (start in list(sample(4000, 6), sample(4000, 1000))) {
        exact <- engine(x, start, monitor = c("membership", "nextDistance"))
        upd <- forwardsearch:::run_update_search(x, as.integer(start),
                                                 monitor = c("membership", "nextDistance"))
        expect_identical(upd$membership, exact$membership)
        expect_lt(rel_diff(upd$nextDistance, exact$nextDistance), tol_lapack)
        steps <- length(upd$nextDistance)
        # A few hundred units a step, not n = 4000, and one fresh fit.
        expect_lt(upd$counts[["touched"]] / steps, 400)
        expect_lte(upd$counts[["fresh"]], 2)
    }
})

# The plain computation: one eigen decomposition per step.
flat_steps_by_eigen <- function(search, h) {
    S <- search$covariances
    ratio <- vapply(seq_along(search$m), function(t) {
        v <- eigen(stats::cov2cor(S[, , t]), symmetric = TRUE, only.values = TRUE)$values
        v[search$p] / v[1L]
    }, 0)
    search$m[search$m >= h & !(ratio > forwardsearch:::exact_fit_tolerance)]
}

test_that("the flat steps of a search are those of an eigen decomposition at every step", {
    set.seed(22)
    # 70 units on a plane up to 1e-7 and 30 off it: the subsets of 70 units
    # or fewer are nearly flat, larger ones are not.
    plane <- matrix(rnorm(70 * 2), 70)
    x <- rbind(cbind(plane, plane %*% c(1, -2) + 1e-7 * rnorm(70)), matrix(rnorm(90), 30))
    fit <- suppressWarnings(fs_search(x, monitor = fs_monitor()))
    h <- forwardsearch:::half_sample(100L, 3L)
    expected <- flat_steps_by_eigen(fit, h)
    expect_gt(length(expected), 0L)
    expect_lt(length(expected), length(fit$m[fit$m >= h]))
    expect_identical(forwardsearch:::flat_steps(fit, h), expected)
    clean <- fs_search(matrix(rnorm(300), 100))
    expect_length(flat_steps_by_eigen(clean, h), 0L)
    expect_length(forwardsearch:::flat_steps(clean, h), 0L)
})

test_that("rows tie by their exact values as a row-by-row comparison finds", {
    set.seed(23)
    x <- matrix(sample(c(-0, 0, 1, 2^-60, 1 + 2^-52), 400 * 2, replace = TRUE), 400)
    by_row <- vapply(seq_len(nrow(x)), function(i)
        which(apply(x, 1L, function(r) all(r == x[i, ])))[1L], 0L)
    expect_identical(forwardsearch:::tie_groups(x), by_row)
    expect_identical(forwardsearch:::tie_groups(matrix(c(3, -0, 0, 3 + 1e-15), 4)),
                     c(1L, 2L, 2L, 4L))
})
