# Answers of the outlier rule that are doubtful say so: in a note beside the
# declared units, and in a warning where the data break the normal model.

# The printed lines of an outlier result, without the trace's table.
printed <- function(out) {
    gsub("\\s+", " ", paste(capture.output(print(out, details = FALSE)), collapse = " "))
}

# 60 identical rows and 40 standard normal ones: an exact fit of 60 > h = 52
# units, which robustbase::covMcd reports too.
exact_fit_data <- function() {
    set.seed(1)
    rbind(matrix(rep(c(1, 2, 3), each = 60), 60, 3), matrix(rnorm(120), 40, 3))
}

test_that("an exact fit or discrete data is warned and noted beside the declared units", {
    set.seed(3)
    bernoulli <- matrix(runif(300) > 0.5, 100, 3)
    cases <- list(
        list(x = exact_fit_data(), note = "exact_fit",
             says = "h = 52 or more of the 100 units lie on a hyperplane .*60 units are one repeated row"),
        list(x = bernoulli, note = "discrete",
             says = "few distinct values \\(8 distinct rows among 100 units; V1, V2, V3 take 2"))
    for (case in cases) {
        said <- character()
        fit <- withCallingHandlers(fs_search(case$x), warning = function(w) {
            said <<- c(said, conditionMessage(w))
            invokeRestart("muffleWarning")
        })
        expect_true(any(grepl(case$says, said)), label = case$note)
        out <- fit$outliers
        expect_gt(length(out$units), 25L)
        expect_true(case$note %in% names(out$notes), label = case$note)
        text <- printed(out)
        expect_match(text, "declared outlying, with doubts:")
        expect_match(text, paste("Note:", substr(out$notes[[case$note]], 1, 20)), fixed = TRUE)
    }
})

test_that("exact fits are found where covMcd finds them, and not on clean data", {
    skip_if_not_installed("robustbase")
    set.seed(7)
    on_plane <- matrix(rnorm(300), 100, 3)
    on_plane[1:70, 3] <- on_plane[1:70, 1] - 2 * on_plane[1:70, 2]
    cases <- list(identical = exact_fit_data(), plane = on_plane,
                  clean = matrix(rnorm(300), 100, 3))
    for (name in names(cases)) {
        x <- cases[[name]]
        mcd <- suppressWarnings(robustbase::covMcd(x))
        fit <- suppressWarnings(fs_search(x, envelope = "exact"))
        expect_identical("exact_fit" %in% names(fit$outliers$notes), !is.null(mcd$singularity),
                         label = name)
    }
})

test_that("many units declared point to groups, and d(m) far above its band to heavy tails", {
    iris_fit <- fs_search(iris[, 1:4])
    set.seed(5)
    groups <- rbind(matrix(rnorm(210), 70, 3), matrix(rnorm(90, 5), 30, 3))
    set.seed(2)
    t3 <- matrix(rnorm(2000), 500, 4) / sqrt(rchisq(500, 3) / 3)
    cases <- list(
        list(out = iris_fit$outliers, note = "groups", says = "49 of 150 units are declared, more than a quarter.*fs_random_starts\\(\\)"),
        list(out = fs_search(groups, envelope = "exact")$outliers, note = "groups",
             says = "30 of 100 units are declared, more than a quarter"),
        list(out = fs_search(t3)$outliers, note = "heavy_tails",
             says = "above the 99.999% band at [0-9]+ of the [0-9]+ steps read before m = [0-9]+: the tails look heavier than normal"))
    for (case in cases) {
        expect_identical(names(case$out$notes), case$note)
        expect_match(printed(case$out), case$says)
    }
    # All of iris's setosa, and no other.
    expect_setequal(iris_fit$outliers$units, which(iris$Species == "setosa")[-42])
})

test_that("outliers that raise d(m) as one group before the homogeneous size are not read as heavy tails", {
    skip_unless_slow()
    # 5% shifted by 3: part of them enter before the homogeneous size, where
    # d(m) then lies above its 99.999% band at more than half the steps read.
    set.seed(1)
    x <- matrix(rnorm(20000 * 5), 20000)
    x[19001:20000, ] <- x[19001:20000, ] + 3
    out <- suppressMessages(fs_search(x))$outliers
    ex <- out$trace$exceedances
    expect_gt(ex$steps[ex$level == "99.999%"], (out$homogeneous - out$trace$first) / 2)
    expect_gt(length(out$units), 800L)
    expect_true(all(out$units > 19000L))
    expect_false("heavy_tails" %in% names(out$notes))
})

