# Data of extreme magnitude give the results of the same data on an ordinary
# scale: the same start, distances and outliers, with means, covariances,
# determinants, contours and scaled distances on the user's scale.

# 100 units on 3 variables, unit 100 planted far from the rest.
set.seed(1)
planted <- matrix(rnorm(100 * 3), 100, 3, dimnames = list(NULL, c("a", "b", "c")))
planted[100, ] <- c(6, -6, 5)

# Column factors: powers of two, whose results must keep every bit, and
# others, which change the data by a rounding.
magnitude_cases <- list(
    list(name = "1e306", factor = rep(1e306, 3), exact = FALSE),
    list(name = "2^1000", factor = rep(2^1000, 3), exact = TRUE),
    list(name = "1e-160", factor = rep(1e-160, 3), exact = FALSE),
    list(name = "2^-540", factor = rep(2^-540, 3), exact = TRUE),
    list(name = "1e200 in b", factor = c(1, 1e200, 1), exact = FALSE),
    list(name = "2^700, 1, 2^-600", factor = c(2^700, 1, 2^-600), exact = TRUE))

scale_columns <- function(x, factor) sweep(x, 2L, factor, "*")

# a equals b: bit for bit when exact, else to 'tolerance' relative where b
# is a normal number, the same infinities, and below the normal range.
expect_same <- function(a, b, exact, tolerance = tol_lapack, label = NULL) {
    if (exact)
        return(expect_identical(a, b, label = label))
    normal <- is.finite(b) & abs(b) >= 2^-1022
    expect_close(a[normal], b[normal], tolerance, label = label)
    expect_identical(a[is.infinite(b)], b[is.infinite(b)], label = label)
    expect_true(all(abs(a[!normal & is.finite(b)]) < 2^-1021), label = label)
}

test_that("searches of extreme data find the start, distances and outliers of ordinary data", {
    fits <- in_child(function(x, factors) {
        search <- function(y) list(plain = forwardsearch::fs_search(y),
                                   scaled = forwardsearch::fs_search(y, scaled = TRUE),
                                   rule_only = forwardsearch::fs_search(y, monitor = "minOutside"))
        list(ref = search(x), cases = lapply(factors, function(f) search(sweep(x, 2L, f, "*"))))
    }, list(planted, lapply(magnitude_cases, `[[`, "factor")))

    # The ordinary search, against the plain-R search: the planted unit is
    # the one outlier.
    ref <- fits$ref$plain
    oracle <- forward_search_r(planted, ref$start)
    expect_close(unname(ref$distances), oracle$distances)
    expect_identical(ref$outliers$units, 100L)
    expect_close(unname(fits$ref$scaled$distances),
                 forward_search_r(planted, ref$start, scaled = TRUE)$distances)

    for (k in seq_along(magnitude_cases)) {
        cs <- magnitude_cases[[k]]
        fit <- fits$cases[[k]]$plain
        f <- cs$factor
        label <- function(what) paste(cs$name, what)
        expect_identical(fit$start, ref$start, label = label("start"))
        expect_same(fit$distances, ref$distances, cs$exact, label = label("distances"))
        expect_same(fit$minOutside, ref$minOutside, cs$exact, label = label("minOutside"))
        expect_identical(fit$outliers$units, 100L, label = label("outliers"))
        expect_identical(unname(fits$cases[[k]]$rule_only$outliers$units), 100L,
                         label = label("outliers without monitored membership"))
        expect_same(fit$means, scale_columns(ref$means, f), cs$exact, tol_summation,
                    label = label("means"))
        # Covariance (i, j) scales by f_i f_j; a single rounding where it
        # leaves the double range, as on the user's scale.
        expected <- ref$covariances * f * rep(f, each = 3)
        expect_same(fit$covariances, expected, cs$exact, label = label("covariances"))
        # det S scales by prod(f)^2: Inf or 0 beyond the double range.
        log2_det <- log2(ref$determinants) + 2 * sum(log2(f))
        expect_identical(fit$determinants == Inf, log2_det >= 1024, label = label("det Inf"))
        expect_identical(fit$determinants == 0, log2_det < -1075, label = label("det 0"))
        finite <- log2_det < 1024 & log2_det > -1022
        expect_close(fit$determinants[finite], 2^log2_det[finite], label = label("det"))
        # Scaled distances, under S / det(S)^(1/p), scale by prod(f)^(1/p).
        scaled <- fits$cases[[k]]$scaled
        g <- 2^mean(log2(f))
        expect_identical(scaled$start, ref$start, label = label("scaled start"))
        expect_close(scaled$distances, fits$ref$scaled$distances * g,
                     label = label("scaled distances"))
        expect_close(scaled$minOutside, fits$ref$scaled$minOutside * g,
                     label = label("scaled minOutside"))
    }
})

