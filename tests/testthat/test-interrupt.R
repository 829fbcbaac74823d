# An interrupt (Ctrl-C, SIGINT) must stop a long search within a second or
# two and leave the session usable. The search runs in a separate R session
# that the test interrupts.

# Starts 'call' in 'session', interrupts it after a second and expects it
# to stop within 2.5 s with an interrupt and no result.
expect_stopped_by_interrupt <- function(session, call) {
    session$call(call)
    Sys.sleep(1)
    sent <- Sys.time()
    session$interrupt()
    expect_identical(session$poll_process(10000), "ready")
    expect_lt(as.numeric(Sys.time() - sent, units = "secs"), 2.5)
    result <- session$read()
    expect_s3_class(result$error$parent, "interrupt")
    expect_null(result$result)
}

# A separate R session with the package loaded, for the slow tests only;
# the caller closes it.
package_session <- function() {
    skip_unless_slow()
    skip_if_not_installed("callr")
    session <- callr::r_session$new()
    session$run(function() invisible(loadNamespace("forwardsearch")))
    session
}

test_that("an interrupt stops a long search quickly and the session goes on", {
    session <- package_session()
    on.exit(session$close(), add = TRUE)
    session$run(function() {
        set.seed(1)
        x <<- matrix(stats::rnorm(20000 * 5), 20000, 5)
    })
    # About twenty seconds uninterrupted on a current machine.
    expect_stopped_by_interrupt(session, function()
        forwardsearch:::run_search(x, 1:10, monitor = "nextDistance"))
    expect_identical(session$run(function() sum(dim(x))), 20005L)
    # The updating engine: some seconds on 400000 units.
    session$run(function() {
        set.seed(2)
        y <<- matrix(stats::rnorm(400000 * 5), 400000, 5)
    })
    expect_stopped_by_interrupt(session, function()
        forwardsearch:::run_update_search(y, 1:10, monitor = "nextDistance"))
    expect_identical(session$run(function() sum(dim(y))), 400005L)
})

test_that("an interrupt stops a long boxplot start quickly and the session goes on", {
    session <- package_session()
    on.exit(session$close(), add = TRUE)
    # Rounded values tie, so every hull is taken from all units left: some
    # seconds a pair of variables.
    session$run(function() {
        set.seed(3)
        z <<- round(matrix(stats::rnorm(300000 * 3), 300000, 3), 1)
    })
    expect_stopped_by_interrupt(session, function() forwardsearch:::start_boxplot(z))
    expect_identical(session$run(function() sum(dim(z))), 300003L)
})

test_that("an interrupt stops a long bisection envelope quickly and the session goes on", {
    session <- package_session()
    on.exit(session$close(), add = TRUE)
    # Several minutes uninterrupted: O(n^2) summands per level.
    expect_stopped_by_interrupt(session, function()
        forwardsearch::fs_envelope(20000, 5, 6, method = "bisection"))
    expect_identical(session$run(function() nrow(forwardsearch::fs_envelope(30, 2, 3))), 27L)
})
