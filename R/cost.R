# What a search costs, so that a long one can be announced: a single search
# cannot report progress from inside the native code.

# Seconds one search of n units on p variables from m0 units takes, about.
# The exact engine: n (n - m0) (a + b p + c p^2), the cost of the n - m0
# steps of O(n p^2) solves and factorisations, fitted to searches with no
# statistic monitored (reference BLAS, n = 2000 and 8000, p = 2 to 20;
# within 20%). The updating engine: (n - m0) p^2 1e-6 (1 + n / 3e5), some
# hundred units recomputed a step, slowed as the data leave the caches
# (n = 20000 to 300000, p = 5 and 10; within 30%).
search_seconds <- function(n, p, m0, engine = "exact") {
    if (engine == "update")
        return((as.double(n) - m0) * p^2 * 1e-6 * (1 + n / 3e5))
    as.double(n) * (n - m0) * (8.9e-9 + 2.8e-9 * p + 6.7e-10 * p^2)
}

# Seconds a start rule takes on n units and p variables, about: the boxplot
# start peels hulls in each of the p (p - 1) / 2 pairs of variables, at a
# cost of about n log n a pair (a band of the outermost units serves most
# hulls), and sorts and ranks the units once a variable; fitted to starts at
# n = 2000 to 10^6, p = 2 to 10 (within 30% in runs on a loaded machine,
# bench/boxplot-cost.R; below, a millisecond or less). The MCD start works
# on subsets and concentration steps that grow with n and p; fitted at
# n = 20 to 200, p = 2 to 8 (within 40%).
start_seconds <- function(n, p, start) {
    n <- as.double(n)
    switch(start,
        boxplot = 3.5e-4 + n * (8.4e-8 * log(n) * p * (p - 1) / 2 + 1.5e-7 * p),
        mcd = 1e-3 + 5e-5 * n * (1 + p / 4 + p^2 / 64),
        0)
}

# Announces a boxplot start expected to take more than 10 s (about 10^6 units
# on 5 variables); the other starts' costs are not modelled at that size.
announce_long_start <- function(n, p, start) {
    if (identical(start, "boxplot"))
        announce_long_search(start_seconds(n, p, start),
                             paste("The boxplot start of", n, "units on", p, "variables"))
}

# Announces work expected to take more than 'limit' seconds.
announce_long_search <- function(seconds, what, limit = 10) {
    if (seconds > limit)
        message(what, " will take about ", format_duration(seconds),
                " on a current machine; Ctrl-C stops it")
    invisible(seconds)
}

format_duration <- function(seconds) {
    if (seconds < 120) paste(signif(seconds, 2), "s")
    else if (seconds < 7200) paste(signif(seconds / 60, 2), "min")
    else paste(signif(seconds / 3600, 2), "h")
}

# Memory that keeping the n x T distances (8 bytes a cell) and membership (4)
# takes: 12 bytes a cell in the result, and about three times that while the
# search runs, since .C copies its output arrays and shaping them into
# matrices (the membership into logical) copies them again before the
# native ones are freed. Peaks measured with gc() at n = 2000 to 4000: 2.6
# to 3.5 times the 12 bytes a cell of the result.
cell_bytes <- 12
cell_peak_factor <- 3
