# An interrupt (Ctrl-C, SIGINT) must stop a long search within a second or
# two and leave the session usable. The search runs in a separate R session
# that the test interrupts.

test_that("an interrupt stops a long search quickly and the session goes on", {
    skip_if_not(identical(Sys.getenv("FS_SLOW_TESTS"), "true"), "slow")
    skip_if_not_installed("callr")
    session <- callr::r_session$new()
    on.exit(session$close(), add = TRUE)
    session$run(function() {
        set.seed(1)
        x <<- matrix(stats::rnorm(20000 * 5), 20000, 5)
        invisible(loadNamespace("forwardsearch"))
    })
    # About twenty seconds uninterrupted on a current machine.
    session$call(function() forwardsearch:::fs_engine(x, 1:10, monitor = "nextDistance"))
    Sys.sleep(1)
    sent <- Sys.time()
    session$interrupt()
    expect_identical(session$poll_process(10000), "ready")
    expect_lt(as.numeric(Sys.time() - sent, units = "secs"), 2.5)
    result <- session$read()
    expect_s3_class(result$error$parent, "interrupt")
    expect_null(result$result)
    expect_identical(session$run(function() sum(dim(x))), 20005L)
})
