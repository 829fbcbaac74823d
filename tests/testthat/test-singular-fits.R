# Singular subset fits (a column constant in the subset, columns collinear in
# it) carry no distances and give no outlier signal; rank-deficient data is
# refused to the stated tolerance, well-conditioned data runs as before.

# Data whose subsets are singular at many steps: a rare indicator, the same
# with a level whose subset mean is rounded (so that det S is tiny, not
# zero), and binary data.
set.seed(1)
z <- rnorm(100)
singular_data <- list(
    indicator = cbind(z = z, flag = c(rep(0, 99), 1)),
    rounded = cbind(z = z, flag = c(rep(0.1, 99), 1.1)),
    binary = {
        set.seed(2)
        matrix(sample(0:1, 120, TRUE), 40, 3, dimnames = list(NULL, c("a", "b", "c")))
    })

# Plain-R oracle from the subsets themselves: a step is singular when a
# column is exactly constant in its subset, or the subset's centred data
# with unit-variance columns has singular values in a ratio at most 1e-7.
oracle_singular <- function(x, membership) {
    per_step <- lapply(seq_len(ncol(membership)), function(t) {
        s <- x[membership[, t], , drop = FALSE]
        constant <- apply(s, 2L, function(col) all(col == col[1L]))
        if (any(constant))
            return(paste(colnames(x)[constant], collapse = ", "))
        d <- svd(scale(s))$d
        if (d[length(d)] <= 1e-7 * d[1L]) "" else NA_character_
    })
    constant <- unlist(per_step)
    m <- as.integer(colnames(membership))
    list(m = m[!is.na(constant)], constant = constant[!is.na(constant)])
}

test_that("singular steps are found and named, and carry no distance", {
    for (name in names(singular_data)) {
        x <- singular_data[[name]]
        expect_warning(fit <- without_doubts(fs_search(x)), "singular at .* steps")
        oracle <- oracle_singular(x, fit$membership)
        expect_gt(length(oracle$m), 0L)
        expect_identical(fit$singular$m, oracle$m, label = name)
        expect_identical(fit$singular$constant, oracle$constant, label = name)

        # No distance at the singular steps; every other one is the engine's,
        # bit for bit, and finite.
        raw <- engine(x, fit$start)
        t <- match(oracle$m, fit$m)
        inner <- t[t < length(fit$m)]
        expect_true(all(is.na(fit$distances[, t])), label = name)
        expect_identical(unname(fit$distances[, -t]), unname(raw$distances[, -t]), label = name)
        expect_true(all(is.finite(fit$distances[, -t])), label = name)
        for (stat in c("maxInside", "mthDistance", "minOutside", "nextDistance")) {
            drop <- if (stat %in% c("minOutside", "nextDistance")) inner else t
            expect_true(all(is.na(fit[[stat]][drop])), label = paste(name, stat))
            expect_identical(unname(fit[[stat]][-drop]), raw[[stat]][-drop], label = paste(name, stat))
            expect_true(all(is.finite(fit[[stat]][-drop])), label = paste(name, stat))
        }
        frame <- as.data.frame(fit)
        expect_identical(which(is.na(frame$mthDistance)), t, label = name)

        # What the user reads: no NaN, no largest double, and why.
        shown <- c(capture.output(print(fit)), capture.output(print(summary(fit))),
                   capture.output(print(frame)))
        expect_false(any(grepl("NaN|e\\+308|Inf", shown)), label = name)
        expect_true(any(grepl("singular", shown)), label = name)
    }
})

test_that("singular steps give no outlier signal and fs_outliers says so", {
    for (name in names(singular_data)) {
        x <- singular_data[[name]]
        fit <- suppressWarnings(fs_search(x))
        out <- fs_outliers(fit)
        if (!is.na(out$signal))
            expect_false(out$signal %in% fit$singular$m, label = name)
        expect_match(paste(capture.output(print(out)), collapse = " "),
                     "Singular fits at m = .* give no signal", label = name)
    }
    # The rare indicator: every fit without unit 100 is singular, and the
    # units declared before (49 of 100) came only from those fits.
    fit <- suppressWarnings(fs_search(singular_data$indicator))
    expect_identical(fit$outliers$units, integer())
    expect_identical(fit$singular$constant, rep("flag", 49L))
})

test_that("forward plots of singular searches keep to the distances there are", {
    grDevices::pdf(NULL)
    on.exit(grDevices::dev.off())
    for (name in names(singular_data)) {
        x <- singular_data[[name]]
        fit <- suppressWarnings(fs_search(x))
        plot(fit, which = "minOutside")
        expect_lt(graphics::par("usr")[4], 100, label = name)
        plot(fit, which = "distances")
        expect_lt(graphics::par("usr")[4], 100, label = name)
        starts <- fs_random_starts(x, k = 10, seed = 3)
        plot(starts)
        expect_lt(graphics::par("usr")[4], 100, label = name)
    }
})

