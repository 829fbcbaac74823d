# Forks run in a child process (in_child) where they can: forking in the
# test process, then starting a callr child, then forking again makes
# parallel complain at exit that it cannot terminate its children.
test_that("forked workers that die or fail lose only their pieces, recomputed with a warning", {
    skip_on_os("windows")
    out <- in_child(function() {
        # trace() injects the failures, in the forked workers only: the
        # piece holding start 3 kills its own process, the one holding
        # start 9 stops.
        parent <- Sys.getpid()
        trace(forwardsearch:::random_start_rows, where = asNamespace("forwardsearch"), print = FALSE,
              bquote(if (Sys.getpid() != .(parent)) {
                  if (3L %in% rows) tools::pskill(Sys.getpid())
                  if (9L %in% rows) stop("injected failure")
              }))
        set.seed(33)
        x <- matrix(stats::rnorm(30 * 2), 30, 2)
        warned <- character()
        forked <- withCallingHandlers(
            forwardsearch::fs_random_starts(x, k = 12, m0 = 4, seed = 5, cores = 2, chunk = 2),
            warning = function(w) {
                warned <<- c(warned, conditionMessage(w))
                invokeRestart("muffleWarning")
            })
        one <- forwardsearch::fs_random_starts(x, k = 12, m0 = 4, seed = 5)
        list(warned = warned, same = identical(forked$nextDistance, one$nextDistance))
    })
    expect_length(out$warned, 1L)
    expect_match(out$warned, paste0("2 of 6 pieces failed in forked workers and were recomputed ",
                                    "in this process: piece 2 \\(its worker process ended without ",
                                    "a result.*; piece 5 \\(error: injected failure\\)"))
    expect_true(out$same)
})

test_that("random starts give the searches from each start, whatever the chunks or cores", {
    set.seed(31)
    x <- matrix(rnorm(40 * 2), 40, 2)
    one <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, chunk = 12)
    expect_identical(dim(one$nextDistance), c(36L, 12L))
    expect_false(anyDuplicated(apply(one$starts, 1, function(s) paste(sort(s), collapse = " "))) > 0)
    for (j in c(1, 7, 12)) {
        single <- engine(x, one$starts[j, ], monitor = "nextDistance")$nextDistance
        expect_identical(unname(one$nextDistance[, j]), single)
    }
    chunked <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, chunk = 5)
    expect_identical(chunked$nextDistance, one$nextDistance)
    skip_on_os("windows")
    forked <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, cores = 2, chunk = 2)
    expect_identical(forked$nextDistance, one$nextDistance)
    skip_if_not_installed("future")
    old <- future::plan(future::multisession, workers = 2L)
    on.exit(future::plan(old), add = TRUE)
    planned <- fs_random_starts(x, k = 12, m0 = 4, seed = 3, cluster = "future")
    expect_identical(planned[names(planned) != "call"], one[names(one) != "call"])
})

test_that("cores beyond the CPUs this process may run on are capped with a message, with the same result", {
    skip_on_os("windows")
    skip_if(is.null(parallel::mcaffinity()), "no affinity mask on this platform")
    out <- in_child(function() {
        # Two CPUs allowed, as by taskset or a container's cpuset: the
        # machine's cores do not count.
        parallel::mcaffinity(1:2)
        set.seed(34)
        x <- matrix(stats::rnorm(30 * 2), 30, 2)
        said <- character()
        many <- withCallingHandlers(
            forwardsearch::fs_random_starts(x, k = 12, seed = 6, cores = 1500),
            message = function(m) {
                said <<- c(said, conditionMessage(m))
                invokeRestart("muffleMessage")
            })
        one <- forwardsearch::fs_random_starts(x, k = 12, seed = 6)
        list(said = said, same = identical(many$nextDistance, one$nextDistance))
    })
    expect_length(out$said, 1L)
    expect_match(out$said, "'cores' = 1500 is more than the 2 CPUs this process may run on: using 2")
    expect_true(out$same)
})

