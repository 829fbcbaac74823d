# What a person reads after a by-hand change or on awkward data: the rule
# read again on a changed fit, columns without names, boxplots that peel
# every unit at once.

test_that("fs_outliers() reads a fit changed by hand again, and keeps the stored rule otherwise", {
    set.seed(11)
    X <- matrix(rnorm(300), 100, 3)
    X[1:5, ] <- X[1:5, ] + 6
    f <- fs_search(X)
    expect_identical(f$outliers$units, 1:5)
    expect_identical(fs_outliers(f), f$outliers)
    # every minimum distance outside flattened: nothing left to signal
    flat <- f
    flat$minOutside[] <- 1
    expect_identical(fs_outliers(flat)$units, integer())
    expect_identical(fs_outliers(flat)$trace$d, rep(1, 99 - f$m0 + 1))
    # the units renamed: the rule names them as they are now
    renamed <- f
    rownames(renamed$data) <- paste0("u", 1:100)
    expect_identical(fs_outliers(renamed)$names, paste0("u", 1:5))
})

test_that("columns without names are named by their place in data and messages", {
    set.seed(12)
    x <- rnorm(20)
    y <- cbind(x, 2 * x + 1, rnorm(20))
    colnames(y) <- c("x", "", NA)
    expect_error(fs_search(y), "collinear columns, .*: x, V2$")
    expect_error(fs_boxplot(y), "variables 'x' and 'V2'")
    y[, 2] <- rnorm(20)
    expect_identical(colnames(fs_search(y, envelope = "exact")$data), c("x", "V2", "V3"))
})

test_that("boxplots whose inner contour holds no unit say so", {
    set.seed(3)
    binary <- matrix(rbinom(300, 1, 0.5), 100, 3)
    printed <- paste(capture.output(print(fs_boxplot(binary))), collapse = " ")
    expect_match(printed, "No unit lies inside the inner contour of V1:V2, V1:V3, V2:V3:")
    set.seed(4)
    printed <- capture.output(print(fs_boxplot(matrix(rnorm(200), 100, 2))))
    expect_false(any(grepl("No unit lies inside", printed)))
})