test_that("values with singular steps on both sides are the ones drawn as points", {
    y <- matrix(c(NA, 1, NA, 2, 3, NA, 4, NA, NA, 5), 5)
    expect_identical(forwardsearch:::isolated_values(y),
                     matrix(c(FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, TRUE), 5))
    expect_identical(forwardsearch:::isolated_values(matrix(7)), matrix(TRUE))
})

test_that("random starts give NA at their singular steps and the engine's bits elsewhere", {
    for (name in names(singular_data)) {
        x <- singular_data[[name]]
        res <- fs_random_starts(x, k = 8, seed = 4)
        expect_true(all(is.na(res$nextDistance) | is.finite(res$nextDistance)), label = name)
        for (j in seq_len(ncol(res$nextDistance))) {
            raw <- engine(x, res$starts[j, ], monitor = c("membership", "nextDistance"))
            membership <- raw$membership == 1L
            dimnames(membership) <- list(NULL, raw$m)
            singular <- oracle_singular(x, membership)$m
            gone <- as.character(res$m) %in% as.character(singular)
            expect_identical(unname(is.na(res$nextDistance[, j])), gone, label = paste(name, j))
            expect_identical(unname(res$nextDistance[!gone, j]), raw$nextDistance[!gone],
                             label = paste(name, j))
        }
        expect_match(paste(capture.output(print(res)), collapse = " "), "singular", label = name)
    }
})

test_that("searches without singular steps are the engine's, bit for bit", {
    set.seed(5)
    x <- matrix(rnorm(60 * 3), 60, 3)
    start <- c(2, 9, 17, 30, 41)
    keep <- upper.tri(diag(3), diag = TRUE)
    for (stat in fs_monitor()) {
        expect_silent(fit <- fs_search(x, start = start, monitor = stat))
        raw <- engine(x, start, monitor = stat)
        value <- fit[[stat]]
        if (stat == "membership") value <- value * 1L
        if (stat == "covariances") value <- t(apply(value, 3L, function(S) S[keep]))
        expect_identical(unname(value), unname(raw[[stat]]), label = stat)
        expect_null(fit$singular)
        # minOutside brings what the outlier rule reads along with it.
        kept <- if (stat == "minOutside") rule_monitor else stat
        others <- setdiff(c("means", "covariances", "determinants"), kept)
        for (other in others) expect_null(fit[[other]], label = paste(stat, other))
    }
    # Integer data with ties takes the checked path of the random starts,
    # with the driver's bits.
    set.seed(6)
    ties <- matrix(sample(0:30, 50 * 2, TRUE), 50, 2)
    res <- fs_random_starts(ties, k = 5, seed = 7)
    raw <- .C("FStrelkRandomStart", x = ties * 1, n = 50L, p = 2L, starts = res$starts - 1L,
              k = 5L, m0 = 3L, scaled = 0L, nextDistances = double(47 * 5),
              NAOK = TRUE, PACKAGE = "forwardsearch")$nextDistances
    expect_true(forwardsearch:::ties_allow_constant_subsets(ties * 1, 3L))
    expect_identical(unname(c(res$nextDistance)), raw)
})

test_that("rank deficiency is refused to the tolerance 1e-7, well-conditioned data runs", {
    set.seed(8)
    u <- round(rnorm(50), 2)
    v <- rnorm(50)
    w <- rnorm(50)
    # Oracle: ratio of the extreme singular values of the centred data with
    # unit-variance columns.
    ratio <- function(x) {
        d <- svd(scale(x))$d
        d[length(d)] / d[1L]
    }
    cases <- list(
        list("exact up to rounding", cbind(u, 2 * u + 1)),
        list("dependence 1e-10", cbind(u, 2 * u + 1 + 1e-10 * v)),
        list("dependence 1e-5", cbind(u, 2 * u + 1 + 1e-5 * v)),
        list("sum of two", cbind(u, v, w, u + v)),
        list("sum of two, noise 1e-4", cbind(u, v, w, u + v + 1e-4 * w)))
    for (case in cases) {
        x <- case[[2]]
        colnames(x) <- paste0("x", seq_len(ncol(x)))
        refused <- ratio(x) <= 1e-7
        message <- tryCatch({
            suppressWarnings(fs_search(x, envelope = "exact"))
            NA_character_
        }, error = conditionMessage)
        expect_identical(!is.na(message), refused, label = case[[1]])
        if (refused) expect_match(message, "collinear columns.*1e-07.*x1", label = case[[1]])
        if (ncol(x) == 2L) {
            boxed <- tryCatch(!is.null(fs_boxplot(x)), error = function(e) FALSE)
            expect_identical(boxed, !refused, label = paste("boxplot", case[[1]]))
        }
    }
    # The refused ones above were refused by the tolerance, not by luck.
    expect_gt(ratio(cases[[3]][[2]]), 1e-7)
    expect_lt(ratio(cases[[2]][[2]]), 1e-7)
    for (x in list(hbk = robustbase::hbk[, 1:3], stackloss = stackloss, mtcars = mtcars)) {
        expect_s3_class(without_doubts(fs_search(x, envelope = "exact")), "fs_search")
        expect_s3_class(fs_boxplot(x), "fs_boxplot")
    }
})

