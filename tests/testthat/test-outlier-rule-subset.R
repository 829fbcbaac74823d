# The outlier rule reads the subset at the signal. Without monitored
# membership it recomputes that subset from the fit of the step before; it
# must then give exactly the engine's subset, or decline and fall back.

lean_monitor <- setdiff(monitor_names, c("distances", "membership"))

# The value of expr, with the number of calls of the internal function
# 'fun' it made as attribute "calls".
count_calls <- function(fun, expr) {
    ns <- asNamespace("forwardsearch")
    counter <- new.env()
    counter$n <- 0L
    count <- bquote(assign("n", .(counter)$n + 1L, envir = .(counter)))
    suppressMessages(trace(fun, count, print = FALSE, where = ns))
    on.exit(suppressMessages(untrace(fun, where = ns)))
    structure(list(value = expr), calls = counter$n)
}

test_that("the recomputed subset is the engine's subset wherever it answers", {
    set.seed(41)
    shifted <- rbind(matrix(rnorm(180 * 3), 180, 3), matrix(rnorm(20 * 3, 3), 20, 3))
    cases <- list(normal = list(matrix(rnorm(150 * 4), 150, 4), FALSE),
                  shifted = list(shifted, FALSE),
                  scaled = list(shifted, TRUE),
                  ties = list(matrix(sample(0:4, 90 * 2, TRUE), 90, 2), FALSE))
    for (name in names(cases)) {
        x <- cases[[name]][[1]]
        scaled <- cases[[name]][[2]]
        # Integer data meet singular fits at some steps; the warning says so.
        full <- suppressWarnings(fs_search(x, start = "random", seed = 1, scaled = scaled,
                                           monitor = fs_monitor()))
        lean <- full
        lean$membership <- NULL
        steps <- seq.int(full$m0 + 1L, full$n - 1L)
        answered <- 0L
        for (m in steps) {
            inside <- recomputed_subset(lean, m)
            if (is.null(inside)) next
            answered <- answered + 1L
            expect_identical(inside, unname(full$membership[, m - full$m0 + 1L]),
                             label = paste(name, "m =", m))
        }
        # Continuous data leave no ties, so it answers almost everywhere;
        # integer data tie at most steps and decline there.
        if (name == "ties")
            expect_lt(answered, length(steps) / 2, label = name)
        else
            expect_gt(answered, 0.9 * length(steps), label = name)
    }
})

test_that("the rule declares the same units with and without membership, in one search", {
    skip_if_not_installed("robustbase")
    set.seed(42)
    planted <- rbind(matrix(rnorm(570 * 5), 570, 5), matrix(rnorm(30 * 5, 2.5), 30, 5))
    data <- list(hbk = robustbase::hbk[, 1:3], planted = planted,
                 ties = matrix(sample(0:5, 120 * 2, TRUE), 120, 2))
    for (name in names(data)) {
        x <- data[[name]]
        full <- without_doubts(fs_search(x, monitor = fs_monitor()))
        counted <- without_doubts(count_calls("run_search", fs_search(x, monitor = lean_monitor)))
        lean <- counted$value
        expect_null(lean$membership)
        expect_identical(lean$outliers[c("units", "signal", "homogeneous")],
                         full$outliers[c("units", "signal", "homogeneous")], label = name)
        if (name != "ties")
            expect_identical(attr(counted, "calls"), 1L, label = paste(name, "searches"))
    }
    expect_identical(fs_search(data$hbk, monitor = lean_monitor)$outliers$units, 1:14)
})

test_that("fs_outliers with the arguments fs_search used returns its result without a second rule", {
    skip_if_not_installed("robustbase")
    fit <- fs_search(robustbase::hbk[, 1:3], envelope = "exact")
    same <- count_calls("outlier_rule", fs_outliers(fit, envelope = "exact"))
    expect_identical(same$value, fit$outliers)
    expect_identical(attr(same, "calls"), 0L)
    other <- count_calls("outlier_rule", fs_outliers(fit, alpha = 0.05, envelope = "exact"))
    expect_identical(attr(other, "calls"), 1L)
    expect_identical(other$value$alpha, 0.05)
})
