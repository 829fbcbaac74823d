# Robust bivariate boxplots and the boxplot start, judged as a user would:
# coverage on normal samples, the Hawkins-Bradu-Kass outliers.

test_that("contours hold about half and about 99% of bivariate normal samples", {
    beyond <- 0
    for (seed in 1:8) {
        set.seed(seed)
        z <- bivariate_normal(500)
        box <- fs_boxplot(z)$pairs[[1]]
        inside <- length(box$inside) / 500
        expect_gt(inside, 0.45)
        expect_lt(inside, 0.55)
        beyond <- beyond + length(box$beyond)
        # The units inside and beyond agree with an even-odd polygon test.
        expect_identical(box$inside, which(in_polygon_R(z[, 1], z[, 2], box$inner[, 1], box$inner[, 2])))
        expect_identical(box$beyond, which(!in_polygon_R(z[, 1], z[, 2], box$outer[, 1], box$outer[, 2])))
    }
    # 4000 units: about 40 beyond a 99% contour, about 4 beyond a 99.9% one.
    expect_gt(1 - beyond / 4000, 0.983)
    expect_lt(1 - beyond / 4000, 0.996)
})

test_that("the outer contour scales the inner one by the normal contour ratio", {
    set.seed(2)
    b <- fs_boxplot(bivariate_normal(200), inner = 0.4, outer = 0.95)
    # qchisq(a, 2) = -2 log(1 - a)
    expect_equal(b$factor, sqrt(log(0.05) / log(0.6)))
    box <- b$pairs[[1]]
    expect_equal(box$outer, sweep(sweep(box$inner, 2, box$center) * b$factor, 2, box$center, "+"))
    # The inner curve is closed: it ends where it begins.
    expect_identical(box$inner[1, ], box$inner[nrow(box$inner), ])
})

test_that("a planted outlier lies beyond the outer contour of its pairs only", {
    set.seed(4)
    x <- cbind(a = rnorm(150), b = rnorm(150), c = rnorm(150))
    x[150, ] <- c(2.6, -2.6, 0) # remote in a:b only: 99% radius about 3.03
    b <- fs_boxplot(x)
    expect_true(150 %in% b$pairs[["a:b"]]$beyond)
    expect_false(150 %in% b$pairs[["b:c"]]$beyond)
    expect_output(print(b), "beyond the outer contour of some pair: .*150")
    capture_output(shown <- withVisible(print(b)))
    expect_false(shown$visible)
    expect_identical(shown$value, b)
})

test_that("fs_boxplot rejects bad arguments by name", {
    z <- matrix(rnorm(40), 20)
    expect_error(fs_boxplot(z[, 1, drop = FALSE]), "'x' must have at least 2 columns")
    expect_error(fs_boxplot(replace(z, 3, NA)), "'x' must hold finite values")
    expect_error(fs_boxplot(matrix(letters[1:8], 4)), "'x' must be a numeric")
    expect_error(fs_boxplot(z, inner = 1), "'inner'")
    expect_error(fs_boxplot(z, outer = 0.3), "'outer' must be greater than 'inner'")
    expect_error(fs_boxplot(cbind(1:10, 2 * (1:10))), "lie on a line")
})

test_that("the boxplot start on hbk holds none of the outliers 1 to 14", {
    skip_if_not_installed("robustbase")
    x <- as.matrix(robustbase::hbk[, 1:3])
    for (m0 in list(NULL, 4L, 20L)) {
        start <- forwardsearch:::fs_start_boxplot(x, m0)
        expect_true(is.integer(start))
        expect_identical(start, sort(unique(start)))
        if (!is.null(m0)) expect_length(start, m0)
        expect_gte(length(start), 4L)
        expect_length(intersect(start, 1:14), 0L)
    }
})

test_that("the start widens to p + 1 units when few are inside every contour", {
    set.seed(3)
    z <- matrix(rnorm(8 * 5), 8)
    inside <- forwardsearch:::inside_inner_contours(z, 0.5)
    expect_lt(sum(rowSums(!inside) == 0), 6)
    start <- forwardsearch:::fs_start_boxplot(z)
    expect_length(start, 6L)
    expect_identical(start, sort(unique(start)))
})

test_that("with one variable the start is the units between the quartiles", {
    z <- c(3, 8, 1, 15, 12, 6, 9, 20, 11, 2, 14, 5, 17, 7, 10, 19, 4, 13, 18, 16)
    start <- forwardsearch:::fs_start_boxplot(cbind(z))
    expect_identical(start, which(z >= 5.75 & z <= 15.25))
    expect_identical(forwardsearch:::fs_start_boxplot(cbind(z), 4L), which(z %in% 9:12))
    expect_error(forwardsearch:::fs_start_boxplot(cbind(z), 1L), "'m0' must be a whole number between 2 and 20")
    expect_error(forwardsearch:::fs_start_boxplot(cbind(z), 2.5), "'m0'")
})

test_that("the plot draws every pair and labels the units beyond", {
    skip_if_not_installed("robustbase")
    b <- fs_boxplot(robustbase::hbk[, 1:3])
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({
        grDevices::dev.off()
        unlink(file)
    })
    expect_invisible(plot(b))
    expect_invisible(plot(b, which = c(3, 1), labels = FALSE))
    expect_error(plot(b, which = 1), "'which'")
})
