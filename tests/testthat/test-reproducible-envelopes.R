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
    skip_if_not_installed("future")
    old <- future::plan(future::multisession, workers = 2L)
    on.exit(future::plan(old), add = TRUE)
    expect_identical(fs_envelope(60, 2, 4, method = "simulation", nsim = 20, seed = 1,
                                 cluster = "future"), one)
})

test_that("the outlier rule's simulated bands do not depend on the back end", {
    skip_on_os("windows")
    old <- options(forwardsearch.cache = FALSE)
    on.exit(options(old))
    set.seed(12)
    x <- rbind(matrix(rnorm(100), 50, 2), matrix(rnorm(6, 4), 3, 2))
    fit <- fs_search(x, start = "random", seed = 3, envelope = "exact")
    rule <- function(...) {
        forget_simulations()
        fs_outliers(fit, alpha = 0.05, nsim = 200, ...)
    }
    one <- rule(cores = 1)
    expect_identical(one$trace$method, "simulation")
    expect_true(all(51:53 %in% one$units))
    expect_identical(rule(cores = 2), one)
    expect_identical(rule(), one) # the option's two cores
    cl <- parallel::makeCluster(2L)
    on.exit(parallel::stopCluster(cl), add = TRUE)
    expect_identical(rule(cluster = cl), one)
    skip_if_not_installed("future")
    plan <- future::plan(future::multisession, workers = 2L)
    on.exit(future::plan(plan), add = TRUE)
    expect_identical(rule(), one) # the plan's workers
})

test_that("the rule simulates on the option's cores, else the machine's up to 8, or the plan", {
    skip_on_os("windows")
    old <- options(forwardsearch.cores = NULL)
    limit <- Sys.getenv("_R_CHECK_LIMIT_CORES_", unset = NA)
    on.exit({
        options(old)
        if (is.na(limit)) Sys.unsetenv("_R_CHECK_LIMIT_CORES_")
        else Sys.setenv(`_R_CHECK_LIMIT_CORES_` = limit)
    })
    # Unset, the machine's cores up to 8, up to 2 where R CMD check limits them.
    for (case in list(c("", 8), c("false", 8), c("TRUE", 2), c("warn", 2))) {
        Sys.setenv(`_R_CHECK_LIMIT_CORES_` = case[1])
        expect_identical(rule_backend(),
                         list(cores = min(as.integer(case[2]), available_cores()),
                              cluster = NULL), label = case[1])
    }
    cl <- structure(list(), class = "cluster")
    cases <- list(
        list(option = 2, args = list(), cores = 2L, cluster = NULL),
        list(option = 1, args = list(cores = 2L), cores = 2L, cluster = NULL),
        list(option = 2, args = list(cores = 1L), cores = 1L, cluster = NULL),
        list(option = 2, args = list(cores = 2L, cluster = cl), cores = 1L, cluster = cl))
    for (case in cases) {
        options(forwardsearch.cores = case$option)
        expect_identical(do.call(rule_backend, case$args),
                         list(cores = case$cores, cluster = case$cluster))
    }
    options(forwardsearch.cores = 0)
    expect_error(rule_backend(), "'forwardsearch.cores' must be between 1")
    options(forwardsearch.cores = 2)
    skip_if_not_installed("future")
    plan <- future::plan(future::multisession, workers = 2L)
    on.exit(future::plan(plan), add = TRUE)
    expect_identical(rule_backend(), list(cores = 1L, cluster = "future"))
    expect_identical(rule_backend(cores = 2L), list(cores = 2L, cluster = NULL))
    future::plan(future::sequential)
    expect_identical(rule_backend(), list(cores = 2L, cluster = NULL))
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

test_that("a seed gives the same numbers whatever random number generator the caller has set", {
    one <- fs_envelope(30, 2, 4, method = "simulation", nsim = 10, seed = 2, cores = 1)
    x <- matrix(stats::qnorm(ppoints(60))[c(sample.int(60), sample.int(60))], 60, 2)
    starts <- fs_random_starts(x, k = 4, seed = 3, cores = 1)$starts
    old <- RNGkind()
    on.exit(RNGkind(old[1L], old[2L], old[3L]))
    for (kinds in list(c("L'Ecuyer-CMRG", "Inversion", "Rejection"),
                       c("Wichmann-Hill", "Box-Muller", "Rejection"))) {
        suppressWarnings(RNGkind(kinds[1L], kinds[2L], kinds[3L]))
        set.seed(9)
        stream <- .Random.seed
        expect_identical(fs_envelope(30, 2, 4, method = "simulation", nsim = 10, seed = 2,
                                     cores = 1), one, label = kinds[1L])
        expect_identical(fs_random_starts(x, k = 4, seed = 3, cores = 1)$starts, starts,
                         label = kinds[1L])
        # The caller's generators and stream are left as they were.
        expect_identical(RNGkind(), kinds)
        expect_identical(.Random.seed, stream)
    }
})
