# Every .C entry point over shapes at and around its limits, each output and
# workspace one guard block longer than documented: nothing may be written
# past the documented end, and the cells that an entry point leaves alone
# must keep the caller's values.

# n, p, m0 and scaled. m0 = p is a singular first fit; m0 > n returns at once.
strelk_shapes <- data.frame(
    n = c(6, 8, 7, 5, 1, 1, 4, 9, 10, 6, 6, 3),
    p = c(2, 2, 1, 1, 1, 1, 3, 3, 4, 2, 2, 1),
    m0 = c(6, 3, 2, 5, 2, 1, 4, 4, 7, 2, 7, 3),
    scaled = c(0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0))

strelk_outputs <- c("distances", "means", "covariances", "determinants", "membership",
                    "maxInside", "mthDistance", "minOutside", "nextDistance")

test_that("FStrelk writes nothing past its vectors and leaves the documented cells alone", {
    set.seed(601)
    for (r in seq_len(nrow(strelk_shapes))) {
        sh <- strelk_shapes[r, ]
        x <- matrix(rnorm(sh$n * sh$p), sh$n, sh$p)
        start0 <- random_start0(sh$n, min(sh$m0, sh$n))
        patterns <- list(rep(1L, 9), rep(0L, 9), rbinom(9, 1, 0.5) * sample(c(1L, -3L), 9, TRUE))
        calls <- lapply(patterns, function(f) strelk_call(x, start0, sh$m0, f, sh$scaled))
        outs <- run_guarded(calls)
        for (k in seq_along(calls)) {
            cl <- calls[[k]]
            out <- outs[[k]]
            label <- sprintf("n=%d p=%d m0=%d flags=%s", sh$n, sh$p, sh$m0,
                             paste(patterns[[k]], collapse = ""))
            expect_guards_and_inputs(cl, out, label)
            if (sh$m0 > sh$n) {
                for (a in cl$guarded)
                    expect_identical(out[[a]], cl$args[[a]], label = paste(label, a))
                next
            }
            steps <- sh$n - sh$m0 + 1L
            on <- patterns[[k]] != 0L
            for (i in which(!on))
                expect_identical(out[[strelk_outputs[i]]], cl$args[[strelk_outputs[i]]],
                                 label = paste(label, "unmonitored", strelk_outputs[i]))
            for (i in which(on & !strelk_outputs %in% c("membership", "minOutside", "nextDistance")))
                expect_false(any(out[[strelk_outputs[i]]] %in% -99),
                             label = paste(label, strelk_outputs[i], "fully written"))
            if (on[5]) {
                membership <- matrix(out$membership, sh$n, steps)
                expect_true(all(membership %in% c(1L, 7L)), label = paste(label, "membership"))
                expect_identical(as.integer(colSums(membership == 1L)), sh$m0:sh$n,
                                 label = paste(label, "membership counts"))
            }
            for (name in c("minOutside", "nextDistance")[on[8:9]]) {
                expect_identical(out[[name]][steps], -99, label = paste(label, name, "last"))
                expect_false(any(out[[name]][-steps] %in% -99), label = paste(label, name))
            }
            expect_setequal(out$order, seq_len(sh$n) - 1L)
            if (sh$n > sh$m0)
                expect_setequal(out$subset, seq_len(sh$n) - 1L)
            else
                expect_identical(out$subset, cl$args$subset, label = paste(label, "subset"))
        }
    }
})

test_that("FStrelkRandomStart fills exactly its (n - m0) x k result", {
    # n, p, m0, k: no starts, negative k, one start, m0 = n, p = 1, n = 1.
    shapes <- data.frame(n = c(8, 8, 8, 8, 6, 7, 1, 9), p = c(2, 2, 2, 2, 2, 1, 1, 3),
                         m0 = c(3, 3, 3, 4, 6, 2, 1, 4), k = c(0, -1, 1, 3, 2, 4, 1, 2))
    set.seed(602)
    calls <- lapply(seq_len(nrow(shapes)), function(r) {
        sh <- shapes[r, ]
        starts <- t(vapply(seq_len(max(sh$k, 0)), function(j) random_start0(sh$n, sh$m0),
                           integer(sh$m0)))
        native_call("FStrelkRandomStart",
                    list(x = rnorm(sh$n * sh$p), n = as.integer(sh$n), p = as.integer(sh$p),
                         starts = as.integer(starts), k = as.integer(sh$k),
                         m0 = as.integer(sh$m0), scaled = as.integer(r %% 2),
                         nextDistances = rep(-99, (sh$n - sh$m0) * max(sh$k, 0))),
                    "nextDistances")
    })
    outs <- run_guarded(calls)
    for (r in seq_len(nrow(shapes))) {
        label <- paste(names(shapes), shapes[r, ], sep = "=", collapse = " ")
        expect_guards_and_inputs(calls[[r]], outs[[r]], label)
        expect_false(any(outs[[r]]$nextDistances %in% -99), label = label)
    }
})

