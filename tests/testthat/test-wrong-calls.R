# Wrong calls: each must stop in R with a message that names the argument
# and what is wrong with it. Exported functions refuse at their boundary;
# the internal wrappers of the native routines stop on their invariants
# (stopifnot), and on non-finite coordinates .C itself refuses. The whole
# table runs in a child process, so that a call that crashed R instead of
# stopping fails the test rather than the test run.

set.seed(606)
good_x <- matrix(rnorm(40), 20, 2)
fit <- fs_search(good_x, start = 1:4, monitor = fs_monitor())
small_x <- matrix(rnorm(20), 10, 2)
box_x <- matrix(rnorm(40), 20)
one_var <- cbind(z = c(3, 8, 1, 15, 12, 6, 9, 20, 11, 2, 14, 5, 17, 7, 10, 19, 4, 13, 18, 16))
square <- c(1, -1, -1, 1, 1)
boxplots <- fs_boxplot(good_x)
# A column that is the sum of two others, and a column on a line with
# another (each up to rounding).
summed <- cbind(good_x, rnorm(20), good_x[, 1] + good_x[, 2])
colnames(summed) <- c("a", "b", "c", "s")
lined <- cbind(u = round(good_x[, 1], 2), v = 2 * round(good_x[, 1], 2) + 1)
whole <- fs_search(good_x, start = 1:20, monitor = "minOutside")
scaled_fit <- fs_search(good_x, start = 1:4, scaled = TRUE)
starts <- fs_random_starts(good_x, k = 3, seed = 1)
no_groups <- fs_random_starts(good_x, k = 3, seed = 1, keep = "none")
# n T = 50000 (50000 - 6 + 1) passes 2^31 - 1: refused before any search.
large_x <- matrix(rnorm(50000 * 5), 50000, 5)

