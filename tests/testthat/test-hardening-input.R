# Wrong calls of the R functions: each must stop in R, before any native
# call, with a message that names the argument and what is wrong with it.
# The whole table runs in a child process, so that a call that crashed R
# instead of stopping fails the test rather than the test run.

set.seed(606)
good_x <- matrix(rnorm(40), 20, 2)
fit <- fs_search(good_x, start = 1:4, monitor = fs_monitor())

# Function, arguments, pattern the message must match.
bad_calls <- list(
    list("fs_search", list(x = letters), "'x' must be a numeric"),
    list("fs_search", list(x = data.frame(a = 1:20, b = letters[1:20])),
         "'x' must have numeric columns only; not numeric: b"),
    list("fs_search", list(x = replace(good_x, 3, NA)), "'x' must not contain NA"),
    list("fs_search", list(x = replace(good_x, 3, NaN)), "'x' must not contain NA, NaN"),
    list("fs_search", list(x = replace(good_x, 3, -Inf)), "'x' must not contain .* infinite"),
    list("fs_search", list(x = good_x[1:2, ]), "'x' must have more rows than columns"),
    list("fs_search", list(x = good_x, start = "random", m0 = 2), "'m0' must be between 3 and 20"),
    list("fs_search", list(x = good_x, start = "random", m0 = 21), "'m0' must be between 3 and 20"),
    list("fs_search", list(x = good_x, start = 1:4, m0 = 5), "'m0' \\(5\\) must equal"),
    list("fs_search", list(x = good_x, start = c(1, 2, 2, 5)), "'start' must not repeat"),
    list("fs_search", list(x = good_x, start = c(0, 1, 2)), "'start' must hold unit numbers between 1 and 20"),
    list("fs_search", list(x = good_x, start = c(1, 2, 21)), "'start' must hold unit numbers"),
    list("fs_search", list(x = good_x, start = 1:2), "'start' must hold between p \\+ 1"),
    list("fs_search", list(x = good_x, start = NA), "'start'"),
    list("fs_search", list(x = good_x, scaled = "yes"), "'scaled' must be TRUE or FALSE"),
    list("fs_search", list(x = good_x, start = "foo"), "'start' must be one of"),
    list("fs_search", list(x = good_x, start = 1:4, seed = "a"), "'seed' must be a single whole"),
    list("fs_search", list(x = cbind(good_x, 3)), "'x' has constant columns"),
    list("fs_random_starts", list(x = cbind(good_x, 3)), "'x' has constant columns"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "foo"), "'method' must be one of"),
    list("fs_search", list(x = good_x, monitor = "median"), "'monitor' names unknown"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, levels = c(0.5, 1.2)), "'levels'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, levels = c(0, 0.5)), "'levels'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, levels = 1), "'levels'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, levels = NA_real_), "'levels'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "bisection", tolerance = 0),
         "'tolerance' must be a single positive number"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "bisection", tolerance = -1e-8),
         "'tolerance' must be a single positive number"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 2), "'m0' must be between"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 20), "'m0' must be between"),
    list("fs_envelope", list(n = 1, p = 1, m0 = 1), "'n' must be between"),
    list("fs_envelope", list(n = 20, p = 0, m0 = 4), "'p' must be between"),
    list("fs_random_starts", list(x = good_x, k = 0), "'k' must be between 1"),
    list("fs_random_starts", list(x = good_x, k = 2.5), "'k' must be a single whole number"),
    list("fs_random_starts", list(x = good_x, m0 = 2), "'m0' must be between 3"),
    list("fs_random_starts", list(x = good_x, m0 = 20), "'m0' must be between 3 and 19"),
    list("fs_random_starts", list(x = replace(good_x, 1, Inf)), "'x' must not contain"),
    list("fs_random_starts", list(x = good_x[1:3, ]), "'x' must have at least p \\+ 2 rows"),
    list("fs_outliers", list(fit = unclass(fit)), "'fit' must be a forward search"),
    list("fs_outliers", list(fit = fit, alpha = 0), "'alpha' must be a single number between"),
    list("fs_outliers", list(fit = fit, alpha = 0.7), "'alpha'"),
    list("fs_boxplot", list(x = good_x, inner = 0), "'inner' must be a number strictly between"),
    list("fs_boxplot", list(x = good_x, outer = 1.5), "'outer' must be a number strictly between"),
    list("fs_boxplot", list(x = good_x, inner = 0.9, outer = 0.5), "'outer' must be greater"),
    list("fs_boxplot", list(x = good_x[, 1, drop = FALSE]), "'x' must have at least 2 columns"),
    list("fs_boxplot", list(x = replace(good_x, 2, NaN)), "'x' must hold finite values"),
    list("fs_boxplot", list(x = matrix(letters[1:8], 4)), "'x' must be a numeric"),
    list("bspline_curve", list(x = 1:5, y = 1:4), "'x' and 'y' must have the same length"),
    list("bspline_curve", list(x = 1:3, y = 1:3), "at least 4 control points"),
    list("points_beyond", list(x = 1:3, y = 1:2, curve_x = 1:4, curve_y = 1:4, center = c(0, 0)),
         "'x' and 'y' must have the same length"),
    list("points_beyond", list(x = 1:3, y = 1:3, curve_x = 1:4, curve_y = 1:5, center = c(0, 0)),
         "'curve_x' and 'curve_y' must have the same length"),
    list("points_beyond", list(x = 1:3, y = 1:3, curve_x = 1:4, curve_y = 1:4, center = 0),
         "'center' must be two finite numbers"),
    list("points_beyond", list(x = 1:3, y = 1:3, curve_x = 1:4, curve_y = 1:4, center = c(0, 0),
                               initial = c(0, 1)), "'initial' must be one number or one per point"))

test_that("every wrong call stops in R with a message that names the argument", {
    messages <- in_child(function(calls) {
        ns <- asNamespace("forwardsearch")
        vapply(calls, function(cl) {
            tryCatch({
                do.call(get(cl[[1]], envir = ns), cl[[2]])
                NA_character_
            }, error = function(e) conditionMessage(e))
        }, "")
    }, list(bad_calls))
    for (k in seq_along(bad_calls)) {
        label <- sprintf("%s(%s)", bad_calls[[k]][[1]], paste(names(bad_calls[[k]][[2]]), collapse = ", "))
        expect_false(is.na(messages[k]), label = paste(label, "stopped"))
        expect_match(messages[k], bad_calls[[k]][[3]], label = label)
    }
})
