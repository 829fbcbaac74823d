# The updating engine against the exact engine: the same subsets at every
# step, the statistics to tol_lapack, on the kinds of data where the choice
# of the next subset is delicate.

# Under valgrind, which carries long doubles in double precision, the
# engine's wide state is only as precise as a double: its statistics are
# held to 1e-8 there (its subsets still to identity).
tol_update <- if (grepl("valgrind", Sys.getenv("FS_TEST_DEBUGGER"))) 1e-8 else tol_lapack

update_engine <- function(x, start, ...) {
    x <- as.matrix(x)
    storage.mode(x) <- "double"
    forwardsearch:::run_update_search(x, as.integer(start), ...)
}

# Largest difference of a from b relative to the largest |b| of its step
# (rows of T x k statistics): off-diagonal covariances near zero are held
# to the scale of their matrix, not to their own.
rel_by_step <- function(a, b) max(abs(a - b) / pmax(apply(abs(b), 1L, max), 1e-300))

# Both engines from one start: identical membership at every step, every
# monitored statistic within tolerance where the exact engine's is finite,
# and the last step's order. Returns the updating engine's counts.
expect_same_search <- function(x, start, scaled = FALSE, label = "") {
    exact <- engine(x, start, scaled = scaled)
    upd <- update_engine(x, start, scaled = scaled)
    expect_identical(upd$membership, exact$membership, label = paste(label, "membership"))
    finite <- is.finite(exact$distances)
    expect_identical(is.finite(upd$distances), finite, label = paste(label, "finite"))
    expect_lt(rel_diff(upd$distances[finite], exact$distances[finite]), tol_update,
              label = paste(label, "distances"))
    for (stat in c("maxInside", "mthDistance", "minOutside", "nextDistance", "determinants")) {
        ok <- is.finite(exact[[stat]])
        expect_lt(rel_diff(upd[[stat]][ok], exact[[stat]][ok]), tol_update,
                  label = paste(label, stat))
    }
    expect_lt(rel_by_step(upd$means, exact$means), tol_update, label = paste(label, "means"))
    expect_lt(rel_by_step(upd$covariances, exact$covariances), tol_update,
              label = paste(label, "covariances"))
    upd$counts
}

test_that("the updating engine takes the exact engine's subsets on random and contaminated data", {
    set.seed(11)
    clean <- matrix(rnorm(1500 * 5), 1500)
    shifted <- rbind(matrix(rnorm(400 * 3), 400), matrix(rnorm(60 * 3, mean = 4), 60))
    heavy <- matrix(rt(800 * 4, df = 2), 800)
    offset <- matrix(rnorm(600 * 3, mean = 1e4), 600)
    cases <- list(
        list(x = clean, start = sample(1500, 300), label = "normal, large start"),
        list(x = clean, start = sample(1500, 6), label = "normal, m0 = p + 1"),
        list(x = shifted, start = 1:50, label = "shifted cluster"),
        list(x = heavy, start = sample(800, 5), label = "heavy tails"),
        list(x = matrix(rnorm(700)), start = 300:320, label = "one variable"))
    for (case in cases) {
        counts <- expect_same_search(case$x, case$start, label = case$label)
        # Most steps are updates, not exact steps.
        expect_lt(counts[["exact"]], nrow(case$x) / 10, label = case$label)
    }
    counts <- expect_same_search(clean[1:600, ], 1:40, scaled = TRUE, label = "scaled")

    # Under a large offset the exact engine's own distances next to the
    # subset mean carry the mean's rounding (about 1e-12 absolute here):
    # the oracle for the distances is the exact engine on the data shifted
    # back by the offset, a subtraction without rounding.
    start <- sample(600, 30)
    upd <- update_engine(offset, start)
    expect_identical(upd$membership, engine(offset, start)$membership)
    expect_lt(rel_diff(upd$distances, engine(offset - 1e4, start)$distances), tol_update)
})

