# Randomised searches within the preconditions against the plain-R
# reference, then ties, singular fits and extreme magnitudes, which must run
# to the end (each such group runs in a child process with a time limit, so
# that a crash or a hang fails the test).

slow <- identical(Sys.getenv("FS_SLOW_TESTS"), "true")
pick <- function(v) v[sample.int(length(v), 1L)]

# The first step (1-based) at which the reference's boundary between the
# (m + 1)-th and (m + 2)-th smallest distances is a near tie: from there on
# rounding may legitimately choose another next subset. A subset of p + 1
# units, all equidistant from their mean, ties this way whenever the tie
# straddles the boundary. NA when no step ties.
first_boundary_tie <- function(ref, m0, n) {
    for (t in seq_len(n - m0)) {
        m <- m0 + t - 1L
        if (m + 2L > n) break
        s <- sort(ref$distances[, t])
        if (abs(s[m + 2L] - s[m + 1L]) <= 1e-9 * max(abs(s[m + 2L]), 1e-300)) return(t)
    }
    NA_integer_
}

# Compares a native search with the reference on the steps that do not
# depend on how ties were broken: every step up to and including the first
# boundary tie, and the last step, on all n units.
expect_matches_reference <- function(fit, ref, x, label, tol = 1e-9) {
    n <- fit$n
    steps <- length(fit$m)
    tie <- first_boundary_tie(ref, fit$m0, n)
    upto <- if (is.na(tie)) steps else tie
    keep <- sort(unique(c(seq_len(upto), steps)))
    boundary <- keep[keep < steps]
    near <- function(a, b, what) {
        testthat::expect_lt(rel_diff(a, b), tol, label = paste(label, what))
    }
    if (!is.null(fit$membership))
        expect_identical(unname(fit$membership[, seq_len(upto)]), ref$membership[, seq_len(upto)],
                         label = paste(label, "membership"))
    if (!is.null(fit$distances)) near(fit$distances[, keep], ref$distances[, keep], "distances")
    if (!is.null(fit$means)) near(fit$means[keep, ], ref$means[keep, ], "means")
    if (!is.null(fit$covariances))
        near(fit$covariances[keep, ], packed_covariances(ref$covariances)[keep, ], "covariances")
    for (stat in c("determinants", "maxInside", "mthDistance"))
        if (!is.null(fit[[stat]])) near(fit[[stat]][keep], ref[[stat]][keep], stat)
    for (stat in c("minOutside", "nextDistance"))
        if (!is.null(fit[[stat]])) near(fit[[stat]][boundary], ref[[stat]][boundary], stat)
    near(fit$dist, sort(ref$distances[, steps]), "last distances")
    expect_equal(fit$center, colMeans(x), tolerance = 1e-12)
}

test_that("random searches within the preconditions follow the reference", {
    set.seed(6100)
    cases <- if (slow) 150 else 30
    for (r in seq_len(cases)) {
        p <- pick(1:5)
        n <- pick((p + 2):(p + 40))
        m0 <- pick((p + 1):min(n, p + 1 + pick(0:8)))
        scaled <- runif(1) < 0.5
        monitor <- monitor_names[runif(9) < 0.6]
        x <- matrix(rnorm(n * p), n, p) %*% matrix(runif(p * p, -1, 1) + diag(2, p), p)
        x <- x * 10^runif(1, -3, 3)
        start <- sample(n, m0)
        fit <- fs_engine(x, start, monitor = monitor, scaled = scaled)
        label <- sprintf("case %d (n=%d p=%d m0=%d scaled=%s monitor=%s)", r, n, p, m0, scaled,
                         paste(monitor, collapse = ","))
        expect_matches_reference(fit, forward_search_r(x, start, scaled = scaled), x, label)
    }
})

test_that("the random-start driver gives each start the reference's nextDistance series", {
    set.seed(6101)
    for (r in seq_len(if (slow) 30 else 8)) {
        p <- pick(1:4)
        n <- pick((p + 3):(p + 30))
        m0 <- pick((p + 1):min(n, p + 5))
        k <- pick(1:5)
        scaled <- runif(1) < 0.5
        x <- matrix(rnorm(n * p), n, p)
        starts <- t(vapply(seq_len(k), function(j) sample(n, m0), integer(m0)))
        out <- .C("FStrelkRandomStart", x = as.double(x), n = as.integer(n), p = as.integer(p),
                  starts = as.integer(starts - 1L), k = as.integer(k), m0 = as.integer(m0),
                  scaled = as.integer(scaled), nextDistances = double((n - m0) * k),
                  PACKAGE = "forwardsearch")
        series <- matrix(out$nextDistances, n - m0, k)
        for (j in seq_len(k)) {
            ref <- forward_search_r(x, starts[j, ], scaled = scaled)
            tie <- first_boundary_tie(ref, m0, n)
            upto <- seq_len(if (is.na(tie)) n - m0 else tie)
            expect_lt(rel_diff(series[upto, j], ref$nextDistance[upto]), 1e-9,
                      label = sprintf("case %d start %d", r, j))
        }
    }
})

test_that("tied distances run to the end: duplicated rows and integer data", {
    set.seed(6102)
    base <- matrix(rnorm(15 * 3), 15, 3)
    duplicated_rows <- base[rep(1:15, each = 2), ]
    integer_data <- matrix(sample(0:9, 40 * 3, replace = TRUE), 40, 3)
    starts <- list(c(1, 2, 5, 9, 14, 21), sample(40, 6))
    fits <- in_child(function(data, starts) {
        Map(function(x, start) forwardsearch:::fs_engine(x, start), data, starts)
    }, list(list(duplicated_rows, integer_data), starts))

    # Identical rows are interchangeable: whichever of two copies enters, the
    # subset's rows, and so every statistic, are the same.
    fit <- fits[[1]]
    ref <- forward_search_r(duplicated_rows, starts[[1]])
    for (stat in c("determinants", "maxInside", "mthDistance", "minOutside", "nextDistance"))
        expect_lt(rel_diff(fit[[stat]], ref[[stat]]), 1e-9, label = paste("duplicated rows", stat))
    expect_lt(rel_diff(fit$means, ref$means), 1e-12)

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
        engine <- forwardsearch:::fs_engine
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
    expect_lt(rel_diff(distances[, 18], ref$distances[, 1]), 1e-9)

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
        expect_lt(rel_diff(fit$distances, ref$distances), 1e-9, label = label)
        expect_lt(rel_diff(fit$means, ref$means * factors[k]), 1e-12, label = label)
        expect_identical(unique(fit$determinants), if (factors[k] > 1) Inf else 0, label = label)
    }
    for (k in 1:2) {
        fit <- runs$scaled[[k]]
        expect_lt(rel_diff(fit$distances, refs$p2_scaled$distances * factors[k + 2]), 1e-9,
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
