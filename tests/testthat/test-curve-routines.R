# b_spline and outcor, called through .C directly where the contract is about
# which cells are written, and through their R wrappers otherwise.

call_b_spline <- function(x, y, lastControl = length(x) - 1L, length_out = 100L,
                          sentinel = -99.5) {
    .C("b_spline",
        ctrlX = as.double(x), curveX = rep(sentinel, length_out),
        ctrlY = as.double(y), curveY = rep(sentinel, length_out),
        lastPoint = -7L, lastControl = as.integer(lastControl),
        PACKAGE = "forwardsearch"
    )
}

call_outcor <- function(px, py, vx, vy, center = c(0, 0), tolerance = 0.5, initial = 7) {
    .C("outcor",
        beyond = rep_len(as.double(initial), length(px)), beyondCount = -1,
        tolerance = as.double(tolerance), pointX = as.double(px), pointY = as.double(py),
        vertexX = as.double(vx), vertexY = as.double(vy),
        centerX = as.double(center[1]), centerY = as.double(center[2]),
        nPoints = length(px), nVertices = length(vx), beyondCountInt = -1L,
        PACKAGE = "forwardsearch"
    )
}

test_that("curve points equal the basis form and the expanded coefficients bit for bit", {
    set.seed(11)
    for (n_ctrl in c(4L, 5L, 9L, 25L)) {
        for (scale in c(1, 1e3)) {
            x <- scale * rnorm(n_ctrl)
            y <- scale * runif(n_ctrl, -1, 1)
            curve <- forwardsearch:::bspline_curve(x, y)
            expect_equal(dim(curve), c(31L * (n_ctrl - 3L), 2L))
            expect_identical(colnames(curve), c("x", "y"))
            expect_identical(unname(curve), unname(bspline_expanded_R(x, y)))
            basis <- bspline_basis_R(x, y)
            expect_lt(max(abs(curve - basis)) / max(abs(c(x, y))), 1e-14)
        }
    }
})

test_that("segments are written from position 1 and every joint twice", {
    x <- c(0, 1, 3, 2, 5, 4)
    y <- c(1, -2, 0, 4, 4, 1)
    res <- call_b_spline(x, y, length_out = 31L * 3L + 10L)
    expect_identical(res$lastPoint, 93L)
    expect_identical(res$curveX[1], -99.5) # position 0
    expect_identical(res$curveY[1], -99.5)
    expect_true(all(res$curveX[95:103] == -99.5)) # past position N
    expect_equal(c(res$curveX[2], res$curveY[2]), c(x[1] + 4 * x[2] + x[3], y[1] + 4 * y[2] + y[3]) / 6)
    expect_equal(c(res$curveX[94], res$curveY[94]), c(x[4] + 4 * x[5] + x[6], y[4] + 4 * y[5] + y[6]) / 6)
    for (joint in c(31L, 62L)) { # positions joint and joint + 1 (1-based + 1)
        expected <- c(x[joint / 31 + 1] + 4 * x[joint / 31 + 2] + x[joint / 31 + 3],
                      y[joint / 31 + 1] + 4 * y[joint / 31 + 2] + y[joint / 31 + 3]) / 6
        expect_equal(c(res$curveX[joint + 1], res$curveY[joint + 1]), expected, tolerance = 1e-15)
        expect_equal(c(res$curveX[joint + 2], res$curveY[joint + 2]), expected, tolerance = 1e-15)
    }
})

test_that("evenly spaced collinear controls give i + k/30 exactly", {
    L <- 6L
    curve <- forwardsearch:::bspline_curve(0:L, 0:L)
    expected <- unlist(lapply(seq_len(L - 2L), function(i) i + (0:30) / 30))
    expect_identical(curve[, "x"], expected)
    expect_identical(curve[, "y"], expected)
    equal <- forwardsearch:::bspline_curve(rep(2.5, 5), rep(-1, 5))
    expect_true(all(equal[, "x"] == 2.5) && all(equal[, "y"] == -1))
})

test_that("lastControl of 2 or less writes nothing", {
    for (L in c(2L, 1L, 0L, -3L)) {
        res <- call_b_spline(c(1, 2, 3, 4), c(4, 3, 2, 1), lastControl = L, length_out = 40L)
        expect_identical(res$lastPoint, -7L)
        expect_true(all(res$curveX == -99.5) && all(res$curveY == -99.5))
    }
})