test_that("FScomputeEnvelope fills exactly its (n - m0) x nLevels result and ends", {
    # Levels 0 and 1 give -Inf and Inf, a NaN level NaN; m0 >= n and
    # nLevels <= 0 write nothing.
    shapes <- list(
        list(n = 10, p = 2, m0 = 4, levels = c(0.05, 0.5, 0.95)),
        list(n = 8, p = 1, m0 = 3, levels = c(0.1, 0.9)),
        list(n = 9, p = 3, m0 = 5, levels = 0.99),
        list(n = 12, p = 2, m0 = 5, levels = c(0, 1, NaN, 0.5)),
        list(n = 10, p = 2, m0 = 9, levels = 0.5),
        list(n = 10, p = 2, m0 = 10, levels = 0.5),
        list(n = 10, p = 2, m0 = 11, levels = 0.5),
        list(n = 1, p = 1, m0 = 1, levels = 0.5),
        list(n = 10, p = 2, m0 = 4, levels = numeric(0)),
        list(n = 10, p = 2, m0 = 4, levels = numeric(0), nLevels = -1))
    calls <- lapply(shapes, function(sh) {
        nLevels <- if (is.null(sh$nLevels)) length(sh$levels) else sh$nLevels
        native_call("FScomputeEnvelope",
                    list(n = as.integer(sh$n), p = as.integer(sh$p), m0 = as.integer(sh$m0),
                         levels = as.double(sh$levels), nLevels = as.integer(nLevels),
                         envelope = rep(-99, max(sh$n - sh$m0, 0) * max(nLevels, 0)),
                         tolerance = 1e-8),
                    "envelope")
    })
    outs <- run_guarded(calls, child = TRUE, timeout = 120)
    for (r in seq_along(shapes)) {
        sh <- shapes[[r]]
        label <- sprintf("n=%d p=%d m0=%d levels=%s", sh$n, sh$p, sh$m0,
                         paste(sh$levels, collapse = ","))
        expect_guards_and_inputs(calls[[r]], outs[[r]], label)
        envelope <- outs[[r]]$envelope
        expect_false(any(envelope %in% -99), label = label)
        rows <- max(sh$n - sh$m0, 0)
        ends <- matrix(envelope, rows)[, match(c(0, 1), sh$levels, 0), drop = FALSE]
        if (length(ends))
            expect_identical(unique(as.vector(ends)), c(-Inf, Inf), label = label)
        if (anyNA(sh$levels))
            expect_true(all(is.nan(matrix(envelope, rows)[, is.nan(sh$levels)])), label = label)
    }
})

test_that("b_spline writes positions 1 to 31 (L - 2) only, and lastPoint only for L >= 3", {
    set.seed(603)
    lasts <- c(-1L, 0L, 1L, 2L, 3L, 4L, 7L)
    calls <- lapply(lasts, function(L) {
        points <- max(31L * (L - 2L), 0L) + 1L
        native_call("b_spline",
                    list(ctrlX = rnorm(max(L + 1L, 0L)), curveX = rep(-99, points),
                         ctrlY = rnorm(max(L + 1L, 0L)), curveY = rep(-99, points),
                         lastPoint = -99L, lastControl = L),
                    c("curveX", "curveY", "lastPoint"))
    })
    outs <- run_guarded(calls)
    for (k in seq_along(lasts)) {
        L <- lasts[k]
        out <- outs[[k]]
        label <- paste("lastControl", L)
        expect_guards_and_inputs(calls[[k]], out, label)
        expect_identical(c(out$curveX[1], out$curveY[1]), c(-99, -99), label = label)
        expect_false(any(c(out$curveX[-1], out$curveY[-1]) %in% -99), label = label)
        expect_identical(out$lastPoint, if (L >= 3L) 31L * (L - 2L) else -99L, label = label)
    }
})

test_that("outcor writes only the crossed points and its two counts", {
    # A square around the centre, closed, cut to its first nVertices vertices.
    square_x <- c(1, -1, -1, 1, 1)
    square_y <- c(1, 1, -1, -1, 1)
    points_x <- c(2, 0.5, 0, 2, -3, 1)
    points_y <- c(0, 0, 0, 2, 0.5, 0)
    shapes <- expand.grid(nPoints = c(0L, 1L, 6L), nVertices = c(0L, 1L, 2L, 3L, 5L))
    calls <- lapply(seq_len(nrow(shapes)), function(r) {
        np <- shapes$nPoints[r]
        nv <- shapes$nVertices[r]
        native_call("outcor",
                    list(beyond = rep(-99, np), beyondCount = -99, tolerance = 0.5,
                         pointX = points_x[seq_len(np)], pointY = points_y[seq_len(np)],
                         vertexX = square_x[seq_len(nv)], vertexY = square_y[seq_len(nv)],
                         centerX = 0, centerY = 0, nPoints = np, nVertices = nv,
                         beyondCountInt = -99L),
                    c("beyond", "beyondCount", "beyondCountInt"))
    })
    outs <- run_guarded(calls)
    for (r in seq_len(nrow(shapes))) {
        a <- calls[[r]]$args
        out <- outs[[r]]
        label <- paste("nPoints", a$nPoints, "nVertices", a$nVertices)
        expect_guards_and_inputs(calls[[r]], out, label)
        ref <- outcor_R(a$beyond, a$tolerance, a$pointX, a$pointY, a$vertexX, a$vertexY, 0, 0)
        uncrossed <- ref$beyond %in% -99
        expect_identical(out$beyond[uncrossed], a$beyond[uncrossed], label = label)
        expect_identical(out$beyond, ref$beyond, label = label)
        expect_identical(c(out$beyondCountInt, as.integer(out$beyondCount)),
                         c(ref$count, ref$count), label = label)
    }
})
