# What print and summary say about a search and its outliers.

test_that("the summary shows the steps around the signal", {
    fit <- fs_search(robustbase::hbk[, 1:3])
    s <- summary(fit)
    expect_true(fit$outliers$signal %in% s$boundary$m)
    table <- as.data.frame(fit)
    expect_identical(s$boundary, table[match(s$boundary$m, table$m), ], ignore_attr = TRUE)
    expect_true(any(s$boundary$m < fit$outliers$signal))
    expect_true(any(s$boundary$m > fit$outliers$signal))
    expect_true(any(grepl("around the signal", capture.output(print(s)))))
})

test_that("outlier names with spaces print whole and apart", {
    x <- robustbase::hbk[, 1:3]
    rownames(x) <- paste("unit", seq_len(nrow(x)), "of hbk")
    fit <- fs_search(x, envelope = "exact")
    names <- fit$outliers$names
    expect_identical(names, paste("unit", 1:14, "of hbk"))
    out <- capture.output(print(fit$outliers, details = FALSE))
    first <- grep("outlying:$", out) + 1L
    listed <- out[first:(first - 1L + which(!startsWith(out[first:length(out)], "  "))[1L] - 1L)]
    for (name in names)
        expect_true(any(grepl(name, listed, fixed = TRUE)), label = name)
    words <- trimws(unlist(strsplit(paste(listed, collapse = " "), ",")))
    expect_identical(words, names)
})

test_that("one variable reads as one variable with a quartile start", {
    out <- capture.output(print(fs_search(faithful[, 1, drop = FALSE])))
    expect_match(out[1], "272 units and 1 variable$")
    expect_match(out[2], "between the quartiles")
    expect_false(any(grepl(" $", out)))
    out <- capture.output(print(fs_search(faithful, start = "boxplot")))
    expect_match(out[1], "272 units and 2 variables$")
    expect_match(out[2], "inside the robust bivariate boxplots$")
    expect_false(any(grepl(" $", capture.output(print(fs_random_starts(faithful, k = 5, seed = 1))))))
})

test_that("fs_envelope starts at m0 = p + 1 by default", {
    expect_identical(unclass(fs_envelope(75, 3)), unclass(fs_envelope(75, 3, 4)))
})

test_that("the boxplots print the names of the units beyond whole and apart", {
    set.seed(3)
    x <- rbind(matrix(rnorm(60 * 2), 60, 2), c(9, -9))
    rownames(x) <- paste("car", seq_len(nrow(x)))
    out <- capture.output(print(fs_boxplot(x)))
    at <- grep("beyond the outer contour of some pair:$", out)
    expect_length(at, 1L)
    listed <- trimws(unlist(strsplit(paste(out[-seq_len(at)], collapse = " "), ",")))
    expect_true("car 61" %in% listed)
    expect_true(all(listed %in% rownames(x)))
})

test_that("the summary of a small search shows the bands as the rule read them", {
    fit <- fs_search(contaminated_20x5(15))
    text <- gsub("\\s+", " ", paste(capture.output(summary(fit)), collapse = " "))
    k <- forwardsearch:::format_factor(fit$outliers$trace$k)
    expect_match(text, paste0("signal bands x ", k), fixed = TRUE)
    expect_match(text, paste0("99.999% above simulated x ", k), fixed = TRUE)
    expect_match(text, "99% above simulated ", fixed = TRUE)
})

test_that("thousands of declared units print as the first hundred and a count", {
    set.seed(31)
    x <- matrix(stats::rnorm(2400), 1200, 2)
    x[1:150, ] <- x[1:150, ] + 12
    fit <- fs_search(x, envelope = "exact")
    expect_setequal(fit$outliers$units, 1:150)
    out <- capture.output(print(fit$outliers, details = FALSE))
    first <- grep("outlying:$", out) + 1L
    more <- grep("^  \\.\\.\\. and ", out)
    expect_identical(out[more], "  ... and 50 more (the first 100 shown)")
    words <- trimws(unlist(strsplit(paste(out[first:(more - 1L)], collapse = " "), ",")))
    expect_identical(words, fit$outliers$names[1:100])
})

test_that("a boxplot start of a million units is announced, and one of a few thousand is not", {
    said <- function(n) {
        out <- character()
        withCallingHandlers(forwardsearch:::announce_long_start(n, 5L, "boxplot"),
                            message = function(m) {
                                out <<- c(out, conditionMessage(m))
                                invokeRestart("muffleMessage")
                            })
        out
    }
    expect_match(said(1000000L), "^The boxplot start of 1000000 units on 5 variables will take about [0-9]+ s")
    expect_length(said(5000L), 0L)
})

test_that("a long search is announced at the cost of the engine that runs it", {
    # 40000 units: the exact engine would take minutes, the updating one
    # about a second, so only an exact search is announced.
    cost <- forwardsearch:::search_seconds
    expect_gt(cost(40000, 5, 6, "exact"), 60)
    expect_lt(cost(40000, 5, 6, "update"), 10)
    skip_unless_slow()
    set.seed(32)
    x <- matrix(stats::rnorm(80000), 40000, 2)
    said <- character()
    withCallingHandlers(fs_search(x, monitor = "minOutside", envelope = "exact"),
                        message = function(m) {
                            said <<- c(said, conditionMessage(m))
                            invokeRestart("muffleMessage")
                        })
    expect_false(any(grepl("will take about", said)))
})
