# The default start: the boxplot start, or the MCD start where the boxplot
# search has left the majority.

# 100 units on 3 variables, the last 40 shifted by 4 in every coordinate.
forty_percent <- function(seed) {
    set.seed(seed)
    x <- matrix(rnorm(300), 100)
    x[61:100, ] <- x[61:100, ] + 4
    x
}

# The log ratio of the determinants that "auto" compares, in plain R: the
# boxplot search's subset of h units against the raw MCD's h-subset drawn
# under 'seed' (the determinant ratio is affine invariant, so the raw data
# serve).
reference_log_ratio <- function(x, seed) {
    boxplot <- fs_search(x, start = "boxplot", envelope = "exact")
    z <- sweep(sweep(x, 2L, apply(x, 2L, median)), 2L, apply(x, 2L, sd), "/")
    set.seed(seed)
    best <- robustbase::covMcd(z)$best
    h <- length(best)
    inside <- boxplot$membership[, as.character(h)]
    log(det(cov(x[inside, ]))) - log(det(cov(x[best, ])))
}

test_that("the default switches to the MCD start when the boxplot search straddles both groups", {
    skip_if_not_installed("robustbase")
    x <- forty_percent(1)
    fit <- fs_search(x, envelope = "exact", seed = 7L)
    mcd <- fs_search(x, start = "mcd", envelope = "exact", seed = 7L)
    boxplot <- fs_search(x, start = "boxplot", envelope = "exact")
    expect_true(fit$start_choice$switched)
    expect_equal(fit$start_choice$log_ratio, reference_log_ratio(x, 7L), tolerance = 1e-10)
    expect_gt(fit$start_choice$log_ratio, log(fit$start_choice$threshold))
    # The switched search is the MCD start's, and finds the majority: the
    # 40 shifted units declared, at most one good one.
    expect_identical(fit$start_method, "mcd")
    expect_identical(fit$start, mcd$start)
    expect_identical(fit$outliers$units, mcd$outliers$units)
    expect_gte(sum(61:100 %in% fit$outliers$units), 38L)
    expect_lte(sum(fit$outliers$units <= 60L), 1L)
    # Two groups found this way are named as groups, with where to look.
    expect_match(fit$outliers$notes[["groups"]], "fs_clusters\\(\\)")
    # The boxplot start alone stays as it was: it fits both groups and
    # declares none of them.
    expect_identical(boxplot$start_method, "boxplot")
    expect_null(boxplot$start_choice)
    expect_identical(boxplot$start, sort(forwardsearch:::start_boxplot(x)))
    expect_lt(sum(61:100 %in% boxplot$outliers$units), 10L)
})

test_that("the default keeps the boxplot start on one group and where its search stays in the majority", {
    skip_if_not_installed("robustbase")
    set.seed(11)
    cases <- list(null = matrix(rnorm(150), 50), equicorrelated = matrix(rnorm(240), 60) %*%
                      chol(0.1 * diag(4) + 0.9), majority = forty_percent(6))
    for (name in names(cases)) {
        x <- cases[[name]]
        fit <- fs_search(x, envelope = "exact")
        boxplot <- fs_search(x, start = "boxplot", envelope = "exact")
        expect_false(fit$start_choice$switched, label = name)
        expect_equal(fit$start_choice$log_ratio, reference_log_ratio(x, 20090447L),
                     tolerance = 1e-10, label = name)
        expect_identical(fit$start, boxplot$start, label = name)
        expect_identical(fit$outliers$units, boxplot$outliers$units, label = name)
        expect_identical(fit$outliers$signal, boxplot$outliers$signal, label = name)
    }
})

test_that("print, summary and the trace say which start ran and why", {
    skip_if_not_installed("robustbase")
    cases <- list(list(x = forty_percent(1), start = "the MCD start",
                       why = "has a determinant [0-9.]+ times the MCD's, above"),
                  list(x = forty_percent(6), start = "the boxplot start",
                       why = "has a determinant [0-9.]+ times the MCD's, at most"))
    for (case in cases) {
        fit <- fs_search(case$x, envelope = "exact")
        for (shown in list(fit, summary(fit), fit$outliers)) {
            text <- paste(capture.output(print(shown)), collapse = " ")
            text <- gsub("\\s+", " ", text)
            said <- gregexpr(paste0(case$start, " \\((the boxplot start's|its) subset at m = ",
                                    fit$start_choice$m, " ", case$why), text)[[1L]]
            expect_length(said[said > 0], 1L)
        }
    }
    fit <- fs_search(forty_percent(1), start = "boxplot", envelope = "exact")
    expect_no_match(paste(capture.output(print(fit)), collapse = " "), "auto")
})

