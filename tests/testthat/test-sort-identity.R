# The engine sorts each step's distances by a faster route than
# rsort_with_index over all units; its results must stay those of the
# straightforward engine to the last bit, in every argument it hands back,
# workspaces and index arrays included, with ties and NaNs as well. The one
# exception is qrWork, the work array of the factorisation, which the sort
# borrows between factorisations: its contents on return carry no result.
results <- function(args) args[names(args) != "qrWork"]

set.seed(71)
normal <- matrix(rnorm(300 * 3), 300, 3)
far <- rbind(matrix(rnorm(120 * 2), 120, 2), matrix(c(40, 40), 3, 2, byrow = TRUE))
twins <- matrix(rnorm(60 * 3), 60, 3)[rep(1:60, each = 2), ]
constant <- cbind(rnorm(50), 5, rnorm(50))
# Rows repeated with a relative change of a few units in the last place, up
# and down: the distances of each pair are distinct but agree in all but
# their lowest bits, and the copy, the later unit, is as often the nearer.
near <- normal[1:100, ]
near <- rbind(near, near[1:40, ] * (1 + c(4, -4) * .Machine$double.eps))

# data, 0-based start, scaled; the comment says which sort path it exercises
cases <- list(
    list("distinct distances", normal, 0:3, 0L),
    list("distinct, scaled", normal, c(17, 3, 250, 41), 1L),
    list("wide jumps early on", matrix(rnorm(500 * 2), 500, 2) * c(1, 30), c(5, 400, 9), 0L),
    list("equal distances of three far copies", far, 0:2, 0L),
    list("duplicated rows", twins, c(0, 2, 4, 6), 0L),
    list("a few duplicated rows, ties at the boundary", normal[c(1:200, 50, 120, 180, 20), ],
         c(3, 90, 160, 7), 0L),
    list("near-equal distances, a few ulps apart", near, c(0, 10, 20, 30), 0L),
    list("integer data", matrix(round(rnorm(150 * 2) * 2), 150, 2), c(0, 7, 30), 0L),
    list("integer data, scaled", matrix(sample(0:3, 80 * 3, TRUE), 80, 3), 0:5, 1L),
    list("singular first fit, m0 = p", normal[1:40, ], 0:2, 0L),
    list("constant column, NaN at every step", constant, 0:3, 0L),
    list("constant column, scaled", constant, 0:3, 1L))

test_that("every argument equals the straightforward engine's, bit for bit", {
    straightforward_engine()
    for (case in cases) {
        x <- case[[2]]
        for (flags in list(rep(1L, 9), rep(0L, 9))) {
            fast <- strelk_with("FStrelk", "forwardsearch", x, case[[3]], flags = flags,
                                scaled = case[[4]])
            plain <- strelk_with("refStrelk", "straightforward", x, case[[3]], flags = flags,
                                 scaled = case[[4]])
            for (arg in names(results(plain)))
                expect_identical(fast[[arg]], plain[[arg]], label = paste(case[[1]], arg))
        }
    }
})

test_that("the last steps, the single-step search and tiny searches sort all units alike", {
    straightforward_engine()
    x <- matrix(round(rnorm(9 * 2)), 9, 2)
    for (m0 in 7:9) {
        fast <- strelk_with("FStrelk", "forwardsearch", x, seq_len(m0) - 1L)
        plain <- strelk_with("refStrelk", "straightforward", x, seq_len(m0) - 1L)
        expect_identical(results(fast), results(plain), label = paste("m0 =", m0))
    }
    # Searches through at most a few units, around the four keys the
    # insertion sort keeps aside: every start size from p + 1 to n.
    set.seed(73)
    for (n in 3:7) for (p in 1:2) for (m0 in (p + 1):n) {
        x <- matrix(rnorm(n * p), n, p)
        fast <- strelk_with("FStrelk", "forwardsearch", x, seq_len(m0) - 1L)
        plain <- strelk_with("refStrelk", "straightforward", x, seq_len(m0) - 1L)
        expect_identical(results(fast), results(plain),
                         label = sprintf("n = %d, p = %d, m0 = %d", n, p, m0))
    }
})

test_that("random starts give the straightforward engine's series, whatever came before", {
    straightforward_engine()
    for (x in list(normal[1:120, ], twins, far, normal[c(1:200, 50, 120, 180, 20), ])) {
        starts <- t(replicate(6, sample(nrow(x), 4) - 1L))
        fast <- random_starts_with("FStrelkRandomStart", "forwardsearch", x, starts)
        plain <- random_starts_with("refStrelkRandomStart", "straightforward", x, starts)
        expect_identical(fast, plain)
        # A search's series does not depend on the searches run before it.
        alone <- random_starts_with("FStrelkRandomStart", "forwardsearch", x, starts[6, , drop = FALSE])
        expect_identical(alone, tail(fast, length(alone)))
    }
})

test_that("a search through thousands of units, early steps far from sorted, stays identical", {
    skip_unless_slow()
    straightforward_engine()
    # 2500 units: 12 bits of every key are the unit, and the first few hundred
    # steps reorder the units too much for the insertion sort. A cluster of 25
    # shifted units joins late. The n x T statistics are left out for memory.
    set.seed(72)
    x <- matrix(rnorm(2500 * 4), 2500, 4)
    x[1:25, ] <- x[1:25, ] + 6
    start <- c(30, 700, 1400, 2100, 2499)
    for (flags in list(integer(9), c(0L, 1L, 1L, 1L, 0L, 1L, 1L, 1L, 1L))) {
        fast <- strelk_with("FStrelk", "forwardsearch", x, start, flags = flags)
        plain <- strelk_with("refStrelk", "straightforward", x, start, flags = flags)
        expect_identical(results(fast), results(plain))
    }
})