# A PSOCK cluster of 2 whose workers do not know the library the package is
# installed in: tools/test.sh names it in R_LIBS only, unset here while the
# workers start.
cluster_without_library <- function() {
    libs <- Sys.getenv("R_LIBS", unset = NA)
    Sys.unsetenv("R_LIBS")
    on.exit(if (!is.na(libs)) Sys.setenv(R_LIBS = libs))
    cl <- parallel::makeCluster(2)
    finds <- function() nzchar(system.file(package = "forwardsearch"))
    environment(finds) <- globalenv()
    if (any(unlist(parallel::clusterCall(cl, finds)))) {
        parallel::stopCluster(cl)
        testthat::skip("the workers find the package in their own libraries")
    }
    cl
}

test_that("a cluster whose workers lack the package's library gives the searches of one process", {
    set.seed(32)
    x <- matrix(rnorm(30 * 2), 30, 2)
    cl <- cluster_without_library()
    on.exit(parallel::stopCluster(cl))
    a <- fs_random_starts(x, k = 8, seed = 4, cluster = cl, chunk = 3)
    b <- fs_random_starts(x, k = 8, seed = 4)
    expect_identical(a$nextDistance, b$nextDistance)
})

test_that("a cluster left out of step by an unread reply is refused, on every later call", {
    set.seed(35)
    x <- matrix(rnorm(30 * 2), 30, 2)
    cl <- cluster_without_library()
    on.exit(parallel::stopCluster(cl))
    expect_identical(fs_random_starts(x, k = 6, seed = 7, cluster = cl)$nextDistance,
                     fs_random_starts(x, k = 6, seed = 7)$nextDistance)
    # What an interrupted call leaves behind: a reply that no call reads.
    stale <- function() "reply to an interrupted call"
    environment(stale) <- globalenv()
    parallel:::sendCall(cl[[1]], stale, list())
    for (i in 1:2)
        expect_error(fs_random_starts(x, k = 6, seed = 7, cluster = cl),
                     "'cluster' is out of step: .*stop it with parallel::stopCluster\\(\\) and make a new one")
})

test_that("the random-start driver gives each start the reference's nextDistance series", {
    set.seed(6101)
    for (r in seq_len(if (slow) 30 else 8)) {
        p <- pick(1:4)
        n <- pick((p + 3):(p + 30))
        m0 <- pick((p + 1):min(n, p + 5))
        k <- pick(1:5)
        scaled <- runif(1) < 0.5
        x <- matrix(rnorm(n * p), n, p)
        starts <- t(vapply(seq_len(k), function(j) sample(n, m0), integer(m0)))
        out <- .C("FStrelkRandomStart", x = as.double(x), n = as.integer(n), p = as.integer(p),
                  starts = as.integer(starts - 1L), k = as.integer(k), m0 = as.integer(m0),
                  scaled = as.integer(scaled), nextDistances = double((n - m0) * k),
                  PACKAGE = "forwardsearch")
        series <- matrix(out$nextDistances, n - m0, k)
        for (j in seq_len(k)) {
            ref <- forward_search_r(x, starts[j, ], scaled = scaled)
            tie <- first_boundary_tie(ref, m0, n)
            upto <- seq_len(if (is.na(tie)) n - m0 else tie)
            expect_close(series[upto, j], ref$nextDistance[upto],
                      label = sprintf("case %d start %d", r, j))
        }
    }
})

test_that("print says from which step all the searches hold the same subset", {
    rs <- fs_random_starts(faithful, k = 12, seed = 3, keep = "none")
    # The oracle: each start's own membership, the first step from which
    # every search's subset is the same up to m = n - 1.
    inside <- lapply(seq_len(12), function(s)
        engine(as.matrix(faithful), rs$starts[s, ], monitor = "membership")$membership)
    steps <- seq.int(rs$m0, nrow(faithful) - 1L)
    same <- vapply(seq_along(steps), function(t)
        all(vapply(inside, function(v) identical(v[, t], inside[[1L]][, t]), NA)), NA)
    from <- steps[max(which(!same)) + 1L]
    out <- capture.output(print(rs))
    expect_true(any(grepl(paste0("All 12 searches hold the same subset from m = ", from, " on"),
                          out, fixed = TRUE)))
    expect_false(any(grepl("median", out)))
})
