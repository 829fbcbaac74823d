# The default analysis at large n: the updating engine computes afresh only
# the units near the boundary, and the rule's doubts and the ties cost
# linear time in n with small constants, with the answers of the plain
# step-by-step computations.

test_that("the updating engine computes afresh only units near the boundary", {
    set.seed(21)
    x <- matrix(rnorm(2500 * 5), 2500)
    for (start in list(sample(2500, 6), sample(2500, 600))) {
        exact <- engine(x, start, monitor = c("membership", "nextDistance"))
        upd <- forwardsearch:::run_update_search(x, as.integer(start),
                                                 monitor = c("membership", "nextDistance"))
        expect_identical(upd$membership, exact$membership)
        expect_lt(rel_diff(upd$nextDistance, exact$nextDistance), tol_lapack)
        steps <- length(upd$nextDistance)
        # A few hundred units a step, not n = 2500, and one fresh fit.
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

test_that("the updating engine's moves rebuild the exact engine's subset at every step", {
    set.seed(24)
    # A shifted cluster makes units leave the subset; integer data make
    # exact steps, whose moves are found by comparing subsets.
    shifted <- rbind(matrix(rnorm(500 * 3), 500), matrix(rnorm(80 * 3, mean = 3), 80))
    integers <- matrix(as.double(sample(0:3, 400 * 3, replace = TRUE)), 400)
    for (x in list(shifted, integers)) {
        start <- sample(nrow(x), 10)
        exact <- unname(engine(x, start, monitor = "membership")$membership == 1L)
        upd <- forwardsearch:::run_update_search(x, as.integer(start), monitor = "nextDistance")
        search <- list(n = nrow(x), start = start, moves = upd$moves, data = x)
        m <- seq.int(10L, nrow(x))
        expect_identical(unname(forwardsearch:::subsets_from_moves(search, m)), exact)
        expect_true(any(!upd$moves$entered))
        # Any order of the sizes asked for.
        expect_identical(unname(forwardsearch:::subsets_from_moves(search, c(300L, 12L, 300L))),
                         exact[, c(291L, 3L, 291L)])
    }
})

test_that("a search's subsets come as a long table at chosen steps", {
    set.seed(25)
    x <- matrix(rnorm(300 * 2), 300)
    upd <- fs_search(x, engine = "update", monitor = c("minOutside", "nextDistance"))
    exact <- fs_search(x, engine = "exact", monitor = fs_monitor())
    expect_null(upd$membership)
    for (fit in list(upd, exact)) {
        long <- as.data.frame(fit, what = "subsets", m = c(160, 250))
        expect_identical(names(long), c("m", "unit", "name"))
        expect_identical(long$unit[long$m == 250], unname(which(exact$membership[, "250"])))
        expect_identical(nrow(long), 410L)
    }
    # By default every step up to n = 5000.
    expect_identical(nrow(as.data.frame(upd, what = "subsets")), sum(exact$membership))
    expect_error(as.data.frame(upd, what = "subsets", m = 2), "'m' must hold subset sizes")
    expect_identical(forwardsearch:::default_subset_steps(20000L, 2000:20000, 5432L),
                     c(2000L, seq(2100L, 5400L, 100L), 5427:5437, seq(5500L, 20000L, 100L)))
})

test_that("print says at how many steps the updating engine chose by its own distances", {
    promise <- forwardsearch:::engine_promise
    expect_match(promise("update"), "identical to the exact engine's at every step, distances")
    expect_match(promise("update", 3),
                 "every step but 3 steps whose boundary lay within the exact engine's own rounding")
})

test_that("print says where the subsets of an updating search are kept", {
    set.seed(26)
    x <- matrix(rnorm(2500 * 2), 2500)
    fit <- suppressMessages(fs_search(x))
    expect_identical(fit$engine, "update")
    expect_match(paste(capture.output(print(fit)), collapse = " "),
                 "the subsets are kept as the units that enter and leave")
})
