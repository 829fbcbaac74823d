test_that("random starts give the searches from each start, whatever the chunks or cores", {
    set.seed(31)
    x <- matrix(rnorm(40 * 2), 40, 2)
    one <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, chunk = 12)
    expect_identical(dim(one$nextDistance), c(36L, 12L))
    expect_false(anyDuplicated(apply(one$starts, 1, function(s) paste(sort(s), collapse = " "))) > 0)
    for (j in c(1, 7, 12)) {
        single <- fs_engine(x, one$starts[j, ], monitor = "nextDistance")$nextDistance
        expect_identical(unname(one$nextDistance[, j]), single)
    }
    chunked <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, chunk = 5)
    expect_identical(chunked$nextDistance, one$nextDistance)
    skip_on_os("windows")
    forked <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, cores = 2, chunk = 2)
    expect_identical(forked$nextDistance, one$nextDistance)
})

test_that("fs_random_starts checks its arguments", {
    x <- matrix(rnorm(20), 10, 2)
    expect_error(fs_random_starts(x, k = 0), "'k' must be between 1")
    expect_error(fs_random_starts(x, m0 = 2), "'m0' must be between 3")
    expect_error(fs_random_starts(x, cores = 0), "'cores' must be between 1")
    expect_error(fs_random_starts(x, cluster = "x"), "'cluster' must be a cluster")
    expect_error(fs_random_starts(matrix(rnorm(6), 3, 2), m0 = 3), "at least p \\+ 2 rows")
})

test_that("a cluster gives the same searches as one process", {
    skip_if_not(identical(Sys.getenv("FS_SLOW_TESTS"), "true"), "slow test")
    set.seed(32)
    x <- matrix(rnorm(30 * 2), 30, 2)
    cl <- parallel::makeCluster(2)
    on.exit(parallel::stopCluster(cl))
    parallel::clusterCall(cl, function(paths) .libPaths(paths), .libPaths())
    a <- fs_random_starts(x, k = 8, seed = 4, cluster = cl, chunk = 3)
    b <- fs_random_starts(x, k = 8, seed = 4)
    expect_identical(a$nextDistance, b$nextDistance)
})
