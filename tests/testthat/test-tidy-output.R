# The data frames of searches, random starts and outliers.

test_that("the long data frames hold every value once, in its place", {
    set.seed(3)
    x <- matrix(rnorm(60), 30, 2, dimnames = list(paste("unit", 1:30), c("a", "b")))
    fit <- fs_search(x, monitor = fs_monitor())
    long <- as.data.frame(fit, what = "distances")
    expect_named(long, c("unit", "name", "m", "distance"))
    expect_identical(nrow(long), length(fit$distances))
    wide <- matrix(NA_real_, fit$n, length(fit$m))
    wide[cbind(long$unit, long$m - fit$m0 + 1L)] <- long$distance
    expect_identical(wide, unname(fit$distances))
    expect_identical(long$name, rownames(x)[long$unit])
    expect_identical(as.data.frame(fit), as.data.frame(fit, what = "boundary"))

    starts <- fs_random_starts(x, k = 4, seed = 2)
    long <- as.data.frame(starts)
    expect_named(long, c("start", "m", "nextDistance"))
    wide <- matrix(NA_real_, length(starts$m), 4)
    wide[cbind(long$m - starts$m0 + 1L, long$start)] <- long$nextDistance
    expect_identical(wide, unname(starts$nextDistance))

    x[c(4, 9), ] <- x[c(4, 9), ] + 8
    flags <- as.data.frame(fs_search(x)$outliers)
    expect_identical(flags, data.frame(unit = 1:30, name = rownames(x),
                                       outlying = 1:30 %in% c(4, 9)))
})
