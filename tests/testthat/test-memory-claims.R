# What the messages say a search takes, against what it takes as gc() sees.

test_that("the memory the default monitors leave out is what keeping them takes", {
    set.seed(24)
    x <- matrix(rnorm(1500 * 2), 1500, 2)
    said <- NULL
    withCallingHandlers(fs_search(x, start = 1:3, envelope = "exact"),
                        message = function(m) {
                            said <<- conditionMessage(m)
                            invokeRestart("muffleMessage")
                        })
    mb <- function(pattern) {
        as.numeric(sub(paste0(".*take ([0-9.]+) MB in the result and about ([0-9.]+) MB ",
                              "while the search runs.*"), pattern, said))
    }
    expect_match(said, "not monitored by default")
    result <- mb("\\1")
    peak <- mb("\\2")
    invisible(gc(reset = TRUE))
    before <- sum(gc()[, 2L])
    fit <- fs_search(x, start = 1:3, monitor = fs_monitor(), envelope = "exact")
    # the most R held during the search, beyond what it held before it
    grown <- sum(gc()[, 6L]) - before
    kept <- as.numeric(utils::object.size(fit[c("distances", "membership")])) / 1e6
    expect_equal(kept, result, tolerance = 0.05)
    expect_gt(grown, 2 * result)
    expect_lt(grown, 1.25 * peak)
})