test_that("random starts on data of extreme magnitude give the series of ordinary data", {
    # Searches from starts of p + 1 units meet near ties that a rounding of
    # the data can flip, so the ordinary data are the same data brought back
    # by exact powers of two.
    x <- planted[1:40, 1:2]
    data <- lapply(magnitude_cases, function(cs) scale_columns(x, cs$factor[1:2]))
    powers <- lapply(magnitude_cases, function(cs) round(log2(cs$factor[1:2])))
    ordinary <- Map(function(y, k) scale_columns(y, 2^-k), data, powers)
    runs <- in_child(function(data) {
        lapply(data, function(y) lapply(c(FALSE, TRUE), function(scaled)
            forwardsearch::fs_random_starts(y, k = 6, seed = 2, scaled = scaled)))
    }, list(c(data, ordinary)))
    for (k in seq_along(magnitude_cases)) {
        run <- runs[[k]]
        ref <- runs[[length(magnitude_cases) + k]]
        label <- magnitude_cases[[k]]$name
        expect_identical(run[[1]]$starts, ref[[1]]$starts, label = label)
        expect_identical(run[[1]]$nextDistance, ref[[1]]$nextDistance, label = label)
        expect_close(run[[2]]$nextDistance, ref[[2]]$nextDistance * 2^mean(powers[[k]]),
                     label = paste(label, "scaled"))
    }
})

test_that("boxplots of data of extreme magnitude have the contours of ordinary data on its scale", {
    ref <- fs_boxplot(planted)
    for (cs in magnitude_cases) {
        f <- cs$factor
        box <- fs_boxplot(scale_columns(planted, f))
        for (pair in names(ref$pairs)) {
            a <- box$pairs[[pair]]
            b <- ref$pairs[[pair]]
            label <- paste(cs$name, pair)
            expect_identical(a$inside, b$inside, label = paste(label, "inside"))
            expect_identical(a$beyond, b$beyond, label = paste(label, "beyond"))
            fv <- f[b$vars]
            for (curve in c("inner", "outer"))
                expect_same(a[[curve]], scale_columns(b[[curve]], fv), cs$exact,
                            label = paste(label, curve))
            expect_same(a$center, b$center * fv, cs$exact, label = paste(label, "center"))
        }
        expect_identical(unname(box$data), unname(scale_columns(planted, f)))
    }
    expect_true(100L %in% ref$pairs[["a:b"]]$beyond)
})

