# The rule reads on which side of the closed-form envelope each value lies
# from one probability per value; every side must be the side of the band
# itself, and the rule must decide as it would against the whole band matrix.

test_that("the side of the envelope is the side of the band, on it and one bit either side", {
    rule <- asNamespace("forwardsearch")
    levels <- c(0.01, 0.99, 0.999, 0.9999, 0.99999, 0.95)
    set.seed(30)
    for (case in list(c(n = 40, p = 5), c(n = 300, p = 3), c(n = 2000, p = 10),
                      c(n = 60000, p = 2))) {
        n <- case[["n"]]
        p <- case[["p"]]
        m <- unique(round(seq(p + 1, n - 1, length.out = 60)))
        bands <- rule$envelope_at(n, p, m, levels)
        for (j in seq_along(levels)) {
            band <- bands[, j]
            # values on the band, the doubles next to it, and a range around it
            for (d in list(band, band * (1 + .Machine$double.eps), band * (1 - .Machine$double.eps),
                           band * 1.001, band * 0.999, band * runif(length(m), 0.5, 1.5))) {
                expect_identical(rule$envelope_sides(d, n, p, m, levels)[, j], sign(d - band),
                                 label = sprintf("n = %d, p = %d, level %g", n, p, levels[j]))
            }
        }
        expect_identical(rule$envelope_sides(c(NA, Inf, 0), n, p, m[1:3], levels[1:2]),
                         matrix(c(NA, 1, -1), 3, 2))
    }
})

test_that("the rule decides as it does against the whole band matrix", {
    rule <- asNamespace("forwardsearch")
    alpha <- 0.01
    levels <- c(rule$trace_levels, 1 - alpha)
    set.seed(31)
    cases <- list(matrix(rnorm(1500), 300, 5), # clean
                  rbind(matrix(rnorm(1140), 285, 4), matrix(rnorm(60, 3), 15, 4)), # a cluster
                  cbind(rnorm(400), rnorm(400)) * c(rep(1, 390), rep(6, 10))) # scattered
    if (requireNamespace("robustbase", quietly = TRUE))
        cases <- c(cases, list(robustbase::hbk[, 1:3]))
    for (x in cases) {
        fit <- fs_search(x, envelope = "exact")
        out <- fit$outliers
        n <- fit$n
        p <- fit$p
        m <- fit$m[-length(fit$m)]
        d <- unname(fit$minOutside)
        first <- max(fit$m0, as.integer(ceiling((n + p + 1) / 2)))
        bands <- rule$envelope_at(n, p, m, levels)
        hit <- which(rule$signal_matrix(d, bands[, 3:6], m, n, 1, first)$any[, 1L])
        expect_identical(out$signal, if (length(hit)) m[hit[1L]] else NA_integer_)
        read <- m >= first
        counts <- c(sum(read & d < bands[, 1L], na.rm = TRUE),
                    colSums(read & d > bands[, 2:5], na.rm = TRUE))
        expect_identical(out$trace$exceedances$steps, unname(counts))
    }
})