test_that("a switched analysis reads the bands of the start that ran, and its stored rule", {
    skip_if_not_installed("robustbase")
    skip_unless_slow()
    # n <= 200: the rule simulates its bands under the fit's own start.
    x <- forty_percent(1)
    fit <- fs_search(x, cores = 1L)
    mcd <- fs_search(x, start = "mcd", cores = 1L)
    expect_identical(fit$start_method, "mcd")
    expect_identical(fit$outliers$trace$k, mcd$outliers$trace$k)
    expect_identical(fit$outliers$units, mcd$outliers$units)
    expect_identical(fs_outliers(fit), fit$outliers)
})

test_that("two groups of about equal size are named in a note that points to fs_clusters()", {
    set.seed(1)
    two <- rbind(matrix(rnorm(600), 100), matrix(rnorm(600, 4), 100))
    hbk <- if (requireNamespace("robustbase", quietly = TRUE)) robustbase::hbk[, 1:3]
    # The notes on two groups, one group, one group and 14 outliers.
    cases <- list(two = list(x = two, note = TRUE),
                  one = list(x = two[1:100, ], note = FALSE),
                  hbk = list(x = hbk, note = FALSE))
    for (name in names(cases)) {
        case <- cases[[name]]
        if (is.null(case$x))
            next
        out <- fs_search(case$x, envelope = "exact")$outliers
        expect_identical("two_groups" %in% names(out$notes), case$note, label = name)
    }
    out <- fs_search(two, envelope = "exact")$outliers
    text <- gsub("\\s+", " ", paste(capture.output(print(out)), collapse = " "))
    expect_match(text, "may hold two groups, of about 100 and 100 units .*fs_clusters\\(\\)")
})

test_that("the principal split is the best one-dimensional 2-means split", {
    # Exhaustive oracle: every split of the sorted projections.
    set.seed(5)
    for (x in list(matrix(rnorm(60), 20), rbind(matrix(rnorm(40), 10), matrix(rnorm(80, 5), 20)))) {
        centred <- sweep(x, 2L, colMeans(x))
        y <- drop(centred %*% svd(centred)$v[, 1L])
        o <- order(y)
        within <- vapply(seq_len(length(y) - 1L), function(k) {
            a <- y[o[seq_len(k)]]
            b <- y[o[-seq_len(k)]]
            sum((a - mean(a))^2) + sum((b - mean(b))^2)
        }, 0)
        k <- which.min(within)
        split <- forwardsearch:::principal_split(x)
        expect_equal(split$within, min(within) / sum((y - mean(y))^2), tolerance = 1e-10)
        sides <- list(sort(o[seq_len(k)]), sort(o[-seq_len(k)]))
        expect_setequal(list(split$smaller, split$larger), sides)
    }
})

test_that("each search of the default is announced at its own start's size and engine", {
    skip_if_not_installed("robustbase")
    ns <- asNamespace("forwardsearch")
    announced <- new.env()
    # the searches' announcements (the start's has its own)
    record <- bquote(if (startsWith(what, "The search"))
        assign("seconds", c(get("seconds", envir = .(announced)), seconds),
               envir = .(announced)))
    suppressMessages(trace("announce_long_search", record, print = FALSE, where = ns))
    on.exit(suppressMessages(untrace("announce_long_search", where = ns)))
    for (seed in c(1L, 6L)) {
        assign("seconds", numeric(), envir = announced)
        x <- forty_percent(seed)
        fit <- fs_search(x, envelope = "exact")
        boxplot <- fs_search(x, start = "boxplot", envelope = "exact", monitor = "minOutside")
        sizes <- c(boxplot$m0, if (fit$start_choice$switched) fit$m0)
        seconds <- get("seconds", envir = announced)
        expect_equal(seconds[seq_along(sizes)],
                     vapply(sizes, function(m0) ns$search_seconds(100, 3, m0, "exact"), 0),
                     label = paste("seed", seed))
        expect_length(seconds, length(sizes) + 1L)
    }
})
