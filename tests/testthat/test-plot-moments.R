# The forward plots of the subset means and covariances stay readable when
# the variables have different scales and there are many pairs.

# Three variables around 10, 130 and 215 with spreads of 1, 0.4 and 0.4.
scales_fit <- {
    set.seed(4)
    x <- cbind(a = rnorm(60, 10, 1), b = rnorm(60, 130, 0.4), c = rnorm(60, 215, 0.4))
    fs_search(x, envelope = "exact")
}

test_that("the means are standardised by the mean and sd of all units by default", {
    x <- scales_fit$data
    d <- drawn(plot(scales_fit, which = "means"))
    series <- Filter(function(l) length(l$x) == length(scales_fit$m), d$lines)
    expect_length(series, 3L)
    for (j in 1:3)
        # summation orders differ: agreement to far below the drawing's resolution
        expect_equal(series[[j]]$y,
                     unname((scales_fit$means[, j] - mean(x[, j])) / stats::sd(x[, j])),
                     tolerance = 1e-9, label = colnames(x)[j])
    expect_true(all(colnames(x) %in% d$texts))
    # in panels each variable has its own axis, in its own units
    d <- drawn(plot(scales_fit, which = "means", means = "panels"))
    expect_identical(sum(c("a", "b", "c") %in% d$texts), 3L)
    expect_equal(d$lines[[3L]]$y, unname(scales_fit$means[, 3L]))
    expect_error(plot(scales_fit, which = "means", means = "log"), "'means'")
})

test_that("the covariances are drawn as correlations, one panel per pair", {
    d <- drawn(plot(scales_fit, which = "covariances"))
    S <- scales_fit$covariances
    expect_length(d$lines, 6L)
    cors <- t(apply(S, 3L, function(s) stats::cov2cor(s)[lower.tri(s)]))
    drawn_cor <- vapply(c(2L, 4L, 5L), function(i) d$lines[[i]]$y, numeric(dim(S)[3L]))
    expect_equal(drawn_cor, unname(cors), tolerance = 1e-12)
    expect_true(all(abs(drawn_cor) <= 1 + 1e-12))
    expect_true(all(c("sd(a)", "cor(b, a)", "cor(c, b)") %in% d$texts))
    # the raw form keeps the single plot with every series
    d <- drawn(plot(scales_fit, which = "covariances", covariances = "raw"))
    expect_length(d$lines, 6L)
    expect_true(all(c("a:a", "a:b", "c:c") %in% d$texts))
})
