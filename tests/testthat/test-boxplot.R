# Robust bivariate boxplots and the boxplot start, judged as a user would:
# coverage on normal samples, the Hawkins-Bradu-Kass outliers.

test_that("contours hold about half and about 99% of bivariate normal samples", {
    beyond <- 0
    for (seed in 1:8) {
        set.seed(seed)
        z <- bivariate_normal(500)
        box <- fs_boxplot(z)$pairs[[1]]
        inside <- length(box$inside) / 500
        expect_gt(inside, 0.45)
        expect_lt(inside, 0.55)
        beyond <- beyond + length(box$beyond)
        # The units inside and beyond agree with an even-odd polygon test.
        expect_identical(box$inside, which(in_polygon_R(z[, 1], z[, 2], box$inner[, 1], box$inner[, 2])))
        expect_identical(box$beyond, which(!in_polygon_R(z[, 1], z[, 2], box$outer[, 1], box$outer[, 2])))
    }
    # 4000 units: about 40 beyond a 99% contour, about 4 beyond a 99.9% one.
    expect_gt(1 - beyond / 4000, 0.983)
    expect_lt(1 - beyond / 4000, 0.996)
})

test_that("the outer contour scales the inner one by the normal contour ratio", {
    set.seed(2)
    b <- fs_boxplot(bivariate_normal(200), inner = 0.4, outer = 0.95)
    # qchisq(a, 2) = -2 log(1 - a)
    expect_equal(b$factor, sqrt(log(0.05) / log(0.6)))
    box <- b$pairs[[1]]
    expect_equal(box$outer, sweep(sweep(box$inner, 2, box$center) * b$factor, 2, box$center, "+"))
    # The inner curve is closed: it ends where it begins.
    expect_identical(box$inner[1, ], box$inner[nrow(box$inner), ])
})

test_that("a planted outlier lies beyond the outer contour of its pairs only", {
    set.seed(4)
    x <- cbind(a = rnorm(150), b = rnorm(150), c = rnorm(150))
    x[150, ] <- c(2.6, -2.6, 0) # remote in a:b only: 99% radius about 3.03
    b <- fs_boxplot(x)
    expect_true(150 %in% b$pairs[["a:b"]]$beyond)
    expect_false(150 %in% b$pairs[["b:c"]]$beyond)
    expect_output(print(b), "beyond the outer contour of some pair:\\s.*150")
    capture_output(shown <- withVisible(print(b)))
    expect_false(shown$visible)
    expect_identical(shown$value, b)
})

test_that("the boxplot start on hbk holds none of the outliers 1 to 14", {
    skip_if_not_installed("robustbase")
    x <- as.matrix(robustbase::hbk[, 1:3])
    for (m0 in list(NULL, 4L, 20L)) {
        start <- forwardsearch:::start_boxplot(x, m0)
        expect_true(is.integer(start))
        expect_identical(start, sort(unique(start)))
        if (!is.null(m0)) expect_length(start, m0)
        expect_gte(length(start), 4L)
        expect_length(intersect(start, 1:14), 0L)
    }
})

test_that("the start widens to p + 1 units when few are inside every contour", {
    set.seed(3)
    z <- matrix(rnorm(8 * 5), 8)
    inside <- forwardsearch:::inside_inner_contours(z, 0.5)
    expect_lt(sum(rowSums(!inside) == 0), 6)
    start <- forwardsearch:::start_boxplot(z)
    expect_length(start, 6L)
    expect_identical(start, sort(unique(start)))
})

test_that("with one variable the start is the units between the quartiles", {
    z <- c(3, 8, 1, 15, 12, 6, 9, 20, 11, 2, 14, 5, 17, 7, 10, 19, 4, 13, 18, 16)
    start <- forwardsearch:::start_boxplot(cbind(z))
    expect_identical(start, which(z >= 5.75 & z <= 15.25))
    expect_identical(forwardsearch:::start_boxplot(cbind(z), 4L), which(z %in% 9:12))
})

