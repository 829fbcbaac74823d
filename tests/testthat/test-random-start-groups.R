# Groups from random starts: the subsets at the starts' peaks or at chosen
# steps, and the distinct groups merged from them.

test_that("on faithful the peaks split the two clusters along the eruption time", {
    rs <- fs_random_starts(faithful, k = 60, seed = 11)
    g <- fs_groups(rs)
    top <- rs$groups[1:2, ]
    # Nearly every start ends in one of the two clusters.
    expect_gte(sum(top$starts), 57)
    short <- g[[which(top$m < 136)]]
    long <- g[[which(top$m > 136)]]
    # The short eruptions are one cluster, found whole; the long cluster's
    # peak comes once it holds all long eruptions and the nearest few short.
    expect_identical(short, which(faithful$eruptions < 3.1))
    expect_true(all(which(faithful$eruptions >= 3.1) %in% long))
    expect_lte(length(long), sum(faithful$eruptions >= 3.1) + 5)
    expect_gte(mean(faithful$waiting[short] < 68), 0.95)
    expect_gte(mean(faithful$waiting[long] >= 68), 0.95)
    # A group is a start: the search from it carries on the search that found it.
    from <- rs$subsets$start[Position(function(u) identical(u, g[[2]]), rs$subsets$units)]
    fit <- fs_search(faithful, start = g[[2]])
    rows <- as.character(seq.int(length(g[[2]]), nrow(faithful) - 1L))
    expect_identical(unname(fit$nextDistance), unname(rs$nextDistance[rows, from]))
})

test_that("every start's kept subset is the membership of its own search at that step", {
    set.seed(41)
    x <- rbind(matrix(rnorm(2 * 30), 30, 2), matrix(rnorm(2 * 20, mean = 6), 20, 2))
    steps <- c(4, 18, 35)
    for (case in list(list("peak", "update"), list("peak", "exact"), list(steps, "exact"))) {
        keep <- case[[1L]]
        scaled <- identical(keep, "peak")
        rs <- fs_random_starts(x, k = 15, m0 = 3, seed = 8, keep = keep, scaled = scaled,
                               engine = case[[2L]])
        at <- if (identical(keep, "peak")) matrix(rs$peak) else matrix(steps, 15, 3, byrow = TRUE)
        for (j in seq_len(15)) {
            inside <- engine(x, rs$starts[j, ], monitor = "membership", scaled = scaled)$membership
            for (i in seq_len(ncol(at))) {
                if (is.na(at[j, i])) next
                expect_identical(rs$subsets$units[[rs$subsets$of[j, i]]],
                                 which(inside[, at[j, i] - 3 + 1] == 1L),
                                 label = paste(case[[2L]], "start", j, "step", at[j, i]))
                expect_identical(rs$subsets$m[rs$subsets$of[j, i]], as.integer(at[j, i]))
            }
        }
    }
    # Integer data: ties at the boundary, singular fits (NA steps), and
    # subsets taken from the membership where rounding could decide them.
    ties <- matrix(sample(0:5, 60 * 2, TRUE), 60, 2)
    for (eng in c("exact", "update")) {
        rs_ties <- fs_random_starts(ties, k = 20, m0 = 3, seed = 8, keep = c(10, 30),
                                    engine = eng)
        expect_true(anyNA(rs_ties$nextDistance))
        for (j in seq_len(20)) {
            inside <- engine(ties, rs_ties$starts[j, ], monitor = "membership")$membership
            for (i in 1:2)
                expect_identical(rs_ties$subsets$units[[rs_ties$subsets$of[j, i]]],
                                 which(inside[, c(10, 30)[i] - 3 + 1] == 1L),
                                 label = paste(eng, "integer data, start", j))
        }
    }
    # Far from 1 the subsets come from the membership of a second search.
    expect_identical(fs_random_starts(x * 2^600, k = 15, m0 = 3, seed = 8, keep = steps)$subsets,
                     rs$subsets)
    skip_on_os("windows")
    # Forked in a child process, as the other tests that fork.
    forked <- in_child(function(x, steps) {
        forwardsearch::fs_random_starts(x, k = 15, m0 = 3, seed = 8, keep = steps, cores = 3)
    }, list(x = x, steps = steps))
    expect_identical(forked$subsets, rs$subsets)
    expect_identical(forked$groups, rs$groups)
})