test_that("a signal that validation does not confirm says why in one sentence", {
    set.seed(4)
    x <- matrix(rnorm(300), 100, 3)
    x[1:30, ] <- x[1:30, ] + 1.6
    out <- fs_search(x, envelope = "exact")$outliers
    expect_false(is.na(out$signal))
    expect_length(out$units, 0L)
    expect_match(printed(out),
                 paste0("\\(alpha = 0.01\\) Signal at m = ", out$signal, " but no unit declared: validation did not ",
                        "confirm it, as for no sample size n\\* from ", out$signal - 1L,
                        " to 100 did the last values of d\\(m\\) before n\\* leave the envelope ",
                        "for n\\*\\. Read from"))
})

test_that("clean normal samples carry no note", {
    for (seed in 1:4) {
        set.seed(seed)
        out <- fs_search(matrix(rnorm(300), 100, 3))$outliers
        expect_identical(out$notes, character(), label = paste("seed", seed))
        expect_false(grepl("Note:|doubts", printed(out)), label = paste("seed", seed))
    }
})

test_that("rows with missing values are refused with their count, or left out and said", {
    set.seed(1)
    x <- matrix(rnorm(300), 100, 3)
    x[c(11, 16), ] <- x[c(11, 16), ] + 8
    x[c(5, 17), 2] <- NA
    x[40, 1] <- NaN
    expect_error(fs_search(x), paste0("'x' has missing values \\(NA or NaN\\) in 3 rows \\(5, 17, ",
                                      "40\\); na.action = na.omit leaves them out"))
    expect_error(fs_search(x, na.action = na.exclude), "'na.action' must be na.fail")
    expect_message(fit <- fs_search(x, envelope = "exact", na.action = na.omit),
                   "'x': 3 rows \\(5, 17, 40\\) with missing values left out")
    expect_equal(as.vector(fit$na.action), sort(as.vector(attr(stats::na.omit(x), "na.action"))))
    expect_s3_class(fit$na.action, "omit")
    expect_identical(names(fit$na.action), c("5", "17", "40"))
    expect_identical(suppressMessages(fs_search(x, envelope = "exact", na.action = "na.omit"))$m,
                     fit$m)
    expect_match(paste(capture.output(print(fit)), collapse = " "),
                 "Left out for missing values: 3 rows \\(5, 17, 40\\)")
    out <- fit$outliers
    # Units by their row numbers in x; flags for every row of x.
    expect_identical(out$units, c(11L, 16L))
    expect_identical(out$index, c(10L, 15L))
    expect_identical(out$names, c("11", "16"))
    expect_identical(out$outlying, replace(seq_len(100) %in% c(11, 16), c(5, 17, 40), NA))
    expect_identical(as.data.frame(out)$outlying, out$outlying)
    expect_match(printed(out), "\\$index their numbers among the units searched \\(10, 15\\)")
    # The clean fit by input row: its distances are those of plain R from the
    # mean and covariance of its subset's rows of x.
    clean <- as.data.frame(fs_fit(fit))
    expect_identical(nrow(clean), 100L)
    expect_true(all(is.na(clean[c(5, 17, 40), c("distance", "subset", "outlying")])))
    inside <- which(clean$subset)
    reference <- sqrt(stats::mahalanobis(x[-c(5, 17, 40), ], colMeans(x[inside, ]),
                                         stats::cov(x[inside, ])))
    expect_equal(clean$distance[-c(5, 17, 40)], unname(reference), tolerance = 1e-10)
    expect_identical(which(clean$outlying), c(11L, 16L))
})

test_that("units named apart from their numbers say which is which, and plots name the fix", {
    set.seed(1)
    x <- matrix(rnorm(300), 100, 3)
    x[c(11, 16), ] <- x[c(11, 16), ] + 8
    rownames(x) <- 101:200
    fit <- fs_search(x, envelope = "exact")
    expect_identical(fit$outliers$units, c(11L, 16L))
    text <- printed(fit$outliers)
    expect_match(text, "111, 116 Note: units are listed by row name; \\$units holds their row numbers in the data \\(11, 16\\)")
    expect_length(gregexpr("listed by row name", text)[[1]], 1L)
    expect_error(plot(fit, which = "distances", highlight = c(111, 116)),
                 "not 111, 116; these are row names, to be given as strings: highlight = c(\"111\", \"116\")",
                 fixed = TRUE)
    # Names that are the numbers need no such line.
    rownames(x) <- NULL
    expect_false(grepl("listed by row name", printed(fs_search(x, envelope = "exact")$outliers)))
})
