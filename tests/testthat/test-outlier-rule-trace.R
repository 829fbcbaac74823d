# The rule says what it did: the condition and step of the signal, where the
# superimposed envelopes stopped, and the steps beyond each band.

test_that("the trace of hbk names the signal, the stop and the exceedances", {
    skip_if_not_installed("robustbase")
    fit <- fs_search(robustbase::hbk[, 1:3], envelope = "exact")
    out <- fit$outliers
    tr <- out$trace
    expect_identical(out$signal, 61L)
    expect_identical(tr$condition, "a99999")
    expect_identical(tr$validation$n_star, out$homogeneous + 1L)
    expect_identical(tr$first, as.integer(ceiling((75 + 3 + 1) / 2)))
    # Exceedances counted against the closed form, by hand.
    env <- unclass(fs_envelope(75, 3, fit$m0, c(0.01, 0.99, 0.999, 0.9999, 0.99999)))
    d <- fit$minOutside
    read <- as.integer(names(d)) >= tr$first
    counts <- c(sum(read & d < env[, 1]), colSums(read & d > env[, -1]))
    expect_equal(tr$exceedances$steps, unname(counts))
    text <- capture.output(summary(out))
    expect_match(text, "Signal: d\\(m\\) above the 99.999% band", all = FALSE)
    expect_match(text, "stopped at n\\* = 62", all = FALSE)
    pdf(NULL)
    on.exit(dev.off())
    expect_silent(plot(out))
})

test_that("an unconfirmed signal and no signal are said as such", {
    set.seed(8)
    fit <- fs_search(matrix(rnorm(300), 100, 3), envelope = "exact")
    expect_true(is.na(fit$outliers$signal))
    expect_null(fit$outliers$trace$condition)
    expect_match(capture.output(print(fit$outliers)), "No signal", all = FALSE)
})

test_that("scaled distances are not read against envelopes", {
    set.seed(9)
    fit <- fs_search(matrix(rnorm(200), 50, 4), start = "random", seed = 1, scaled = TRUE)
    expect_null(fit$outliers)
    expect_error(fs_outliers(fit), "scaled distances")
})
