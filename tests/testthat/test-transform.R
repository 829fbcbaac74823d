# Power transformations to multivariate normality along the search:
# fs_transform(), fs_fan() and the likelihood under them.

transform_fixture <- function(n = 80, seed = 1) {
    set.seed(seed)
    z <- matrix(stats::rnorm(n * 3), n) %*% chol(matrix(c(1, 0.5, 0.3, 0.5, 1, 0.4, 0.3, 0.4, 1),
                                                         3))
    y <- cbind(a = exp(0.5 * z[, 1]), b = (2 + 0.5 * z[, 2])^2, c = 4 + z[, 3])
    rownames(y) <- seq_len(n)
    y
}

test_that("the native likelihood, gradient and Hessian equal the plain-R ones and the reference's", {
    y <- transform_fixture(60)
    data <- list(boxcox = y, yeojohnson = sweep(y, 2L, c(1, 4, 4)))  # negatives and near zeros
    data$yeojohnson[1, 1] <- 0
    lambdas <- list(c(1, 1, 1), c(0, 0.5, 2), c(1e-9, -0.7, 3), c(2, -1e-10, 0.2))
    rows <- sort(sample(60, 45))
    for (family in names(data)) {
        terms <- forwardsearch:::transform_terms(data[[family]], family)
        subset <- forwardsearch:::terms_rows(terms, rows)
        base <- reference_loglik(data[[family]][rows, ], lambdas[[1]], family)
        for (lambda in lambdas) {
            label <- paste(family, paste(lambda, collapse = " "))
            native <- forwardsearch:::native_loglik(terms, rows, lambda, 2L)
            plain <- forwardsearch:::transform_loglik(subset, lambda, 2L)
            expect_equal(native, lapply(plain, unname), tolerance = 1e-10, label = label)
            # The likelihood differs from the reference by a constant only.
            expect_equal(native$value - forwardsearch:::native_loglik(terms, rows, lambdas[[1]])$value,
                         reference_loglik(data[[family]][rows, ], lambda, family) - base,
                         tolerance = 1e-9, label = label)
            h <- 1e-5
            numeric_gradient <- vapply(seq_along(lambda), function(j) {
                e <- replace(numeric(3), j, h)
                (reference_loglik(data[[family]][rows, ], lambda + e, family) -
                 reference_loglik(data[[family]][rows, ], lambda - e, family)) / (2 * h)
            }, 0)
            expect_equal(native$gradient, unname(numeric_gradient), tolerance = 1e-6, label = label)
            numeric_hessian <- vapply(seq_along(lambda), function(j) {
                e <- replace(numeric(3), j, h)
                (forwardsearch:::transform_loglik(subset, lambda + e, 2L)$gradient -
                 forwardsearch:::transform_loglik(subset, lambda - e, 2L)$gradient) / (2 * h)
            }, numeric(3))
            expect_equal(native$hessian, unname(numeric_hessian), tolerance = 1e-6, label = label)
        }
    }
})

test_that("at m = n the estimate and the test equal car's powerTransform and testTransform", {
    skip_if_not_installed("car")
    y <- transform_fixture(120)
    cases <- list(list(family = "boxcox", car = "bcPower", data = y, lambda0 = c(1, 1, 1)),
                  list(family = "boxcox", car = "bcPower", data = y, lambda0 = c(0, 0.5, 1)),
                  list(family = "yeojohnson", car = "yjPower", data = sweep(y, 2L, c(1, 3, 4)),
                       lambda0 = c(1, 1, 1)))
    for (case in cases) {
        fit <- fs_transform(case$data, lambda0 = case$lambda0, family = case$family)
        car_fit <- car::powerTransform(case$data, family = case$car)
        last <- length(fit$m)
        expect_equal(unname(fit$estimates[last, ]), unname(stats::coef(car_fit, round = FALSE)),
                     tolerance = 1e-4, label = case$family)
        expect_equal(unname(fit$statistic[last]),
                     car::testTransform(car_fit, case$lambda0)$LRT, tolerance = 1e-6,
                     label = paste(case$family, paste(case$lambda0, collapse = " ")))
    }
})