test_that("outcor on the square follows every crossing segment", {
    square_x <- c(1, -1, -1, 1, 1)
    square_y <- c(1, 1, -1, -1, 1)
    cases <- data.frame(
        what = c("beyond (1, 0)", "inside", "through a vertex", "on the curve",
                 "gap equal to tolerance", "negative tolerance", "at the centre",
                 "negative tolerance, at the centre"),
        px = c(2, 0.5, 2, 1, 2, 1, 0, 0),
        py = c(0, 0, 2, 0, 0, 0, 0, 0),
        tolerance = c(0.5, 0.5, 0.5, 0.5, 1, -0.1, 0.5, -1),
        beyond = c(1, 7, 1, 0, 0, 1, 7, 7),
        count = c(1L, 0L, 2L, 0L, 0L, 1L, 0L, 0L)
    )
    for (k in seq_len(nrow(cases))) {
        res <- call_outcor(cases$px[k], cases$py[k], square_x, square_y, tolerance = cases$tolerance[k])
        expect_identical(res$beyond, cases$beyond[k], label = cases$what[k])
        expect_identical(res$beyondCountInt, cases$count[k], label = cases$what[k])
        expect_identical(res$beyondCount, as.double(cases$count[k]), label = cases$what[k])
    }
    # All at once: the count adds up over the points.
    res <- call_outcor(cases$px[1:4], cases$py[1:4], square_x, square_y)
    expect_identical(res$beyond, c(1, 7, 1, 0))
    expect_identical(res$beyondCountInt, 3L)
})

test_that("a later crossing resets the value but not the count", {
    res <- call_outcor(3, 0, c(1, 1, 2.8, 2.8), c(-1, 1, 1, -1))
    expect_identical(res$beyond, 0)
    expect_identical(res$beyondCountInt, 1L)
    expect_identical(res$beyondCount, 1)
})

test_that("no points, no segments and an open gap leave beyond alone", {
    open <- call_outcor(c(2, 0.5), c(0, 0), c(1, -1, -1, 1), c(1, 1, -1, -1))
    expect_identical(open$beyond, c(7, 7)) # (2, 0) seen through the open side
    expect_identical(open$beyondCountInt, 0L)
    none <- call_outcor(numeric(0), numeric(0), c(1, -1), c(1, 1))
    expect_identical(c(none$beyondCount, none$beyondCountInt), c(0, 0))
    for (nv in 0:1) {
        res <- call_outcor(c(2, 3), c(0, 1), rep(1, nv), rep(1, nv))
        expect_identical(res$beyond, c(7, 7))
        expect_identical(c(res$beyondCount, res$beyondCountInt), c(0, 0))
    }
})

test_that("outcor agrees with a plain-R crossing test on random curves", {
    set.seed(5)
    for (rep in 1:30) {
        n_vert <- sample(2:25, 1)
        closed <- rep %% 2 == 0
        angle <- sort(runif(n_vert, 0, 2 * pi))
        radius <- runif(n_vert, 0.5, 2)
        vx <- radius * cos(angle)
        vy <- radius * sin(angle)
        if (closed) {
            vx <- c(vx, vx[1])
            vy <- c(vy, vy[1])
        } else if (rep %% 3 == 0) { # a zigzag crossing lines several times
            vx <- runif(n_vert, -2, 2)
            vy <- runif(n_vert, -2, 2)
        }
        px <- runif(60, -3, 3)
        py <- runif(60, -3, 3)
        center <- runif(2, -0.3, 0.3)
        tolerance <- sample(c(-0.1, 0, 0.3), 1)
        initial <- sample(c(-1, 0, 1), 60, replace = TRUE)
        res <- call_outcor(px, py, vx, vy, center, tolerance, initial)
        ref <- outcor_R(initial, tolerance, px, py, vx, vy, center[1], center[2])
        expect_identical(res$beyond, ref$beyond)
        expect_identical(res$beyondCountInt, ref$count)
        expect_identical(res$beyondCount, as.double(ref$count))
        wrapped <- forwardsearch:::points_beyond(px, py, vx, vy, center, tolerance, initial)
        expect_identical(wrapped, list(beyond = ref$beyond, count = ref$count))
    }
})

