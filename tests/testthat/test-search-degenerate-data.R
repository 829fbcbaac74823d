# Ties, singular fits, extreme magnitudes and non-finite data: every search
# must run to the end with the values they imply (each group runs in a child
# process with a time limit, so that a crash or a hang fails the test).

test_that("tied distances run to the end: duplicated rows and integer data", {
    set.seed(6102)
    base <- matrix(rnorm(15 * 3), 15, 3)
    duplicated_rows <- base[rep(1:15, each = 2), ]
    integer_data <- matrix(sample(0:9, 40 * 3, replace = TRUE), 40, 3)
    starts <- list(c(1, 2, 5, 9, 14, 21), sample(40, 6))
    fits <- in_child(function(data, starts) {
        Map(function(x, start) {
            storage.mode(x) <- "double"
            forwardsearch:::run_search(x, as.integer(start))
        }, data, starts)
    }, list(list(duplicated_rows, integer_data), starts))

    # Identical rows are interchangeable: whichever of two copies enters, the
    # subset's rows, and so every statistic, are the same.
    fit <- fits[[1]]
    ref <- forward_search_r(duplicated_rows, starts[[1]])
    for (stat in c("determinants", "maxInside", "mthDistance", "minOutside", "nextDistance"))
        expect_close(fit[[stat]], ref[[stat]], label = paste("duplicated rows", stat))
    expect_close(fit$means, ref$means, tol_summation)

    # Integer data ties between distinct rows: only the tie-free steps and the
    # bookkeeping are fixed.
    fit <- fits[[2]]
    expect_matches_reference(fit, forward_search_r(integer_data, starts[[2]]), integer_data,
                             "integer data")
    for (f in fits) {
        expect_identical(as.integer(colSums(f$membership)), f$m)
        expect_setequal(f$sorted, seq_len(f$n))
    }
})

test_that("singular fits and extreme magnitudes give the infinities and zeros they imply", {
    set.seed(6103)
    x <- matrix(rnorm(20 * 3), 20, 3)
    constant <- cbind(x[, 1:2], 4)
    magnitudes <- list(x * 1e150, x * 1e-150, x[, 1:2] * 1e150, x[, 1:2] * 1e-150)
    runs <- in_child(function(x, constant, magnitudes) {
        engine <- forwardsearch:::run_search
        list(constant = engine(constant, 1:6),
             constant_scaled = engine(constant, 1:6, scaled = TRUE),
             plain = lapply(magnitudes, function(y) engine(y, 1:6)),
             scaled = lapply(magnitudes[3:4], function(y) engine(y, 1:6, scaled = TRUE)))
    }, list(x, constant, magnitudes))

    # m0 = p: a zero-volume first fit; the next subset has p + 1 distinct
    # units, from which the search runs as from any non-singular start.
    call <- strelk_call(x, c(3L, 10L, 16L))
    out <- run_guarded(list(call), child = TRUE)[[1]]
    expect_guards_and_inputs(call, out, "m0 = p")
    determinants <- out$determinants
    expect_lt(determinants[1], 1e-20 * max(determinants[-1]))
    distances <- matrix(out$distances, 20)
    expect_true(all(is.finite(distances[, -1])))
    ref <- forward_search_r(x, 1:20)
    expect_close(distances[, 18], ref$distances[, 1])

    # A constant column: R has an exact zero on its diagonal at every step,
    # every distance is NaN, no NaN enters the running maximum or minimum.
    for (fit in runs[c("constant", "constant_scaled")]) {
        expect_identical(unique(fit$determinants), 0)
        expect_true(all(is.nan(fit$distances)))
        expect_identical(unique(fit$maxInside), 0)
        expect_identical(unique(fit$minOutside), .Machine$double.xmax)
        expect_true(all(is.nan(c(fit$mthDistance, fit$nextDistance))))
        expect_identical(as.integer(colSums(fit$membership)), fit$m)
    }

    # Unscaled distances do not depend on the unit of measurement; det S
    # overflows to Inf or underflows to 0 (p >= 2); scaled distances scale
    # with the data.
    refs <- list(p3 = forward_search_r(x, 1:6), p2 = forward_search_r(x[, 1:2], 1:6),
                 p2_scaled = forward_search_r(x[, 1:2], 1:6, scaled = TRUE))
    factors <- c(1e150, 1e-150, 1e150, 1e-150)
    for (k in 1:4) {
        fit <- runs$plain[[k]]
        ref <- refs[[if (k <= 2) "p3" else "p2"]]
        label <- paste("magnitude", factors[k], "p", fit$p)
        expect_identical(unname(fit$membership), ref$membership, label = label)
        expect_close(fit$distances, ref$distances, label = label)
        expect_close(fit$means, ref$means * factors[k], tol_summation, label = label)
        expect_identical(unique(fit$determinants), if (factors[k] > 1) Inf else 0, label = label)
    }
    for (k in 1:2) {
        fit <- runs$scaled[[k]]
        expect_close(fit$distances, refs$p2_scaled$distances * factors[k + 2],
                  label = paste("scaled magnitude", factors[k + 2]))
    }
})

test_that("non-finite data, outside the R layer's limits, still end with whole index arrays", {
    set.seed(6104)
    x <- matrix(rnorm(12 * 2), 12, 2)
    bad <- list(replace(x, 5, Inf), replace(x, 5, NaN), replace(x, c(2, 17), c(-Inf, Inf)))
    calls <- lapply(bad, function(x) strelk_call(x, c(0L, 4L, 7L, 9L)))
    outs <- run_guarded(calls, child = TRUE)
    for (k in seq_along(calls)) {
        out <- outs[[k]]
        expect_guards_and_inputs(calls[[k]], out, paste("non-finite data", k))
        expect_setequal(out$order, 0:11)
        expect_setequal(out$subset, 0:11)
        membership <- matrix(out$membership, 12)
        expect_identical(as.integer(colSums(membership == 1L)), 4:12)
    }
})

test_that("the MCD start ranks data far from zero as at zero, and refuses singular fits by name", {
    skip_if_not_installed("robustbase")
    set.seed(11)
    X <- matrix(rnorm(300), 100, 3)
    X[1:5, ] <- X[1:5, ] + 6
    # the start of the plain data, from covMcd itself, under the start's seed
    set.seed(forwardsearch:::mcd_seed)
    fit <- robustbase::covMcd(X)
    expected <- order(stats::mahalanobis(X, fit$center, fit$cov))[1:10]
    expect_identical(fs_search(X, start = "mcd", envelope = "exact")$start, expected)
    # the MCD is affine equivariant: shifted far from zero, the same units
    shifted <- suppressWarnings(fs_search(X + 1e12, start = "mcd", envelope = "exact"))
    expect_identical(shifted$start, expected)

    set.seed(3)
    rare <- cbind(rnorm(100), rnorm(100), c(1, rep(0, 99)))
    binary <- matrix(rbinom(300, 1, 0.5), 100, 3)
    for (x in list(rare, binary)) {
        expect_error(fs_search(x, start = "mcd"),
                     "start = \"mcd\" found no fit .* lie on a hyperplane .* start = \"boxplot\"")
        expect_s3_class(suppressWarnings(fs_search(x, envelope = "exact")), "fs_search")
    }
})