test_that("units that entered just after a singular fit are named as not judged", {
    # 90 units on the plane x3 = x1 + x2, exactly and to 1e-9, and 10 off
    # it by 4: every subset of plane units is singular, and the first unit
    # off the plane enters by the distances of a singular fit.
    set.seed(5)
    z <- matrix(rnorm(200), 100, 2)
    plane <- cbind(z, z[, 1] + z[, 2])
    plane[91:100, 3] <- plane[91:100, 3] + 4
    near <- plane
    near[1:90, 3] <- near[1:90, 3] + 1e-9 * rnorm(90)
    for (x in list(exact = plane, near = near)) {
        fit <- suppressWarnings(fs_search(x))
        out <- fit$outliers
        expect_true(all(out$units %in% 91:100))
        # Oracle from the membership: the units of the homogeneous subset
        # that entered at a step whose previous fit is singular, read by the
        # rule (m - 1 from its first step on), and stayed.
        h <- out$homogeneous
        singular <- fit$m %in% fit$singular$m
        entered <- lapply(seq_along(fit$m)[-1], function(t) {
            if (!singular[t - 1L] || singular[t] || fit$m[t] > h ||
                fit$m[t] - 1L < out$trace$first) return(NULL)
            u <- which(fit$membership[, t] & !fit$membership[, t - 1L])
            stay <- vapply(u, function(k) all(fit$membership[k, fit$m >= fit$m[t] & fit$m <= h]), NA)
            u[stay]
        })
        expect_identical(out$unjudged$unit, sort(unname(unlist(entered))))
        expect_true(all(setdiff(91:100, out$units) %in% out$unjudged$unit))
        expect_match(gsub("\\s+", " ", paste(capture.output(print(fit)), collapse = " ")),
                     "Not judged: 1 unit .* \\(at m = 91: 91\\)")
    }
    # Ordinary data: nothing to say.
    fit <- fs_search(matrix(rnorm(300), 100, 3))
    expect_null(fit$outliers$unjudged)
    expect_null(fit$outliers$split_ties)
})

test_that("a verdict that splits identical rows says so", {
    set.seed(1)
    x <- matrix(sample(c(0, 1), 200, TRUE, prob = c(0.9, 0.1)), 100, 2)
    fit <- suppressWarnings(fs_search(x))
    out <- fit$outliers
    # Oracle: the groups of identical rows with units on both sides.
    key <- paste(x[, 1], x[, 2])
    groups <- unname(split(seq_len(100), key))
    split <- Filter(function(g) length(unique(g %in% out$units)) == 2L, groups)
    expect_gt(length(split), 0L)
    expect_identical(lapply(out$split_ties, sort), lapply(split, sort))
    # Each split said in print (with reference BLAS units 4, 21 and 80, all
    # (1, 1), of which only 21 is declared; the verdict among ties may differ
    # with the BLAS's last bits).
    printed <- gsub("\\s+", " ", paste(capture.output(print(out)), collapse = " "))
    for (g in split) {
        out_g <- g[g %in% out$units]
        expect_true(grepl(paste0("Tie split: units ", paste(g, collapse = ", "),
                                 " have identical rows; only ", paste(out_g, collapse = ", ")),
                          printed, fixed = TRUE), label = paste(g, collapse = ", "))
    }
    # Identical rows on one side of the verdict are no split.
    expect_null(forwardsearch:::verdict_caveats(list(n = 100, ties = fit$ties), c(4L, 21L, 80L),
                                                1L)$split_ties)
    expect_identical(forwardsearch:::tie_groups(cbind(c(0, -0, 1), 2)), c(1L, 1L, 3L))
    expect_null(forwardsearch:::tie_groups(cbind(c(1, 1 + 2^-52), 2)))
})