test_that("the plot draws every pair and labels the units beyond", {
    skip_if_not_installed("robustbase")
    b <- fs_boxplot(robustbase::hbk[, 1:3])
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    on.exit({
        grDevices::dev.off()
        unlink(file)
    })
    expect_invisible(plot(b))
    expect_invisible(plot(b, vars = c(3, 1), labels = FALSE))
    expect_invisible(plot(b, vars = c("X3", "X1")))
})

# The fast boxplot against the straightforward one (helper-boxplot-reference.R)
# on data x: every contour, centre and unit set, and the start.
expect_boxplot_as_reference <- function(x, label) {
    b <- fs_boxplot(x)
    for (box in b$pairs) {
        expected <- reference_bivariate_boxplot(b$data, box$vars)
        expect_identical(box[names(expected)], expected, label = paste(label, box$vars[1], box$vars[2]))
    }
    expect_identical(forwardsearch:::start_boxplot(b$data), reference_start_boxplot(b$data),
                     label = paste(label, "start"))
}

test_that("the boxplots and the start are those of the straightforward algorithm", {
    kinds <- c("normal", "correlated", "cauchy", "clustered", "integer", "duplicated", "offset")
    sizes <- if (slow) c(4:10, 40, 300, 2000, 6000) else c(5, 8, 40, 300, 1500)
    grid <- expand.grid(seed = 1:2, n = sizes, kind = kinds, stringsAsFactors = FALSE)
    # The straightforward algorithm takes half a minute at n = 20000: two
    # kinds only, with and without ties.
    if (slow)
        grid <- rbind(grid, data.frame(seed = 1L, n = 20000, kind = c("normal", "integer")))
    for (r in seq_len(nrow(grid))) {
        kind <- grid$kind[r]
        n <- grid$n[r]
        seed <- grid$seed[r]
        x <- boxplot_grid_data(kind, n, seed)
        # tiny integer or duplicated samples may lie on a line in some pair
        ok <- tryCatch({fs_boxplot(x); TRUE}, error = function(e) FALSE)
        if (ok) {
            expect_boxplot_as_reference(x, paste(kind, n, seed))
        } else {
            on_line <- vapply(list(1:2, c(1L, 3L), 2:3),
                              function(v) is.null(reference_bivariate_boxplot(x, v)), NA)
            expect_true(any(on_line), label = paste(kind, n, seed, "on a line"))
        }
    }
    # where chull is not the function the direct call was written against,
    # chull itself peels the hulls
    forwardsearch:::hull_routine()
    state <- forwardsearch:::hull_state
    saved <- as.list(state)
    on.exit(list2env(saved, state))
    state$routine <- function(points) grDevices::chull(points[, 1L], points[, 2L])
    state$raw <- FALSE
    expect_boxplot_as_reference(boxplot_grid_data("integer", 300, 1), "chull itself")
    list2env(saved, state)
    skip_if_not_installed("robustbase")
    expect_boxplot_as_reference(as.matrix(robustbase::hbk[, 1:3]), "hbk")
    expect_boxplot_as_reference(as.matrix(datasets::stackloss), "stackloss")
})

test_that("hulls peeled from a band of outer units are those peeled from all units", {
    # A narrow band makes the test of the deep units fail and the hulls be
    # taken again; ties give NULL, and all units are peeled instead.
    sets <- function(peeled) lapply(peeled$hulls, sort)
    kinds <- c("normal", "correlated", "cauchy", "clustered", "offset", "duplicated")
    for (kind in kinds) for (n in c(60, 700)) for (width in c(8L, 64L, 100000L)) {
        x <- boxplot_grid_data(kind, n, 3)
        for (vars in list(1:2, c(3L, 1L))) {
            u <- unname(x[, vars[1L]])
            v <- unname(x[, vars[2L]])
            label <- paste(kind, n, width, vars[1L])
            got <- forwardsearch:::peel_banded(u, v, n / 2, width)
            if (kind == "duplicated") {
                expect_null(got, label = label)
                next
            }
            expected <- reference_peel(u, v, n / 2)
            expect_identical(got$sizes, expected$sizes, label = label)
            expect_identical(sets(got), sets(expected), label = label)
        }
    }
})