test_that("the estimate at every step is the ML estimate on that step's subset", {
    y <- transform_fixture(60)
    fit <- fs_transform(y, lambda0 = c(0, 0.5, 1))
    z <- transform(fit)
    membership <- fs_search(z, start = fit$start, monitor = "membership")$membership
    for (m in c(fit$m0, 30L, 45L, 60L)) {
        t <- m - fit$m0 + 1L
        subset <- y[membership[, t], ]
        best <- reference_max(subset, unname(fit$estimates[t, ]), "boxcox")
        expect_equal(unname(fit$estimates[t, ]), best$lambda, tolerance = 1e-5, label = m)
        expect_equal(unname(fit$statistic[t]),
                     2 * (best$value - reference_loglik(subset, c(0, 0.5, 1), "boxcox")),
                     tolerance = 1e-6, label = m)
    }
    expect_true(all(fit$converged))
})

test_that("outliers join last, and the estimate before they do is that of the clean units", {
    set.seed(4)
    y <- inverse_box_cox_sample(80, c(0, 0.5, 1), mean = 1, sd = 0.5)
    z <- 1 + 0.5 * matrix(stats::rnorm(12), 4) + rep(c(-2, 2, 2), each = 4)
    y[1:4, ] <- cbind(exp(z[, 1]), (1 + 0.5 * z[, 2])^2, 1 + z[, 3])
    fit <- fs_transform(y, lambda0 = c(0, 0.5, 1))
    expect_setequal(fit$joined[1:4], 77:80)
    clean <- reference_max(y[-(1:4), ], c(0, 0.5, 1), "boxcox")
    expect_equal(unname(fit$estimates["76", ]), clean$lambda, tolerance = 1e-5)
    all_units <- reference_max(y, c(0, 0.5, 1), "boxcox")
    expect_gt(max(abs(all_units$lambda - clean$lambda)), 0.1)  # the outliers do pull
})

test_that("the native path of the estimates equals the plain-R one", {
    y <- transform_fixture(50)
    for (family in c("boxcox", "yeojohnson")) {
        data <- if (family == "boxcox") y else y - 3
        search <- fs_search(data, monitor = "membership")
        terms <- forwardsearch:::transform_terms(data, family)
        native <- forwardsearch:::monitor_lambda(terms, search$membership, search$m, c(1, 1, 1))
        plain <- forwardsearch:::monitor_lambda(terms, search$membership, search$m, c(1, 1, 1),
                                                native = FALSE)
        expect_equal(native, plain, tolerance = 1e-8, label = family)
    }
})

test_that("the fan's statistic is the signed root of the profile LR test on the subset", {
    y <- transform_fixture(50)[, 1:2]
    fan <- fs_fan(y, around = c(0, 1))
    curves <- as.data.frame(fan)
    for (v in c("a", "b")) for (l in c(0, 1)) {
        curve <- curves[curves$variable == v & curves$lambda == l, ]
        lambda <- c(1, 1)
        j <- match(v, colnames(y))
        lambda[j] <- l
        search <- fs_search(transform(fan, lambda), monitor = "membership")
        for (m in c(30L, 50L)) {
            subset <- y[search$membership[, m - search$m0 + 1L], ]
            full <- reference_max(subset, c(0.5, 0.5), "boxcox")
            null <- reference_max(subset, replace(full$lambda, j, l), "boxcox", free = -j)
            expected <- sign(full$lambda[j] - l) * sqrt(2 * (full$value - null$value))
            expect_equal(curve$statistic[curve$m == m], expected, tolerance = 1e-5,
                         label = paste(v, l, m))
            expect_equal(curve$estimate[curve$m == m], full$lambda[j], tolerance = 1e-5)
        }
    }
})

test_that("the fan keeps the right power inside the band and sends a wrong one out", {
    set.seed(3)
    y <- inverse_box_cox_sample(150, c(0, 1), mean = 0, sd = 0.6)
    fan <- fs_fan(y, around = c(0, 1), vars = 1)
    final <- summary(fan)$table
    expect_true(final$inside[final$lambda == 0])
    expect_false(final$inside[final$lambda == 1])
    expect_lt(final$final[final$lambda == 1], -2.58)  # the log asks for a lower power than 1
})

