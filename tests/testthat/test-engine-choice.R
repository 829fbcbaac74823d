# The engine asked of the random starts and the simulated envelopes: the one
# that runs, recorded in the result and said by print.

# How many searches the updating engine runs in 'code'.
count_update_searches <- function(code) {
    calls <- 0
    ns <- asNamespace("forwardsearch")
    suppressMessages(trace("run_update_search", where = ns, print = FALSE,
                           tracer = function() calls <<- calls + 1))
    on.exit(suppressMessages(untrace("run_update_search", where = ns)))
    force(code)
    calls
}

test_that("random starts run the engine asked for and record it", {
    set.seed(71)
    x <- rbind(matrix(rnorm(60 * 3), 60, 3), matrix(rnorm(40 * 3, mean = 5), 40, 3))
    exact <- fs_random_starts(x, k = 10, seed = 2)
    expect_identical(exact$engine, "exact")
    expect_identical(fs_random_starts(x, k = 10, seed = 2, engine = "exact")[-1L], exact[-1L])
    for (keep in list("peak", "none")) {
        n_update <- count_update_searches(
            upd <- fs_random_starts(x, k = 10, seed = 2, engine = "update", keep = keep))
        expect_identical(n_update, 10)
        expect_identical(upd$engine, "update")
        expect_lt(rel_diff(upd$nextDistance, exact$nextDistance), tol_lapack)
    }
    expect_identical(upd$starts, exact$starts)
    upd <- fs_random_starts(x, k = 10, seed = 2, engine = "update")
    expect_identical(upd$subsets, exact$subsets)
    expect_identical(upd$groups[, c("group", "m", "size", "starts")],
                     exact$groups[, c("group", "m", "size", "starts")])
    expect_output(print(exact), "Engine: exact engine \\(results fixed to the bit\\)")
    expect_output(print(upd), "Engine: updating engine \\(subsets identical to the")
    expect_error(fs_random_starts(x, k = 2, engine = "fast"), "'engine'")
    # "auto": the updating engine above 2000 units
    big <- matrix(rnorm(2001 * 2), 2001, 2)
    n_update <- count_update_searches(auto <- fs_random_starts(big, k = 2, seed = 1,
                                                               keep = "none"))
    expect_identical(auto$engine, "update")
    expect_identical(n_update, 2)
})

test_that("simulated envelopes run the engine asked for and record it; the others none", {
    exact <- fs_envelope(30, 2, method = "simulation", nsim = 20, seed = 4)
    expect_identical(attr(exact, "engine"), "exact")
    expect_identical(count_update_searches(
        upd <- fs_envelope(30, 2, method = "simulation", nsim = 20, seed = 4,
                           engine = "update")), 20)
    expect_identical(attr(upd, "engine"), "update")
    expect_lt(rel_diff(unclass(upd), unclass(exact)), tol_lapack)
    expect_output(print(upd), "Simulated searches: updating engine")
    expect_output(print(exact), "Simulated searches: exact engine")
    expect_null(attr(fs_envelope(30, 2, engine = "update"), "engine"))
    expect_error(fs_envelope(30, 2, method = "simulation", engine = "fast"), "'engine'")
})

test_that("the rule's simulated searches run the fit's engine, and its trace says so", {
    set.seed(72)
    x <- matrix(rnorm(40 * 2), 40, 2)
    fit <- fs_search(x, envelope = "exact", engine = "update")
    # simulated here, not read from the caches
    old <- options(forwardsearch.cache = FALSE)
    on.exit(options(old))
    forget_simulations()
    n_update <- count_update_searches(
        rule <- fs_outliers(fit, alpha = 0.05, envelope = "simulation", nsim = 200, cores = 1))
    expect_identical(rule$trace$engine, "update")
    expect_identical(n_update, 200)
    expect_output(print(rule, details = TRUE), "200 searches of the\\s+updating engine")
    fit <- fs_search(x, envelope = "exact")
    expect_identical(fs_outliers(fit, alpha = 0.05, envelope = "simulation", nsim = 200)$trace$engine, "exact")
})