# How many searches 'code' runs: those of the native driver, one per start,
# and those of the runner.
count_searches <- function(code) {
    count <- new.env()
    count$searches <- 0
    ns <- asNamespace("forwardsearch")
    suppressMessages({
        trace("random_start_chunk", where = ns, print = FALSE,
              tracer = bquote(assign("searches", .(count)$searches + nrow(starts),
                                    envir = .(count))))
        trace("run_search", where = ns, print = FALSE,
              tracer = function() count$searches <- count$searches + 1)
    })
    on.exit(suppressMessages({
        untrace("random_start_chunk", where = ns)
        untrace("run_search", where = ns)
    }))
    force(code)
    count$searches
}

test_that("keeping the peaks' subsets searches each start once", {
    set.seed(42)
    x <- matrix(rnorm(200 * 4), 200, 4)
    n_none <- count_searches(none <- fs_random_starts(x, k = 30, seed = 9, keep = "none"))
    n_peak <- count_searches(peak <- fs_random_starts(x, k = 30, seed = 9))
    expect_identical(c(n_none, n_peak), c(30, 30))
    expect_identical(peak$nextDistance, none$nextDistance)
    # the subsets of the oracle: each start's search again in plain R, read
    # at its peak (where no tie at the boundary lets rounding choose before)
    compared <- 0
    for (j in which(!is.na(peak$peak))) {
        ref <- forward_search_r(x, peak$starts[j, ])
        t <- peak$peak[j] - 5 + 1
        tie <- first_boundary_tie(ref, 5L, 200L)
        if (!is.na(tie) && tie < t) next
        compared <- compared + 1
        expect_identical(peak$subsets$units[[peak$subsets$of[j, 1L]]],
                         which(ref$membership[, t] == 1L), label = paste("start", j))
    }
    expect_gte(compared, 25)
})

test_that("the peak is the step followed by the largest fall, from peak_from on", {
    m <- 3:40
    rise <- c(9, 1 + (4:30) / 10, 1.6, 1.2, 1.1, 1.15, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7)
    flat <- seq(1, 2, length.out = length(m))
    peaks <- forwardsearch:::peak_steps(cbind(rise, flat, NA), m, from = 6)
    # The early 9 is before peak_from; 4:30 rise to 4.0 at m = 30, then fall.
    expect_identical(peaks$m, c(30L, NA, NA))
    expect_equal(peaks$fall[1], 4 / 1.1)
    expect_identical(forwardsearch:::peak_steps(cbind(rise), m, from = 3)$m, 3L)
})

test_that("subsets sharing 90% of their units are one group, founded by the most reached", {
    a <- 1:100
    b <- c(1:95, 101:105)      # shares 95 of 105 units with a: merged
    c <- c(1:80, 201:220)      # shares 80 of 120: a group of its own
    subsets <- list(units = list(b, a, c), m = c(100L, 100L, 100L),
                    of = matrix(c(1L, 2L, 2L, 2L, 3L, 1L), ncol = 1))
    groups <- forwardsearch:::merge_groups(subsets, fall = rep(2, 6))
    expect_identical(groups$starts, c(5L, 1L))
    expect_identical(attr(groups, "units"), list(a, c))
    expect_identical(attr(groups, "of"), c(1L, 1L, 2L))
    # At fixed steps, subsets of different steps are never merged.
    subsets$m <- c(100L, 101L, 100L)
    expect_identical(nrow(forwardsearch:::merge_groups(subsets)), 3L)
})
