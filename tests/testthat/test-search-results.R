test_that("fs_search shapes its statistics for R, with names kept", {
    set.seed(21)
    x <- data.frame(a = rnorm(30), b = rnorm(30), c = runif(30), row.names = paste0("u", 1:30))
    fit <- fs_search(x, start = c(3, 8, 12, 20, 25))
    steps <- 26L
    expect_s3_class(fit, "fs_search")
    expect_identical(fit$m, 5:30)
    expect_identical(dim(fit$distances), c(30L, steps))
    expect_identical(rownames(fit$distances), paste0("u", 1:30))
    expect_identical(colnames(fit$means), c("a", "b", "c"))
    expect_identical(dim(fit$covariances), c(3L, 3L, steps))
    expect_type(fit$membership, "logical")
    expect_length(fit$minOutside, steps - 1)
    # Each covariance is that of the subset the membership names.
    for (t in c(1, 10, steps)) {
        S <- cov(as.matrix(x)[fit$membership[, t], ])
        expect_equal(unname(fit$covariances[, , t]), unname(S), tolerance = tol_lapack)
        expect_equal(unname(fit$means[t, ]), unname(colMeans(x[fit$membership[, t], ])),
                     tolerance = tol_summation)
    }
    # A unit joins at the step after its last step outside the subset.
    late <- names(which.max(fit$joined))
    t_join <- match(max(fit$joined), fit$m)
    expect_false(fit$membership[late, t_join - 1])
    expect_true(all(fit$membership[late, t_join:steps]))
    boundary <- as.data.frame(fit)
    expect_identical(names(boundary), c("m", "maxInside", "mthDistance", "minOutside", "nextDistance"))
    expect_true(is.na(boundary$minOutside[steps]))
})

test_that("a start of p + 1 units puts each of them at distance (m - 1) / sqrt(m)", {
    # The fit on m = p + 1 units interpolates them: each has leverage
    # 1 - 1/m. The tie is exact, so rounding, and with it the BLAS, decides
    # which of these units the next subset keeps.
    set.seed(24)
    for (p in c(1L, 2L, 5L)) {
        x <- matrix(rnorm(40 * p), 40, p)
        start <- sample(40, p + 1L)
        fit <- fs_search(x, start = start, monitor = "distances")
        expect_close(fit$distances[start, 1], rep(p / sqrt(p + 1), p + 1), label = paste("p =", p))
    }
})

test_that("a unit joins at the step after its last one outside the subset", {
    # m = 3 .. 6; units always in, in from the second step, out once and
    # back, and in only at the last step.
    membership <- rbind(always = c(TRUE, TRUE, TRUE, TRUE), second = c(FALSE, TRUE, TRUE, TRUE),
                        back = c(TRUE, FALSE, TRUE, TRUE), last = c(FALSE, FALSE, FALSE, TRUE))
    expect_identical(forwardsearch:::joining_step(membership, 3:6),
                     c(always = 3L, second = 4L, back = 5L, last = 6L))
})

test_that("the start methods give valid starts and the random one follows the seed", {
    set.seed(22)
    x <- matrix(rnorm(60 * 3), 60, 3)
    for (method in c("boxplot", "random", if (requireNamespace("robustbase", quietly = TRUE)) "mcd")) {
        fit <- fs_search(x, start = method, seed = 5, envelope = "exact")
        expect_true(fit$m0 >= 4 && !anyDuplicated(fit$start), label = method)
    }
    a <- fs_search(x, start = "random", seed = 9, m0 = 6, envelope = "exact")
    b <- fs_search(x, start = "random", seed = 9, m0 = 6, envelope = "exact")
    expect_identical(a$start, b$start)
    expect_length(a$start, 6)
    state <- .Random.seed
    fs_search(x, start = "random", seed = 1)
    expect_identical(.Random.seed, state)
})

test_that("large searches leave the n x T statistics out unless asked", {
    skip_unless_slow()
    set.seed(23)
    x <- matrix(rnorm(2500 * 2), 2500, 2)
    expect_message(fit <- fs_search(x, start = 1:3), "not monitored by default")
    expect_null(fit$distances)
    expect_null(fit$membership)
    expect_length(fit$minOutside, 2500 - 3)
})

test_that("fs_search declares units 1 to 14 of the Hawkins-Bradu-Kass data", {
    skip_if_not_installed("robustbase")
    x <- robustbase::hbk[, 1:3]
    for (start in c("boxplot", "mcd")) {
        fit <- fs_search(x, start = start)
        expect_identical(fit$outliers$units, 1:14, label = start)
        expect_identical(fs_outliers(fit)$homogeneous, 61L)
    }
})

test_that("the outlier rule signals in about alpha of outlier-free samples", {
    skip_unless_slow()
    set.seed(2026)
    declared <- vapply(1:200, function(i) {
        fit <- fs_search(matrix(rnorm(500), 100, 5), monitor = c("minOutside", "membership"))
        length(fit$outliers$units) > 0
    }, NA)
    message("outlier-free samples with outliers declared: ", sum(declared), " of 200")
    expect_lte(mean(declared), 0.02)
})

test_that("print, summary and plot methods run and return their object", {
    set.seed(24)
    x <- rbind(matrix(rnorm(80 * 2), 80, 2), matrix(rnorm(6 * 2, 6), 6, 2))
    fit <- fs_search(x)
    expect_output(print(fit), "Forward search on 86 units")
    expect_output(print(summary(fit)), "boundary")
    expect_true(all(81:86 %in% fit$outliers$units))
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    expect_invisible(plot(fit, which = plot_kinds))
    grDevices::dev.off()
    expect_gt(file.size(file), 1000)
})

test_that("a search past the default cell limit says what it left out and plots it on demand", {
    set.seed(25)
    x <- matrix(rnorm(1100 * 2), 1100, 2)
    expect_message(lean <- fs_search(x, start = 1:3), "not monitored by default")
    expect_null(lean$distances)
    expect_output(print(lean), "Not kept, to save memory: distances and membership")
    full <- fs_search(x, start = 1:3, monitor = fs_monitor())
    expect_identical(monitored_statistic(lean, "distances"), full$distances)
    expect_identical(monitored_statistic(lean, "membership"), full$membership)
    expect_identical(lean$outliers, full$outliers)
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    expect_invisible(plot(lean, which = "distances"))
    grDevices::dev.off()
    unlink(file)
})

test_that("a search expected to take long is announced with its estimate", {
    expect_message(announce_long_search(search_seconds(20000, 5, 6), "The search"),
                   "The search will take about [0-9.]+ s on a current machine; Ctrl-C stops it")
    expect_silent(announce_long_search(search_seconds(2000, 5, 6), "The search"))
    # The estimate follows the n^2 p^2 growth of the work.
    expect_equal(search_seconds(8000, 5, 6) / search_seconds(2000, 5, 6), 16, tolerance = 0.01)
    expect_gt(search_seconds(2000, 20, 21) / search_seconds(2000, 5, 6), 6)
})

test_that("the outlying units are unnamed integers with and without monitored membership", {
    skip_if_not_installed("robustbase")
    x <- robustbase::hbk[, 1:3]
    rownames(x) <- paste0("u", seq_len(nrow(x)))
    for (monitor in list(fs_monitor(), "minOutside")) {
        out <- fs_outliers(fs_search(x, monitor = monitor))
        expect_identical(out$units, 1:14, label = paste(monitor, collapse = " "))
        expect_identical(out$names, paste0("u", 1:14))
    }
})
