test_that("dsum adds over the balanced pairwise tree for counts 1 to 9", {
    # Terms of very different magnitudes, so that any other order of
    # addition changes the bits of the result.
    t <- c(1e16, 3.3, -1e16, 0.7, 1e-3, 123456.789, -2.2e15, 5.5, 1.25)
    tree <- list(
        function(t) t[1],
        function(t) (t[1] + t[2]),
        function(t) ((t[1] + t[2]) + t[3]),
        function(t) ((t[1] + t[2]) + (t[3] + t[4])),
        function(t) ((t[1] + t[2]) + ((t[3] + t[4]) + t[5])),
        function(t) (((t[1] + t[2]) + (t[3] + t[4])) + (t[5] + t[6])),
        function(t) (((t[1] + t[2]) + (t[3] + t[4])) + ((t[5] + t[6]) + t[7])),
        function(t) (((t[1] + t[2]) + (t[3] + t[4])) + ((t[5] + t[6]) + (t[7] + t[8]))),
        function(t) (((t[1] + t[2]) + (t[3] + t[4])) + ((t[5] + t[6]) + ((t[7] + t[8]) + t[9]))))
    for (count in 1:9) {
        expect_identical(call_dsum(count, t[seq_len(count)])$value, tree[[count]](t), label = count)
    }
    set.seed(11)
    for (count in c(10:40, 100, 1023, 1024, 1025)) {
        v <- rnorm(count) * 10^runif(count, -8, 8)
        expect_identical(call_dsum(count, v)$value, pairwise_sum_r(v), label = count)
    }
})

test_that("dsum pairs 1e16, 1, -1e16, 1 as (1e16 + 1) + (-1e16 + 1)", {
    expect_identical(call_dsum(4, c(1e16, 1, -1e16, 1))$value, 0)
    expect_identical(Reduce(`+`, c(1e16, 1, -1e16, 1)), 1) # the left-to-right order
})

test_that("dsum reads only every stride-th term and never writes the terms", {
    values <- c(1e16, NaN, NaN, 1, NaN, NaN, -1e16, NaN, NaN, 1, NaN)
    out <- call_dsum(4, values, stride = 3)
    expect_identical(out$value, 0)
    expect_identical(out$values, values)
    one <- call_dsum(1, c(2.5, NaN), stride = 1000)
    expect_identical(one$value, 2.5)
})

test_that("dsum writes exactly count - popcount(count) scratch cells, ending with the sum", {
    popcount <- function(k) sum(as.integer(intToBits(k)))
    set.seed(12)
    for (count in c(1:9, 31, 32, 33, 100)) {
        v <- runif(count)
        out <- call_dsum(count, v, scratch = rep(-7.5, count + 2))
        written <- count - popcount(count)
        expect_true(all(out$scratch[-seq_len(written)] == -7.5), label = count)
        expect_false(any(out$scratch[seq_len(written)] == -7.5), label = count)
        if (written > 0)
            expect_identical(out$scratch[written], out$value, label = count)
    }
    # count 3: the first pair and then the result, both in scratch[0]
    out <- call_dsum(3, c(1, 2, 4), scratch = c(-7.5, -7.5))
    expect_identical(out$scratch, c(7, -7.5))
})

test_that("dsum of no terms is the empty sum", {
    expect_identical(call_dsum(0, numeric(0), scratch = -7.5)$value, 0)
    expect_identical(call_dsum(-3, 1, scratch = -7.5)$scratch, -7.5)
})
