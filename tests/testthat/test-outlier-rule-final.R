# The final test of the outlier rule: after a signal, every unit against the
# reweighted fit of the clean subset at the Sidak level, read against a
# plain-R oracle whose Beta and F points come from their closed forms.

# For p = 2 both laws have closed upper points at tail probability L:
# Beta(1, b) at 1 - L^(1 / b), F(2, v) at (v / 2) (L^(-2 / v) - 1).
closed_cutoffs_p2 <- function(w, L) {
    c(inside = (w - 1)^2 / w * (1 - L^(2 / (w - 3))),
      outside = (w^2 - 1) * 2 / (w * (w - 2)) * ((w - 2) / 2) * (L^(-2 / (w - 2)) - 1))
}

test_that("the final test's cut-offs are the scaled Beta and F points at the Sidak level", {
    for (w in c(8, 25, 180, 4000)) for (L in c(0.05, 1e-4, 5e-8)) {
        expect_equal(forwardsearch:::final_cutoffs(w, 2L, L), closed_cutoffs_p2(w, L),
                     tolerance = 1e-10, label = paste(w, L))
    }
    for (n in c(20, 200, 1e5)) for (alpha in c(0.01, 0.05)) {
        level <- forwardsearch:::sidak_level(alpha, n)
        # the power of 1 - level rounds by about n times the unit roundoff
        expect_equal(1 - (1 - level)^n, alpha, tolerance = 1e-8)
    }
})

# The rule's decision, by hand from the membership: the units outside the
# homogeneous part, and those the Sidak test declares from the fit of the
# units kept below the 97.5% scaled-F point from the subset before the
# signal, of at least half the sample (or the homogeneous part, if
# smaller), its covariance corrected by the factor of trimming m of n; no
# unit from that test where it would declare more than n - h.
final_oracle <- function(fit, alpha = 0.01) {
    out <- fit$outliers
    x <- fit$data
    n <- nrow(x)
    p <- ncol(x)
    col <- function(m) fit$membership[, m - fit$m0 + 1L] == 1L
    outside <- if (out$homogeneous < n) which(!col(out$homogeneous)) else integer()
    h <- as.integer(ceiling((n + p + 1) / 2))
    m <- min(out$homogeneous, max(out$signal, h))
    inside <- col(m)
    d2 <- mahalanobis(x, colMeans(x[inside, ]), cov(x[inside, ]))
    shrink <- (n / m) * pchisq(qchisq(m / n, p), p + 2)
    keep <- d2 * shrink < (m^2 - 1) * p / (m * (m - p)) * qf(0.975, p, m - p)
    w <- sum(keep)
    d2 <- mahalanobis(x, colMeans(x[keep, ]), cov(x[keep, ]))
    cut <- closed_cutoffs_p2(w, 1 - (1 - alpha)^(1 / n))
    tested <- unname(which(ifelse(keep, d2 > cut[["inside"]], d2 > cut[["outside"]])))
    if (length(tested) > n - h)
        tested <- integer()
    list(units = sort(union(outside, tested)), tested = tested, kept = w, m = m)
}

# n = 200, p = 2, units 181-200 shifted by 2.5: seed 11 signals at m = 178
# and superimposition does not confirm it; seed 22 confirms 197 units
# homogeneous and the final test adds one of the shifted units; seed 1
# gives no signal.
shifted_sample <- function(seed) {
    set.seed(seed)
    x <- matrix(rnorm(400), 200, 2)
    x[181:200, ] <- x[181:200, ] + 2.5
    x
}

test_that("the final test declares what the oracle declares, confirmed or not", {
    for (seed in c(11, 22)) {
        fit <- fs_search(shifted_sample(seed), monitor = c("minOutside", "membership"))
        out <- fit$outliers
        want <- final_oracle(fit)
        f <- out$trace$final
        expect_identical(out$units, want$units, label = seed)
        expect_identical(f$units, want$tested, label = seed)
        expect_identical(f$kept, want$kept, label = seed)
        expect_identical(f$m, want$m, label = seed)
        expect_true(length(f$added) > 0L, label = seed)
        expect_true(all(f$added %in% 181:200), label = seed)
    }
    # Unconfirmed: the two stages declare nothing, the final test the units.
    out <- fs_search(shifted_sample(11))$outliers
    expect_identical(out$homogeneous, 200L)
    expect_gt(length(out$units), 0L)
    expect_true(all(out$units %in% 181:200))
    expect_false("unconfirmed" %in% names(out$notes))
    text <- paste(capture.output(print(out)), collapse = " ")
    expect_match(text, paste0("not confirmed by superimposition, ", length(out$units),
                              " outlying \\(", length(out$units), " by the final test\\)"))
    expect_match(gsub("\\s+", " ", text),
                 paste0("Final test: from the subset of m = ", out$signal))
    # No signal, no final test.
    out <- fs_search(shifted_sample(1))$outliers
    expect_true(is.na(out$signal))
    expect_null(out$trace$final)
    expect_length(out$units, 0L)
})

test_that("the known data sets keep their outliers, none added by the final test", {
    skip_if_not_installed("robustbase")
    skip_if_not_installed("mclust")
    notes <- mclust::banknote
    cases <- list(
        hbk = list(x = robustbase::hbk[, 1:3], units = 1:14, signal = 61L),
        # the 15 forgeries of Flury and Riedwyl's second group (notes 111,
        # 116, ..., 194, numbered here among the 100 forgeries)
        forgeries = list(x = notes[notes$Status == "counterfeit", -1L],
                         units = c(11L, 16L, 38L, 48L, 60L, 61L, 62L, 67L, 68L, 71L, 80L, 82L,
                                   87L, 92L, 94L), signal = 84L),
        starsCYG = list(x = robustbase::starsCYG, units = c(7L, 11L, 20L, 30L, 34L),
                        signal = NULL))
    for (name in names(cases)) {
        case <- cases[[name]]
        out <- fs_search(case$x)$outliers
        expect_identical(out$units, case$units, label = name)
        if (!is.null(case$signal))
            expect_identical(out$signal, case$signal, label = name)
        expect_length(out$trace$final$added, 0L)
    }
})

test_that("the clean fit marks the units the final test declares in the homogeneous part", {
    fit <- fs_search(shifted_sample(22))
    out <- fit$outliers
    added <- out$trace$final$added
    expect_gt(length(added), 0L)
    clean <- fs_fit(fit)
    expect_identical(clean$m, out$homogeneous)
    expect_identical(unname(which(clean$outlying)), out$units)
    expect_true(all(clean$subset[added]))
    expect_identical(subset(as.data.frame(clean), outlying)$unit, out$units)
    expect_match(paste(capture.output(print(clean)), collapse = " "),
                 paste0("units \\(", 200L - out$homogeneous, " outside, ", length(added),
                        " of the subset declared by the final test\\)"))
    # Another step: the units outside its subset, as before.
    other <- fs_fit(fit, 150L)
    expect_identical(other$outlying, !other$subset)
})