# Function, arguments, pattern the message must match.
bad_calls <- list(
    list("fs_search", list(x = letters), "'x' must be a numeric"),
    list("fs_search", list(x = data.frame(a = 1:20, b = letters[1:20])),
         "'x' must have numeric columns only; not numeric: b"),
    list("fs_search", list(x = replace(good_x, 3, NA)), "'x' has missing values \\(NA or NaN\\) in 1 row \\(3\\); na.action = na.omit"),
    list("fs_search", list(x = replace(good_x, 3, NaN)), "'x' has missing values \\(NA or NaN\\) in 1 row"),
    list("fs_search", list(x = replace(good_x, 3, -Inf)), "'x' must not contain infinite"),
    list("fs_search", list(x = good_x[1:2, ]), "'x' must have at least p \\+ 1 = 3 rows"),
    list("fs_search", list(x = good_x, na.action = "na.pass"), "'na.action' must be na.fail .* or na.omit"),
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
    list("fs_search", list(x = summed), "'x' has collinear columns.*1e-07.*: a, b, s$"),
    list("fs_search", list(x = lined), "'x' has collinear columns.*: u, v$"),
    list("fs_random_starts", list(x = summed), "'x' has collinear columns.*: a, b, s$"),
    list("fs_boxplot", list(x = lined), "lie on a line in variables 'u' and 'v' .*1e-07"),
    list("fs_boxplot", list(x = summed[, c("a", "s", "b")] %*% diag(c(1, 1, 1e-9)) +
                                  cbind(0, 0, summed[, "a"])),
         "lie on a line in variables 'V1' and 'V3'"),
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
    list("fs_random_starts", list(x = good_x[1:3, ]), "'x' must have at least p \\+ 2 = 4 rows"),
    list("fs_outliers", list(fit = unclass(fit)), "'fit' must be a forward search"),
    list("fs_outliers", list(fit = fit, alpha = 0), "'alpha' must be a single number between"),
    list("fs_outliers", list(fit = fit, alpha = 0.7), "'alpha'"),
    list("fs_outliers", list(fit = scaled_fit), "scaled distances change with the scale"),
    list("fs_outliers", list(fit = fit, envelope = "foo"), "'envelope' must be one of"),
    list("fs_outliers", list(fit = fit, envelope = 3), "'envelope' must be \"auto\""),
    list("fs_outliers", list(fit = fit, envelope = fs_envelope(30, 2, 4)), "'envelope' is for n = 30"),
    list("fs_outliers", list(fit = fit, nsim = 10), "'nsim' must be between 100"),
    list("fs_outliers", list(fit = fit, cluster = "foo"), "'cluster' must be a cluster"),
    list("fs_outliers", list(fit = fit, cores = 0), "'cores' must be between 1"),
    list("fs_outliers", list(fit = fit, cores = 1.5), "'cores' must be a single whole number"),
    list("fs_search", list(x = good_x, cores = 0), "'cores' must be between 1"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "simulation", cluster = 1),
         "'cluster' must be a cluster"),
    list("fs_boxplot", list(x = good_x, inner = 0), "'inner' must be a number strictly between"),
    list("fs_boxplot", list(x = good_x, outer = 1.5), "'outer' must be a number strictly between"),
    list("fs_boxplot", list(x = good_x, inner = 0.9, outer = 0.5), "'outer' must be greater"),
    list("fs_boxplot", list(x = good_x[, 1, drop = FALSE]), "'x' must have at least 2 columns"),
    list("fs_boxplot", list(x = replace(good_x, 2, NaN)), "'x' has missing values \\(NA or NaN\\) in 1 row \\(2\\)$"),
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
                               initial = c(0, 1)),
         "'initial' must be one number or one per point"),
    # fs_search, on small data
    list("fs_search", list(x = letters, start = 1:3), "'x' must be a numeric"),
    list("fs_search", list(x = replace(small_x, 3, NA), start = 1:3), "'x' has missing values"),
    list("fs_search", list(x = replace(small_x, 3, Inf), start = 1:3), "'x' must not contain"),
    list("fs_search", list(x = small_x[1:2, ], start = 1:2), "'x' must have at least p \\+ 1"),
    list("fs_search", list(x = small_x, start = 1:2), "'start' must hold between p \\+ 1"),
    list("fs_search", list(x = small_x, start = c(1, 2, 2)), "'start' must not repeat"),
    list("fs_search", list(x = small_x, start = c(0, 1, 2)),
         "'start' must hold unit numbers between 1 and 10"),
    list("fs_search", list(x = small_x, start = c(1, 2, 11)), "between 1 and 10"),
    list("fs_search", list(x = small_x, start = c(1, 2, 2.5)), "whole unit numbers"),
    list("fs_search", list(x = small_x, start = 1:3, monitor = "median"), "'monitor' names unknown"),
    list("fs_search", list(x = small_x, start = 1:3, scaled = NA), "'scaled' must be TRUE or FALSE"),
    list("fs_search", list(x = one_var, m0 = 1), "'m0' must be between 2 and 20"),
    list("fs_search", list(x = one_var, m0 = 2.5), "'m0' must be a single whole number"),
    # fs_envelope, every method
    list("fs_envelope", list(n = 10, p = 3, m0 = 3), "'m0' must be between 4 and 9"),
    list("fs_envelope", list(n = 10, p = 0, m0 = 3), "'p' must be between 1"),
    list("fs_envelope", list(n = 10, p = 2, m0 = 4, levels = c(0.5, 1)), "'levels'"),
    list("fs_envelope", list(n = 10, p = 2, m0 = 4, levels = NA), "'levels'"),
    list("fs_envelope", list(n = 10, p = 2, m0 = 4, method = "bisection", tolerance = 0),
         "'tolerance'"),
    list("fs_envelope", list(n = 10, p = 2, m0 = 4, method = "simulation", nsim = 1), "'nsim'"),
    list("fs_envelope", list(n = 20, p = 0, m0 = 4, method = "bisection"), "'p' must be between"),
    list("fs_envelope", list(n = 3, p = 2, m0 = 4, method = "bisection"), "'n' must be between 4"),
    list("fs_envelope", list(n = 20, p = 2.5, m0 = 4, method = "bisection"),
         "'p' must be a single whole number"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 21, method = "bisection"), "'m0' must be between"),
    list("fs_envelope", list(n = 20, p = 2, m0 = NA, method = "bisection"),
         "'m0' must be a single whole number"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, levels = "0.5", method = "bisection"),
         "'levels'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, levels = matrix(0.5), method = "bisection"),
         "'levels'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "bisection",
                             tolerance = c(1e-8, 1e-4)), "'tolerance'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "bisection", tolerance = NA_real_),
         "'tolerance'"),
    list("fs_envelope", list(n = 20, p = 2, m0 = 4, method = "simulation", start = "foo"),
         "'start' must be one of"),
    list("bisection_quantiles", list(n = 20, p = 2, m0 = 3, levels = 0.5), "m0 >= p \\+ 2"),
    list("fs_envelope", list(n = 100, p = 3, m0 = 4, method = c("simulation", "exact")),
         "'method' must be a single string, one of \"exact\", \"bisection\", \"simulation\", not 2"),
    list("fs_envelope", list(n = 100, p = 3, m0 = 4, method = "bisection", tolerance = Inf),
         "'tolerance' must be below 1e-07 \\(1% of the smallest of 'levels' and 1 - 'levels'\\)"),
    list("fs_envelope", list(n = 100, p = 3, m0 = 4, method = "bisection", tolerance = 0.5,
                             levels = 0.5), "'tolerance' must be below 0.005"),
    list("fs_envelope", list(n = 100, p = 3, m0 = 4, method = "bisection", tolerance = 1e-6,
                             levels = c(0.01, 0.99, 0.9999)), "'tolerance' must be below 1e-06"),
    # monitors longer than native code can take
    list("fs_search", list(x = large_x, start = 1:6, monitor = fs_monitor()),
         paste0("'monitor' asks for \"distances\" \\(n x T = 2,499,750,000 values, 20 GB\\) ",
                "and \"membership\" \\(n x T = 2,499,750,000 values, 10 GB\\).*",
                "monitor = setdiff\\(fs_monitor\\(\\), c\\(\"distances\", \"membership\"\\)\\), ",
                "or start from m0 >= 7052")),
    list("fs_search", list(x = large_x, start = "random", m0 = 6, monitor = "membership"),
         "'monitor' asks for \"membership\" \\(n x T = 2,499,750,000 values, 10 GB\\)"),
    list("fs_search", list(x = large_x, start = "random", monitor = c("minOutside", "distances")),
         "'monitor' asks for \"distances\" .* from m0 = 6"),
    # plots and their envelopes
    list("plot", list(x = fit, envelope = matrix(1, 2, 2)),
         "'envelope' must be an fs_envelope object for n, p and m0 of the search, as fs_envelope\\(20, 2, 4\\)"),
    list("plot", list(x = fit, which = "minOutside", envelope = fs_envelope(100, 2, 4)),
         "'envelope' is for n = 100 but the search has n = 20; draw it with fs_envelope\\(20, 2, 4\\)"),
    list("plot", list(x = fit, envelope = fs_envelope(20, 3, 5)),
         "'envelope' is for p = 3, m0 = 5 but the search has p = 2, m0 = 4"),
    list("plot", list(x = whole), "the \"minOutside\" plot needs units outside the subset.*m0 = n"),
    list("plot", list(x = starts, envelope = unclass(fs_envelope(20, 2, 3))),
         "'envelope' must be an fs_envelope object"),
    list("plot", list(x = starts, envelope = fs_envelope(20, 2, 4)),
         "'envelope' is for m0 = 4 but the search has m0 = 3"),
    # the units and labels of the plots, the plot kinds and ranges
    list("plot", list(x = fit, which = "distances", highlight = c(7, 100)),
         "'highlight' must hold unit numbers between 1 and 20, not 100"),
    list("plot", list(x = fit, which = "distances", highlight = "nope"),
         "'highlight' names units that are not in the data: nope"),
    list("plot", list(x = fit, which = "distances", highlight = c(TRUE, FALSE)),
         "'highlight' must be unit numbers, unit names or a logical vector with one value per unit \\(20\\)"),
    list("plot", list(x = fit, which = "distances", highlight = list(1)), "'highlight' must be"),
    list("plot", list(x = fit, which = "distances", labels = -1), "'labels' must be between 0"),
    list("plot", list(x = fit, which = "distances", labels = 2.5), "'labels' must be a single whole"),
    list("plot", list(x = fit, which = "nope"), "'which' must name plots among minOutside, .*or be \"all\""),
    list("plot", list(x = fit, which = "minOutside", ylim = 1), "'ylim' must be two different finite"),
    list("plot", list(x = starts, ylim = c(1, NA)), "'ylim' must be two different finite"),
    list("plot", list(x = fs_envelope(20, 2), ylim = "a"), "'ylim' must be two different finite"),
    list("as.data.frame", list(x = fit, what = "nope"), "'what' must be one of \"boundary\", \"distances\""),
    # fs_fit and its plots
    list("fs_fit", list(fit = unclass(fit)), "'fit' must be a forward search from fs_search\\(\\)"),
    list("fs_fit", list(fit = fit, m = 3), "'m' must be between 4 and 20, not 3"),
    list("fs_fit", list(fit = fit, m = 21), "'m' must be between 4 and 20"),
    list("fs_fit", list(fit = fit, level = 1), "'level' must be a number strictly between 0 and 1"),
    list("plot", list(x = fs_fit(fit), which = "minOutside"), "'which' must name plots among index, qq, dd, pairs"),
    list("plot", list(x = fs_fit(fit), labels = "nope"), "'labels' names units that are not in the data"),
    # fs_random_starts
    list("fs_random_starts", list(x = small_x, k = 0), "'k' must be between 1"),
    list("fs_random_starts", list(x = small_x, m0 = 2), "'m0' must be between 3"),
    list("fs_random_starts", list(x = small_x, cores = 0), "'cores' must be between 1"),
    list("fs_random_starts", list(x = small_x, cluster = "x"), "'cluster' must be a cluster"),
    list("fs_random_starts", list(x = small_x, chunk = 0), "'chunk' must be between 1"),
    list("fs_random_starts", list(x = small_x[1:3, ], m0 = 3), "'x' must have at least p \\+ 2"),
    # groups from random starts
    list("fs_random_starts", list(x = good_x, keep = "peaks"), "'keep' must be one of \"peak\", \"none\""),
    list("fs_random_starts", list(x = good_x, keep = c(5, NA)), "'keep' must be \"peak\", \"none\" or whole"),
    list("fs_random_starts", list(x = good_x, keep = 2), "'keep' must hold subset sizes between m0 = 3 and n - 1 = 19"),
    list("fs_random_starts", list(x = good_x, keep = 20), "'keep' must hold subset sizes between"),
    list("fs_random_starts", list(x = good_x, peak_from = 19), "'peak_from' must be between 3 and 18"),
    list("fs_groups", list(x = unclass(starts)), "'x' must be a result of fs_random_starts"),
    list("fs_groups", list(x = no_groups), "'x' kept no subsets \\(keep = \"none\"\\)"),
    list("fs_groups", list(x = starts, m = 5), "'m' must be among the groups' subset sizes"),
    # fs_boxplot and its plot
    list("fs_boxplot", list(x = box_x[, 1, drop = FALSE]), "'x' must have at least 2 columns"),
    list("fs_boxplot", list(x = replace(box_x, 3, NA)), "'x' has missing values"),
    list("fs_boxplot", list(x = matrix(letters[1:8], 4)), "'x' must be a numeric"),
    list("fs_boxplot", list(x = box_x, inner = 1), "'inner'"),
    list("fs_boxplot", list(x = box_x, outer = 0.3), "'outer' must be greater than 'inner'"),
    list("fs_boxplot", list(x = box_x[1:3, ]), "^'x' must have at least 4 rows \\(n = 3, p = 2\\)$"),
    list("fs_boxplot", list(x = cbind(1:10, 2 * (1:10))), "lie on a line in variables 'V1' and 'V2'"),
    list("plot", list(x = boxplots, vars = 1), "'vars' must select at least 2"),
    list("plot", list(x = boxplots, vars = c("V1", "nope")), "'vars' must select at least 2"),
    list("plot", list(x = boxplots, labels = NA), "'labels' must be TRUE or FALSE"),
    list("plot", list(x = boxplots, label_max = -1), "'label_max' must be between 0 and"),
    # the curve wrappers
    list("bspline_curve", list(x = 1:4, y = 1:5), "'x' and 'y' must have the same length"),
    list("bspline_curve", list(x = c(1, NA, 3, 4), y = 1:4), "NA/NaN/Inf in foreign function call"),
    list("bspline_curve", list(x = c(1, Inf, 3, 4), y = 1:4), "NA/NaN/Inf in foreign function call"),
    list("bspline_curve", list(x = letters[1:4], y = 1:4), "NA/NaN/Inf in foreign function call"),
    list("points_beyond", list(x = 1:2, y = 1, curve_x = square, curve_y = square),
         "'x' and 'y' must have the same length"),
    list("points_beyond", list(x = 1, y = 1, curve_x = square, curve_y = square[-1]),
         "'curve_x' and 'curve_y'"),
    list("points_beyond", list(x = 1, y = NaN, curve_x = square, curve_y = square, center = c(0, 0)),
         "NA/NaN/Inf in foreign function call"),
    list("points_beyond", list(x = 1, y = 1, curve_x = square, curve_y = square, center = c(0, 0),
                               tolerance = NA), "NA/NaN/Inf in foreign function call"))

test_that("every wrong call stops in R with a message that names the argument", {
    messages <- in_child(function(calls) {
        ns <- asNamespace("forwardsearch")
        vapply(calls, function(cl) {
            tryCatch({
                suppressWarnings(do.call(get(cl[[1]], envir = ns), cl[[2]]))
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