test_that("an ellipse clears a polygon when its whole boundary keeps clear of every edge", {
    # The oracle samples the boundary of the ellipse {d <= level}, z = sqrt(level) L u
    # with L L' the correlation matrix, and measures how far inside every edge it stays.
    set.seed(11)
    outcomes <- logical()
    for (case in 1:300) {
        shape <- list(center = rnorm(2L), scale = exp(rnorm(2L)), r = runif(1L, -0.99, 0.99))
        level <- rexp(1L)
        boundary <- function(t, s = 1) {
            z1 <- sqrt(level) * cos(t)
            z2 <- sqrt(level) * (shape$r * cos(t) + sqrt(1 - shape$r^2) * sin(t))
            cbind(shape$center[1L] + s * shape$scale[1L] * z1,
                  shape$center[2L] + s * shape$scale[2L] * z2)
        }
        corners <- boundary(sort(runif(9L, 0, 2 * pi)), runif(1L, 0.9, 1.6))
        polygon <- corners[grDevices::chull(corners), , drop = FALSE]
        hx <- polygon[, 1L]
        hy <- polygon[, 2L]
        edge <- cbind(c(hx[-1L], hx[1L]) - hx, c(hy[-1L], hy[1L]) - hy)
        turn <- sign(sum(hx * c(hy[-1L], hy[1L]) - hy * c(hx[-1L], hx[1L])))
        points <- boundary(seq(0, 2 * pi, length.out = 20000L))
        gap <- min(vapply(seq_along(hx), function(k)
            min(turn * (edge[k, 1L] * (points[, 2L] - hy[k]) - edge[k, 2L] * (points[, 1L] - hx[k]))) /
                sqrt(sum(edge[k, ]^2)), 0))
        margin <- 0.01
        got <- forwardsearch:::ellipse_clears(shape, level, hx, hy, margin)
        label <- paste("case", case, "gap", signif(gap, 3))
        if (gap > margin + 1e-4) expect_true(got, label = label)
        if (gap < margin - 1e-4) expect_false(got, label = label)
        outcomes <- c(outcomes, got)
    }
    expect_true(any(outcomes) && !all(outcomes))
})

test_that("units tested against a curve get the crossing routine's answer", {
    # Units on the curve, just inside and outside it, on the lines from the
    # centre through its vertices, at the centre and very far: where the
    # answer is in doubt the routine gives it, elsewhere the sector test.
    set.seed(6)
    z <- bivariate_normal(400)
    box <- fs_boxplot(z)$pairs[[1]]
    for (curve in list(box$inner, box$outer, box$inner[nrow(box$inner):1, ])) {
        center <- box$center
        vertex <- curve[-1L, , drop = FALSE]
        middle <- (curve[-1L, ] + curve[-nrow(curve), ]) / 2
        along <- function(points, s) sweep(sweep(points, 2L, center) * s, 2L, center, "+")
        units <- rbind(vertex, middle, z, center, along(vertex, 1 + 1e-12), along(vertex, 1 - 1e-12),
                       along(middle, 1 + 1e-9), along(middle, 1 - 1e-9), along(vertex, 0.5),
                       along(vertex, 3), along(vertex[1:5, ], 1e12), along(middle[1:5, ], 1e-14))
        expected <- forwardsearch:::points_beyond(units[, 1], units[, 2], curve[, 1], curve[, 2],
                                                  center)$beyond
        got <- forwardsearch:::curve_beyond(units[, 1], units[, 2], curve, center)
        expect_identical(got, expected)
        # the sector test decides most units of a normal sample
        sectors <- forwardsearch:::curve_sectors(z[, 1], z[, 2], curve, center)
        expect_gt(mean(!is.na(sectors)), 0.95)
    }
})
