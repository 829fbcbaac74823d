# Simulated envelopes and the MCD start give the same numbers whatever runs
# them, and leave the caller's random number stream alone.

test_that("simulated envelopes do not depend on the back end", {
    skip_on_os("windows")
    one <- fs_envelope(60, 2, 4, method = "simulation", nsim = 20, seed = 1, cores = 1)
    expect_identical(fs_envelope(60, 2, 4, method = "simulation", nsim = 20, seed = 1,
                                 cores = 2), one)
    cl <- parallel::makeCluster(2L)
    on.exit(parallel::stopCluster(cl))
    expect_identical(fs_envelope(60, 2, 4, method = "simulation", nsim = 20, seed = 1,
                                 cluster = cl), one)
    skip_if_not_installed("future.apply")
    old <- future::plan(future::multisession, workers = 2L)
    on.exit(future::plan(old), add = TRUE)
    expect_identical(fs_envelope(60, 2, 4, method = "simulation", nsim = 20, seed = 1,
                                 cluster = "future"), one)
})

test_that("the simulated series are distinct searches, each from its own seed", {
    seeds <- forwardsearch:::simulation_seeds(8L, 1L)
    series <- forwardsearch:::simulated_series(30L, 2L, 3L, seeds, "random", cores = 2L)
    expect_identical(nrow(unique(t(series))), 8L)
    # Search 3 by hand: its data and start under set.seed(seeds[3]).
    set.seed(seeds[3])
    x <- matrix(rnorm(60), 30, 2)
    d <- engine(x, sample.int(30, 3), monitor = "minOutside")$minOutside
    expect_identical(series[, 3], d)
})

test_that("the MCD start is repeatable and leaves the caller's stream alone", {
    skip_if_not_installed("robustbase")
    x <- robustbase::milk
    starts <- lapply(1:4, function(i) fs_search(x, start = "mcd", envelope = "exact")$start)
    expect_true(all(vapply(starts, identical, NA, starts[[1L]])))
    for (seed in list(NULL, 5L)) {
        set.seed(99)
        before <- .Random.seed
        fs_search(x, start = "mcd", seed = seed, envelope = "exact")
        expect_identical(.Random.seed, before)
    }
    expect_identical(fs_search(x, start = "mcd", seed = 5, envelope = "exact")$start,
                     fs_search(x, start = "mcd", seed = 5, envelope = "exact")$start)
})
