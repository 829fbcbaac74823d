# The fit of a subset, fs_fit(): its subset, centre, covariance and
# distances against plain R on the subset's rows.

test_that("the default fit is the homogeneous part, its statistics those of its rows", {
    skip_without_hbk()
    full <- fs_search(hbk, monitor = fs_monitor())
    lean <- fs_search(hbk, monitor = "minOutside")
    lean$means <- NULL
    lean$covariances <- NULL
    for (search in list(full, lean)) {
        clean <- fs_fit(search)
        expect_identical(clean$m, 61L)
        expect_identical(unname(which(clean$outlying)), search$outliers$units)
        expect_identical(unname(clean$subset), unname(full$membership[, "61"]))
        rows <- as.matrix(hbk)[clean$subset, ]
        expect_close(clean$center, colMeans(rows), tol_summation)
        expect_close(clean$cov, cov(rows))
        expect_close(clean$distances, sqrt(mahalanobis(hbk, colMeans(rows), cov(rows))))
        expect_identical(names(clean$distances), rownames(hbk))
    }
    expect_identical(fs_fit(full)$source, "monitored")
    expect_identical(fs_fit(lean)$source, "computed")
})

test_that("a fit at any step takes the subset of that step", {
    skip_without_hbk()
    fit <- fs_search(hbk, monitor = fs_monitor())
    for (m in c(fit$m0, 40L, 75L)) {
        clean <- fs_fit(fit, m)
        expect_identical(unname(clean$subset), unname(fit$membership[, as.character(m)]))
        expect_identical(sum(clean$subset), m)
        expect_close(clean$cov, cov(as.matrix(hbk)[clean$subset, ]))
    }
    # The cut-off tends to the chi-square one with m.
    expect_close(forwardsearch:::distance_cutoff(1e7, 3, 0.975), sqrt(qchisq(0.975, 3)), 1e-5)
    out <- capture.output(print(fs_fit(fit)))
    expect_match(out[1], "m = 61 of 75 units \\(14 outside\\) on 3 variables$")
})
