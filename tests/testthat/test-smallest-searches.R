# The smallest searches: n = p + 1 ... p + 4, where the default start leaves
# no step (m0 = n) or a single one (m0 = n - 1), and the rule has nothing to
# confirm a signal with.

# Draws every plot of 'f' (and of its rule, where it has a trace) on a PNG
# device that is thrown away.
draw_all <- function(f) {
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({
        grDevices::dev.off()
        unlink(file)
    })
    plot(f, which = "all")
    plot(fs_fit(f))
    if (!is.null(f$outliers$trace))
        plot(f$outliers)
}

test_that("searches of n = p + 1 ... p + 4 units give a result and every plot, or a clear refusal", {
    for (p in c(1L, 2L, 3L, 5L)) {
        for (n in p + 1:4) {
            set.seed(1)
            x <- matrix(rnorm(n * p), n, p)
            what <- paste0("p = ", p, ", n = ", n)
            f <- fs_search(x)
            expect_s3_class(f, "fs_search")
            out <- f$outliers
            if (f$m0 >= n - 1L) {
                # nothing to confirm a signal with: no outliers, and no bands
                # were simulated for the single step
                expect_identical(out$signal, NA_integer_, label = what)
                expect_length(out$units, 0L)
                expect_null(out$trace)
                expect_identical(fs_outliers(f, envelope = "simulation"), out)
            }
            expect_output(print(f), "Forward search on", info = what)
            expect_output(print(summary(f)), "Forward search on", info = what)
            if (f$m0 == n) {
                # no step outside the subset: the minOutside plot refuses,
                # saying why, and "all" leaves it out
                expect_error(plot(f, which = "minOutside"), "m0 = n")
            }
            expect_silent(draw_all(f))
        }
    }
})

test_that("a search from m0 = n - 1 gives one step and no signal, in every plot", {
    set.seed(11)
    X <- matrix(rnorm(300), 100, 3)
    X[1:5, ] <- X[1:5, ] + 6
    f <- fs_search(X, m0 = 99)
    expect_identical(f$m, 99:100)
    expect_length(f$minOutside, 1L)
    expect_identical(f$outliers$signal, NA_integer_)
    expect_length(f$outliers$units, 0L)
    expect_output(print(f), "No signal")
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({
        grDevices::dev.off()
        unlink(file)
    })
    expect_silent(plot(f))
    expect_silent(plot(f, which = "all"))
    expect_silent(plot(fs_fit(f)))
})

test_that("one variable draws its fit's diagnostics, the pairs panel as values by unit", {
    set.seed(2)
    f <- fs_search(c(rnorm(40), 7, 8))
    expect_identical(f$outliers$units, 41:42)
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({
        grDevices::dev.off()
        unlink(file)
    })
    expect_silent(plot(fs_fit(f)))
    expect_silent(plot(f, which = "all"))
})