test_that("data are scaled by the power of two that keeps the bulk of each column in range", {
    exponents <- forwardsearch:::magnitude_exponents
    # Safe: largest magnitude at most 2^400, median nonzero magnitude at
    # least 2^-400.
    expect_null(exponents(cbind(c(2^400, 1), c(-2^-400, 0), 0)))
    expect_null(exponents(cbind(c(2^400, 2^-400, 2^-400))))
    # Each column with its exponent worked by hand from the lower median R of
    # its nonzero magnitudes and its largest magnitude M: R into [1, 2)
    # unless M reaches 2^400, then M just below 2^400, but never R below
    # 2^-200. Bounds crossed by a bit, values next to powers of two (where
    # log2 rounds) and the largest double, next to a column 2^500 that needs
    # scaling (e = -500).
    cases <- list(
        list(col = c(2^401, 2^401 / 3), e = -399),
        list(col = c(2^-401 * 1.5, 2^-401 * 0.5), e = 402),
        list(col = c(-0.75, 0), e = 1),
        list(col = c(2^-400 * (1 - 2^-53), 0), e = 401),
        list(col = c((2 - 2^-52) * 2^500, 0), e = -500),
        list(col = c(.Machine$double.xmax, .Machine$double.xmax / 3), e = -1022),
        list(col = c(-2^-1074, 0), e = 1074),
        # One value far beyond a bulk near 1 (R = 1): 1e150 (2^498.3) is put
        # below 2^400, 1e200 (2^664.4) and the largest double cannot be
        # without R falling below 2^-200; with R = 0.7, 2^-0.5, R goes to
        # 2^-199.5.
        list(col = c(1e150, 0.5, 0.7, 1, 2), e = -99),
        list(col = c(1e200, 0.5, 0.7, 1, 2), e = -200),
        list(col = c(1e200, 0.5, 0.7, 1), e = -199),
        list(col = c(.Machine$double.xmax, 1, 1, 1), e = -200),
        # A bulk near 1e-300 (R = 2e-300, 2^-995.6) under a largest value of
        # 1: R is brought to 2^-200, M to 2^796.
        list(col = c(1, 1e-300, 2e-300, 3e-300), e = 796))
    for (cs in cases) {
        x <- cbind(cs$col, 2^500)
        expect_identical(exponents(x), c(cs$e, -500), label = paste(format(cs$col), collapse = " "))
    }
    # v 2^e rounded once below the normal range, against products by exact
    # powers of two whose only rounding is the last. The first value rounds
    # to 3 ulps of 2^-1074 once, to 4 when rounded twice (3.5 - 2^-40, then
    # the tie 3.5).
    v <- c((3.5 - 2^-40) * 2^-1014, 3, -(1 + 2^-52) * 2^1000, 1 + 2^-52, 5)
    e <- c(-60, -1075, -2070, -1074, 1100)
    expect_identical(forwardsearch:::times_pow2(v, e),
                     c(3 * 2^-1074, 2 * 2^-1074, -(1 + 2^-52) * 2^-23 * 2^-1047, 2^-1074, Inf))
})

test_that("the determinant plot draws determinants that overflow or underflow, and says so", {
    fits <- list(inf = fs_search(planted * 1e306), zero = fs_search(planted * 1e-160),
                 # det S overflows part way: at m >= 74
                 partial = fs_search(planted * 2^168))
    expect_true(all(fits$inf$determinants == Inf))
    expect_true(all(fits$zero$determinants == 0))
    expect_true(any(fits$partial$determinants == Inf) && any(is.finite(fits$partial$determinants)))
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({ grDevices::dev.off(); unlink(file) })
    for (fit in fits)
        expect_silent(plot(fit, which = "determinants"))
    note <- forwardsearch:::determinant_note
    expect_identical(note(fits$inf$m, fits$inf$determinants),
                     "det S is Inf (overflow) at m = 32-100: not drawn")
    over <- fits$partial$m[fits$partial$determinants == Inf]
    expect_identical(note(fits$partial$m, fits$partial$determinants),
                     paste0("det S is Inf (overflow) at m = ", min(over), "-100: not drawn"))
    expect_identical(note(20:25, c(1, 0, 0, 2, Inf, 0)),
                     paste("det S is Inf (overflow) at m = 24; 0 (underflow or a singular",
                           "subset) at m = 21-22, 25: not drawn"))
    expect_null(note(1:3, c(1, 2, 3)))
})

# 100 units on 3 variables, units 1-5 shifted by 6 in every variable.
set.seed(11)
five_out <- matrix(rnorm(300), 100, 3)
five_out[1:5, ] <- five_out[1:5, ] + 6

