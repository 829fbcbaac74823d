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
    skip_if_not_installed("robustbase")
    expect_boxplot_as_reference(as.matrix(robustbase::hbk[, 1:3]), "hbk")
    expect_boxplot_as_reference(as.matrix(datasets::stackloss), "stackloss")
})

test_that("the banded peeling takes every hull the straightforward peeling takes", {
    # Above a thousand units the hulls come from a band of the outermost
    # units of each sector of directions. In the clouds (bent, correlated)
    # sectors fail all along and take more units into the band, and three
    # nearly collinear outer units make one hull come from all units left;
    # in the L the band would hold half the units at once, and every hull
    # comes from all units left.
    cloud <- function(n, bend, r) {
        z <- matrix(rnorm(2 * n), n) %*% chol(matrix(c(1, r, r, 1), 2))
        rbind(cbind(z[, 1], z[, 2] + bend * z[, 1]^2), c(9, 0), c(9.5, 0.5 - 1e-13), c(10, 1))
    }
    ell <- function(n) {
        along <- runif(n, 0, 10)
        across <- rnorm(n, sd = 0.05)
        half <- seq_len(n / 2)
        rbind(cbind(along[half], across[half]), cbind(across[-half], along[-half]))
    }
    # a unit at the medians of both coordinates: at the centre itself
    centred <- function(z) {
        h <- (nrow(z) + 1) %/% 2
        between <- function(v) mean(sort(v)[c(h - 1L, h)])
        z[1L, ] <- c(between(z[-1L, 1L]), between(z[-1L, 2L]))
        z
    }
    cases <- list(bent = function() cloud(3000, 0.15, 0),
                  "more bent" = function() cloud(4000, 0.6, 0),
                  correlated = function() centred(cloud(6000, 0, 0.9)), L = function() ell(2000))
    # a ray of a sector's edge leaving the hull through its last edge, once
    # missed (the straightforward peeling takes 15 s here)
    if (slow)
        cases$large <- function() {
            set.seed(1)
            matrix(rnorm(200000 * 5), 200000)[, 2:3]
        }
    for (label in names(cases)) {
        set.seed(7)
        z <- cases[[label]]()
        got <- .Call("fs_peeled_hulls", z[, 1], z[, 2], 0.5, PACKAGE = "forwardsearch")
        expected <- reference_peel(z[, 1], z[, 2], 0.5 * nrow(z))
        # chull puts the routine's vertices in the order of their angle
        # about the vertices' mean
        in_chull_order <- function(h) {
            centred <- sweep(z[h, , drop = FALSE], 2L, colMeans(z[h, , drop = FALSE]))
            h[order(atan2(centred[, 2L], -centred[, 1L]))]
        }
        expect_identical(lapply(got[[1L]], in_chull_order), expected$hulls, label = label)
        expect_identical(got[[2L]], expected$sizes, label = label)
        dimnames(z) <- list(paste0("u", seq_len(nrow(z))), c("a", "b"))
        if (label != "large")
            expect_boxplot_as_reference(z, label)
    }
})

test_that("units tested against a curve get the crossing routine's answer", {
    # Units on the curve, just inside and outside it, on the lines from the
    # centre through its vertices, at the centre and very far: each meets
    # only the segments near its direction, and gets the answer of the
    # routine run on every segment.
    set.seed(6)
    z <- bivariate_normal(400)
    box <- fs_boxplot(z)$pairs[[1]]
    # the last curve is seen from outside it: no shortcut there
    cases <- list(list(box$inner, box$center), list(box$outer, box$center),
                  list(box$inner[nrow(box$inner):1, ], box$center),
                  list(box$inner, box$center + c(20, 0)))
    for (case in cases) {
        curve <- case[[1L]]
        center <- case[[2L]]
        vertex <- curve[-1L, , drop = FALSE]
        middle <- (curve[-1L, ] + curve[-nrow(curve), ]) / 2
        along <- function(points, s) sweep(sweep(points, 2L, center) * s, 2L, center, "+")
        units <- rbind(vertex, middle, z, center, along(vertex, 1 + 1e-12), along(vertex, 1 - 1e-12),
                       along(middle, 1 + 1e-9), along(middle, 1 - 1e-9), along(vertex, 0.5),
                       along(vertex, 3), along(vertex[1:5, ], 1e12), along(middle[1:5, ], 1e-14))
        expected <- forwardsearch:::points_beyond(units[, 1], units[, 2], curve[, 1], curve[, 2],
                                                  center)$beyond
        got <- .Call("fs_curve_beyond", units[, 1], units[, 2], curve[, 1], curve[, 2], center,
                     PACKAGE = "forwardsearch")
        expect_identical(got, expected)
    }
})

test_that("the start is that of the R-coded ranking, through either distance", {
    # Mahalanobis distances from the reference set, or standardised ones where
    # the set is small or its covariance singular (flat, integer data);
    # ties in the distances (duplicated units) are broken by index.
    set.seed(42)
    kinds <- c("normal", "integer", "duplicated", "flat", "cauchy")
    for (trial in 1:150) {
        p <- sample(2:6, 1)
        n <- sample((p + 2):120, 1)
        kind <- kinds[(trial - 1) %% length(kinds) + 1]
        z <- matrix(rnorm(n * p), n)
        x <- switch(kind, normal = z, integer = matrix(sample(0:3, n * p, TRUE), n),
                    duplicated = {
                        z <- round(z, 1)
                        z[seq(2, n, 2), ] <- z[seq(1, n - 1, 2), ]
                        z
                    },
                    flat = cbind(z[, 2] * 2 + rnorm(n, sd = 1e-9), z[, -1]),
                    cauchy = matrix(rt(n * p, 1), n))
        x <- tryCatch(forwardsearch:::check_data(x), error = function(e) NULL)
        m0 <- if (trial %% 2) NULL else sample((p + 1):n, 1)
        expected <- tryCatch(reference_start_boxplot(x, m0), error = function(e) NULL)
        if (is.null(x) || is.null(expected))
            next
        expect_identical(forwardsearch:::start_boxplot(x, m0), expected,
                         label = paste(trial, kind, n, p))
    }
})