test_that("fan searches in forked workers give the curves of one process", {
    skip_on_os("windows")
    y <- transform_fixture(40)
    # No warning: every piece's reply came back from its worker.
    expect_no_warning(forked <- fs_fan(y, around = c(0, 1), cores = 2))
    expect_identical(forked$curves, fs_fan(y, around = c(0, 1), cores = 1)$curves)
})

test_that("Box-Cox refuses non-positive data, naming the column and pointing to Yeo-Johnson", {
    y <- transform_fixture(30)
    y[3, "b"] <- 0
    y[5, "c"] <- -1
    for (call in list(quote(fs_transform(y)), quote(fs_fan(y))))
        expect_error(eval(call), "b \\(smallest 0\\), c \\(smallest -1\\).*yeojohnson")
    expect_s3_class(fs_transform(y, family = "yeojohnson"), "fs_transform")
})

test_that("transform() gives the normalised transformation, which fs_search() takes", {
    y <- transform_fixture(40)
    fit <- fs_transform(y)
    g <- exp(colMeans(log(y)))
    z <- transform(fit, lambda = c(0, 0.5, 2))
    expect_equal(unname(z[, 1]), unname(g[1] * log(y[, 1])))
    expect_equal(unname(z[, 2]), unname((y[, 2]^0.5 - 1) / (0.5 * g[2]^-0.5)))
    expect_equal(unname(z[, 3]), unname((y[, 3]^2 - 1) / (2 * g[3])))
    expect_equal(transform(fit), fit$transformed)
    expect_equal(dimnames(z), dimnames(y))
    # Yeo-Johnson of positive data: the normalised Box-Cox of y + 1.
    yj <- fs_transform(y, family = "yeojohnson")
    g1 <- exp(colMeans(log(y + 1)))
    expect_equal(unname(transform(yj, c(0.5, 0.5, 0.5))[, 1]),
                 unname(((y[, 1] + 1)^0.5 - 1) / (0.5 * g1[1]^-0.5)))
    expect_s3_class(fs_search(z), "fs_search")
})

test_that("both results print, summarise, tabulate and plot", {
    y <- transform_fixture(40)
    fit <- fs_transform(y)
    expect_output(print(fit), "Box-Cox transformations along a forward search on 40 units")
    expect_output(print(fit), "Test of lambda = lambda0 at m = n: LR")
    expect_output(print(summary(fit)), "lambda_a")
    table <- as.data.frame(fit)
    expect_named(table, c("m", "lambda_a", "lambda_b", "lambda_c", "statistic", "p.value"))
    expect_equal(table$p.value, stats::pchisq(table$statistic, 3, lower.tail = FALSE))
    fan <- fs_fan(y, around = c(0, 1), vars = c("a", "c"))
    expect_output(print(fan), "Ending inside \\+-2.58")
    expect_output(print(summary(fan)), "last_inside")
    expect_setequal(unique(as.data.frame(fan)$variable), c("a", "c"))
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    expect_invisible(plot(fit))
    expect_invisible(plot(fan))
    grDevices::dev.off()
    unlink(file)
})

test_that("wrong arguments are refused by name", {
    y <- transform_fixture(30)
    cases <- list(list(quote(fs_transform(y, lambda0 = c(1, 2))), "'lambda0'"),
                  list(quote(fs_transform(y, family = "logit")), "'family'"),
                  list(quote(fs_fan(y, around = c(0, 0))), "'around'"),
                  list(quote(fs_fan(y, vars = "d")), "'vars'.*unknown: d"),
                  list(quote(fs_fan(y, vars = 4)), "'vars'"),
                  list(quote(transform(fs_transform(y), lambda = NA)), "'lambda'"))
    for (case in cases) expect_error(eval(case[[1]]), case[[2]])
})

test_that("print says from which step the test stays on its side of the 99% point", {
    cases <- list(list(c(20, 1, 1), "stays below its 99% point from m = 11 to m = n"),
                  list(c(1, 1, 1), "below its 99% point from m = 10 \\(every step\\)"),
                  list(c(1, 20, 1, 20, 20), "stays above its 99% point from m = 13 to m = n"))
    for (case in cases)
        expect_match(forwardsearch:::describe_last_run(case[[1]], 9L + seq_along(case[[1]]), 11),
                     case[[2]])
})
