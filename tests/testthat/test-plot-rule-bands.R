# The plots of the outlier rule draw the bands the rule read, say which,
# mark the first step read, and keep the data readable where the bands
# soar over the first steps.

top_colour <- forwardsearch:::level_colour(0.99999)

# The steps at which the drawn 99.999% line lies below the data, from 'lines'
# (the minOutside curve drawn first, in black).
steps_above_top <- function(d) {
    curve <- d$lines[[1L]]
    top <- lines_in(d, top_colour)
    expect_length(top, 1L)
    at <- match(top[[1L]]$x, curve$x)
    top[[1L]]$x[curve$y[at] > top[[1L]]$y]
}

test_that("the minOutside plot puts no value above its 99.999% line that the rule did not signal", {
    # seed 23 (no signal) lies far above the closed form at m = 8, 9; the
    # contaminated samples have values between a simulated band and k times it
    cases <- list(list(x = {
        set.seed(23)
        matrix(rnorm(100), 20, 5)
    }), list(x = contaminated_20x5(15)), list(x = contaminated_20x5(330)),
    list(x = contaminated_20x5(354)), list(x = robustbase::hbk[, 1:3]),
    list(x = robustbase::hbk[, 1:3], envelope = "exact"))
    for (i in seq_along(cases)) {
        fit <- fs_search(cases[[i]]$x, envelope = if (is.null(cases[[i]]$envelope)) "auto"
                                                   else cases[[i]]$envelope)
        out <- fit$outliers
        d <- drawn(plot(fit, which = "minOutside"))
        above <- steps_above_top(d)
        if (is.na(out$signal)) {
            expect_length(above, 0L)
        } else {
            expect_true(all(above >= out$signal), label = paste("case", i))
            if (out$trace$condition == "a99999")
                expect_true(out$signal %in% above, label = paste("case", i))
        }
        source <- if (out$trace$method == "exact") "closed form" else "simulated from 1600 searches"
        expect_true(any(grepl(source, d$texts, fixed = TRUE)), label = paste("case", i))
        expect_true(paste("read from m =", out$trace$first) %in% d$texts, label = paste("case", i))
        if (out$trace$method == "simulation")
            expect_true(any(grepl("^99.999% x [0-9.]+$", d$texts)), label = paste("case", i))
    }
})

test_that("the minOutside plot of a search without the rule names the closed form", {
    fit <- fs_search(robustbase::hbk[, 1:3])
    fit$outliers <- NULL
    d <- drawn(plot(fit, which = "minOutside"))
    expect_true("Envelope: closed form" %in% d$texts)
    env <- unclass(fs_envelope(75, 3, fit$m0, 0.99999))
    expect_equal(lines_in(d, top_colour)[[1L]]$y, unname(env[, 1L]))
})

test_that("the y axis holds the data and says where it cuts the bands", {
    set.seed(1)
    fit <- fs_search(matrix(rnorm(100), 20, 5), start = "mcd")
    d_max <- max(fit$minOutside)
    for (d in list(drawn(plot(fs_outliers(fit))), drawn(plot(fit, which = "minOutside")))) {
        # the data fill at least a third of the axis, not a flat line under it
        expect_gt(d_max / d$usr[4L], 1 / 3)
        expect_true(any(grepl("^y axis cut at .*: the 99.999% band reaches", d$texts)))
    }
    # a given ylim is kept, without a note
    d <- drawn(plot(fs_outliers(fit), ylim = c(0, 100)))
    expect_equal(d$usr[3:4], c(0, 100) + c(-1, 1) * 4)
    expect_false(any(grepl("cut", d$texts)))
})

test_that("the resuperimposition plot names each envelope n* and the first step read", {
    fit <- fs_search(robustbase::hbk[, 1:3], envelope = "exact")
    out <- fit$outliers
    d <- drawn(plot(out))
    tried <- seq.int(out$signal - 1L, out$trace$validation$n_star)
    expect_true(all(paste0("99% envelope, n* = ", tried) %in% d$texts))
    expect_true(paste("read from m =", out$trace$first) %in% d$texts)
    expect_true(any(grepl("closed form", d$texts)))
    # the bands for n drawn are those the rule read: none below the data
    # before the signal at 99.999%
    expect_true(all(steps_above_top(d) >= out$signal))
    # many sizes: at most ten drawn, the legend says so and names each
    many <- out
    many$signal <- 40L
    many$trace$validation$n_star <- 62L
    d <- drawn(plot(many))
    # below the half-sample size h = 40 the validation reads 99.99%
    named <- grep("^99(\\.99)?% envelope, n\\* = ", d$texts, value = TRUE)
    expect_length(named, 10L)
    expect_true(all(c("99.99% envelope, n* = 39", "99% envelope, n* = 62") %in% named))
    expect_true("(10 of the 24 n* tried)" %in% d$texts)
})