test_that("a column whose spread is tiny against its level gives the distances of its spread", {
    # Each case with the offset it adds; the data hold five_out to the
    # rounding of the offset, and removing it is exact (the values lie
    # within a factor 2 of it), so the oracle is the search of the data
    # without the offset, which the plain-R search computes accurately.
    offset <- function(o) matrix(o, 100, 3, byrow = TRUE)
    cases <- list(list(name = "+ 1e12", offset = offset(c(1e12, 1e12, 1e12))),
                  list(name = "+ 1e13", offset = offset(c(1e13, 1e13, 1e13))),
                  list(name = "1 + 1e-12 z", offset = offset(c(0, 0, 1)), factor = c(1, 1, 1e-12)))
    for (cs in cases) {
        factor <- if (is.null(cs$factor)) c(1, 1, 1) else cs$factor
        y <- scale_columns(five_out, factor) + cs$offset
        base <- y - cs$offset
        expect_identical(base + cs$offset, y, label = paste(cs$name, "exact offset"))
        expect_silent(fit <- fs_search(y))
        # The oracle searches base with columns brought near 1 by powers of
        # two (exact), as R's solve() needs.
        up <- 2^-round(log2(factor))
        ref <- forward_search_r(scale_columns(base, up), fit$start)
        expect_null(fit$singular, label = cs$name)
        expect_close(unname(fit$distances), ref$distances, label = paste(cs$name, "distances"))
        expect_close(unname(fit$minOutside), ref$minOutside, label = paste(cs$name, "minOutside"))
        expect_close(unname(fit$covariances), ref$covariances / c(outer(up, up)),
                     label = paste(cs$name, "cov"))
        expect_close(unname(fit$means), scale_columns(ref$means, 1 / up) +
                         cs$offset[seq_len(nrow(ref$means)), ],
                     tol_summation, label = paste(cs$name, "means"))
        expect_identical(fit$outliers$units, 1:5, label = paste(cs$name, "outliers"))
        clean <- fs_fit(fit)
        near_one <- scale_columns(base, up)
        rows <- near_one[clean$subset, ]
        expect_close(unname(clean$distances),
                     sqrt(mahalanobis(near_one, colMeans(rows), cov(rows))),
                     label = paste(cs$name, "fs_fit distances"))
    }
    # Constant in a subset only where it is: a level with a single other
    # value is searched as given, its subsets without that unit constant.
    shift <- forwardsearch:::magnitude_shift
    expect_null(shift(five_out))
    expect_null(shift(cbind(five_out[, 1], c(rep(0.1, 99), 1.1))))
    expect_identical(shift(cbind(five_out[, 1] + 1e12, five_out[, 2])),
                     c(sort(five_out[, 1] + 1e12)[50], 0))
})

test_that("one value far beyond the rest leaves the other values' search as it was", {
    ref <- fs_search(five_out)
    for (v in c(1e150, 1e200, 1e308, .Machine$double.xmax)) {
        x <- five_out
        x[1, 1] <- v
        label <- format(v)
        expect_silent(fit <- fs_search(x))
        expect_identical(fit$outliers$units, 1:5, label = label)
        # Until unit 1 joins, the distances of the others are those from the
        # mean and covariance of the subset's rows; its own distance is
        # beyond every other, Inf where its square overflows.
        for (t in which(fit$m < fit$joined[[1]])) {
            rows <- x[fit$membership[, t], ]
            d <- sqrt(mahalanobis(x[-1, ], colMeans(rows), cov(rows)))
            expect_close(unname(fit$distances[-1, t]), unname(d), label = paste(label, t))
            expect_gt(fit$distances[1, t], 1e100, label = paste(label, t))
        }
        expect_false(anyNA(fit$minOutside), label = label)
    }
})