test_that("the updating engine breaks ties as the exact engine does", {
    set.seed(12)
    integers <- matrix(sample(0:3, 600 * 3, replace = TRUE), 600)
    base <- matrix(rnorm(150 * 3), 150)
    duplicated <- base[c(seq_len(150), rep(1:40, 5)), ]
    # Points in pairs mirrored through the origin, on an integer lattice:
    # their distances from a centred subset tie exactly.
    half <- matrix(sample(-5:5, 200 * 2, replace = TRUE), 200)
    mirrored <- rbind(half, -half)
    counts <- list(expect_same_search(integers, sample(600, 20), label = "integers"),
                   expect_same_search(duplicated, sample(350, 10), label = "duplicates"),
                   expect_same_search(mirrored, c(1:10, 201:210), label = "mirrored"))
    # The ties did reach the boundary, and were settled by exact steps.
    for (k in counts)
        expect_gt(k[["exact"]], 0)
})

test_that("the updating engine follows the exact engine through singular fits", {
    set.seed(13)
    # A column constant on most units: the first subsets' fits are singular.
    x <- matrix(rnorm(300 * 3), 300)
    x[1:200, 3] <- 2
    start <- 1:10
    exact <- engine(x, start)
    expect_false(all(is.finite(exact$distances)))
    counts <- expect_same_search(x, start, label = "constant column")
    expect_gt(counts[["exact"]], 0)
    # Collinear subsets: units on a line in the first 100 rows.
    y <- matrix(rnorm(250 * 2), 250)
    y[1:100, 2] <- 3 * y[1:100, 1] + 1
    expect_same_search(y, 1:5, label = "collinear start")
})

test_that("fs_search runs the engine asked for and says which", {
    x <- robustbase::hbk[, 1:3]
    exact <- fs_search(x, engine = "exact")
    upd <- fs_search(x, engine = "update")
    expect_identical(c(exact$engine, upd$engine, fs_search(x)$engine),
                     c("exact", "update", "exact"))
    expect_identical(upd$membership, exact$membership)
    expect_identical(upd$outliers$units, exact$outliers$units)
    expect_match(paste(capture.output(print(upd)), collapse = " "),
                 "updating engine \\(subsets identical")
    expect_match(paste(capture.output(print(exact)), collapse = " "), "fixed to the bit")
    expect_error(fs_search(x, engine = "fast"), "'engine' must be one of")
    expect_identical(forwardsearch:::resolve_engine("auto", 2001L), "update")
})

test_that("the updating engine takes the exact engine's subsets at n = 10000", {
    skip_unless_slow()
    set.seed(14)
    x <- matrix(rnorm(10000 * 5), 10000)
    monitor <- c("membership", "nextDistance", "minOutside")
    for (start in list(sample(10000, 2500), sample(10000, 6))) {
        exact <- engine(x, start, monitor = monitor)
        upd <- update_engine(x, start, monitor = monitor)
        expect_identical(upd$membership, exact$membership)
        expect_lt(rel_diff(upd$nextDistance, exact$nextDistance), tol_update)
        expect_lt(rel_diff(upd$minOutside, exact$minOutside), tol_update)
    }
})

test_that("a long updating search reports its progress once a second, with the time left", {
    skip_unless_slow()
    set.seed(15)
    # Some seconds: the progress starts after two.
    x <- matrix(rnorm(100000 * 5), 100000)
    old <- options(forwardsearch.progress = TRUE)
    on.exit(options(old))
    started <- Sys.time()
    out <- capture.output(fit <- update_engine(x, 1:10, monitor = "nextDistance"))
    seconds <- as.numeric(Sys.time() - started, units = "secs")
    lines <- strsplit(paste(out, collapse = "\n"), "\r")[[1L]]
    lines <- lines[nzchar(trimws(lines))]
    expect_true(all(grepl("^forward search: m = [0-9]+ of 100000, about [0-9]+ s left", lines)))
    expect_gte(length(lines), 1L)
    expect_lte(length(lines), ceiling(seconds))
    options(forwardsearch.progress = FALSE)
    expect_identical(capture.output(fit <- update_engine(x[1:3000, ], 1:10,
                                                           monitor = "nextDistance")),
                     character())
})

test_that("the updating engine orders a subset as the exact engine where distinct rows nearly tie", {
    # Rows (2, 1, 3) and (1, 2, 3) of integer data lie at distances equal
    # but for rounding: which of them the exact engine takes at m = 25
    # depends on its order of the subset, which the updating engine learns
    # by replaying the exact engine's steps.
    set.seed(24)
    sample(580, 10)
    x <- matrix(as.double(sample(0:3, 400 * 3, replace = TRUE)), 400)
    start <- sample(400, 10)
    counts <- expect_same_search(x, start, label = "near ties")
    expect_gt(counts[["replayed"]], 0)
})
