# The validation of a signal: superimposed envelopes for sample sizes n*,
# read more strictly below the half-sample size h, where a confirmation
# declares most of the units.

# The closed-form envelope of the search for n* units at step m and level.
closed <- function(n_star, p, m0, m, level)
    unclass(fs_envelope(n_star, p, m0, level))[as.character(m), 1L]

test_that("an early spike does not confirm itself, an early group does", {
    n <- 150L; p <- 8L; m0 <- 9L; alpha <- 0.01
    m <- seq.int(m0, n - 1L)
    h <- ceiling((n + p + 1) / 2)
    ref <- list(n = n, p = p, m = m, ratio = NULL)
    # A null-like curve: the median envelope of the search of n units.
    base <- closed(n, p, m0, m, 0.5)
    # One value at m = 22 above the 99% envelope for n* = 23 at its last step
    # but below its 99.99% one, as a false alarm from a start of p + 1 units.
    spike <- base
    spike[m == 22L] <- mean(c(closed(23L, p, m0, 22L, 0.99), closed(23L, p, m0, 22L, 0.9999)))
    expect_identical(validate_signal(spike, m, ref, m0, alpha, 21L)$n_star, n + 1L)
    # A group entering at m = 40 < h: every distance from there on far out.
    group <- base
    group[m >= 40L] <- 3 * closed(n, p, m0, m[m >= 40L], 0.99999)
    v <- validate_signal(group, m, ref, m0, alpha, 39L)
    expect_identical(v$n_star, 41L)
    expect_identical(v$level, 1 - alpha / 100)
    # From h on the last three values at 1 - alpha, as before.
    late <- base
    late[m == n - 5L] <- closed(n - 3L, p, m0, n - 5L, 0.99) * 1.01
    v <- validate_signal(late, m, ref, m0, alpha, n - 6L)
    expect_identical(v[c("n_star", "m", "level")], list(n_star = n - 3L, m = n - 5L,
                                                        level = 1 - alpha))
    expect_true(n - 3L >= h)
})

test_that("a false alarm in a null sample does not declare most of it", {
    skip_unless_slow()
    # A sample whose search from the boxplot start of 9 units signals at
    # m = 22; the validation confirmed it at n* = 23 and declared 128 units.
    set.seed(100000 * 150 + 1000 * 8 + 206)
    x <- matrix(rnorm(150 * 8), 150)
    out <- fs_search(x)$outliers
    expect_identical(out$signal, 22L)
    expect_lt(length(out$units), 150 - ceiling((150 + 8 + 1) / 2) + 1)
})