test_that("every path after the search works on the scale the search used", {
    ref <- fs_search(five_out)
    cases <- list(list(name = "1e300", factor = rep(1e300, 3)),
                  list(name = "1e306", factor = rep(1e306, 3)),
                  list(name = "1e300, 1e-300, 1", factor = c(1e300, 1e-300, 1)))
    for (cs in cases) {
        x <- scale_columns(five_out, cs$factor)
        fit <- fs_search(x)
        lean <- fs_search(x, monitor = "minOutside")
        label <- function(what) paste(cs$name, what)
        expect_identical(fit$outliers$units, 1:5, label = label("outliers"))
        a <- fs_fit(fit)
        b <- fs_fit(ref)
        expect_identical(a$subset, b$subset, label = label("subset"))
        expect_close(a$distances, b$distances, label = label("fit distances"))
        expect_close(a$classical, b$classical, label = label("classical distances"))
        expect_close(a$cor, cov2cor(b$cov), label = label("correlations"))
        expect_close(a$sd, sqrt(diag(b$cov)) * cs$factor, label = label("sd"))
        expect_close(a$center, b$center * cs$factor, tol_summation, label = label("centre"))
        expect_false(any(grepl("Inf|NaN", capture.output(print(a)))), label = label("print"))
        # The standard deviations the forward plots of means and covariances
        # read, from the search's own scale.
        sd <- forwardsearch:::search_scale_sd
        last <- length(ref$m)
        expect_close(sd(fit, last), sqrt(diag(ref$covariances[, , last])) * cs$factor,
                     label = label("plotted sd, last step"))
        expect_close(sd(fit, i = 3L), sqrt(ref$covariances[3, 3, ]) * cs$factor[3],
                     label = label("plotted sd, variable 3"))
        long <- as.data.frame(lean, what = "distances")
        expect_close(long$distance, as.vector(ref$distances), label = label("long distances"))
    }
    # The linked page keeps the spread of a column far from 0: its values
    # rounded around the search's shift, not to 6 digits of 1e12.
    shifted <- five_out + 1e12
    page <- forwardsearch:::brush_common(shifted, "offset")
    for (j in 1:3)
        expect_lt(max(abs(page$data[[j]] - shifted[, j])), 1e-3)
    # The diagnostic plots draw the same points as for the ordinary data.
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({ grDevices::dev.off(); unlink(file) })
    big <- fs_fit(fs_search(scale_columns(five_out, rep(1e300, 3))))
    for (kind in c("index", "qq", "dd", "pairs"))
        expect_silent(plot(big, which = kind))
    expect_silent(plot(fs_search(scale_columns(five_out, rep(1e300, 3))),
                       which = c("means", "covariances")))
})

test_that("the shift and the magnitudes of each column are those of plain R's lower medians", {
    lower_median <- function(v) sort(v)[(length(v) + 1L) %/% 2L]
    bulk <- function(v) {
        a <- abs(v[v != 0])
        if (length(a)) lower_median(a) else NA_real_
    }
    reference <- function(x) {
        vapply(seq_len(ncol(x)), function(j) {
            col <- x[, j]
            c0 <- lower_median(col)
            r <- bulk(col - c0)
            centre <- if (c0 != 0 && !is.na(r) && r <= 2^-26 * abs(c0)) c0 else 0
            d <- col - centre
            c(centre, max(abs(d)), bulk(d))
        }, numeric(3))
    }
    set.seed(7)
    level <- 1e12 + c(0, 0, rnorm(7, sd = 1e-3))
    columns <- list(
        even = c(4, -1, 3, 2), odd = c(5, 1, 3), one = 2, zeros = c(0, -0, 0),
        ties = c(1, 1, 2, 2, 2, 3), level = level, level_tail = c(level, 5),
        spread_level = 1e12 + rnorm(9) * 1e6, negative_level = -level,
        # The median deviation on either side of 2^-26 |c|: shifted, not.
        at_tolerance = c(1, 1 + 2^-26, 1 - 2^-26), above = c(1, 1 + 2^-25, 1 - 2^-25),
        tiny = c(2^-1074, 0, -2^-1074), huge = c(.Machine$double.xmax, -1, 1))
    for (name in names(columns)) {
        x <- cbind(columns[[name]], rev(columns[[name]]))
        expect_identical(forwardsearch:::column_magnitudes(x), reference(x), label = name)
        expect_identical(forwardsearch:::column_magnitudes(x, shift = FALSE)[2:3, ],
                         rbind(apply(abs(x), 2L, max), apply(x, 2L, bulk)), label = name)
    }
})
