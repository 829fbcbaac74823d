# Policies shared by every test file: which tests are slow, where the
# rule's simulation runs and keeps its series, and the tolerances of the
# numerical tests.

# Slow tests run only where FS_SLOW_TESTS=true (as CI sets it).
slow <- identical(Sys.getenv("FS_SLOW_TESTS"), "true")
skip_unless_slow <- function() testthat::skip_if_not(slow, "slow test")

# The rule's simulation runs on two cores, as on the smallest machines
# that run the tests, whatever this one has.
options(forwardsearch.cores = 2)

# The disk cache of simulated series lives in a directory of this session,
# never the user's: tools::R_user_dir() takes R_USER_CACHE_DIR first, and
# child processes inherit it.
Sys.setenv(R_USER_CACHE_DIR = tempfile("user-cache-"))

# Empties the session cache of the rule's simulated series, so that the next
# lookup reads the disk cache or simulates.
forget_simulations <- function() {
    cache <- forwardsearch:::simulation_cache
    rm(list = ls(cache, all.names = TRUE), envir = cache)
}

# The tolerances of the numerical tests, stated once:
#   - identical() wherever the order of operations is part of the contract:
#     subset means (pairwise sums in subset order), the sort, the envelope's
#     bisection, the spline's points, results that must not change with the
#     number of cores or chunks;
#   - tol_lapack, relative, where the library's BLAS and LAPACK path (QR,
#     triangular solve) and a reference's (cov, solve, mahalanobis, det)
#     compute the same quantity in different orders;
#   - tol_summation, relative, for a mean or sum formed by another summation
#     order than the library's (colMeans against pairwise sums);
#   - anything looser only across different algorithms, stated where it is
#     used (a bisection against a closed-form quantile, theory against
#     simulation).
tol_lapack <- 1e-10
tol_summation <- 1e-12

# Largest relative difference of a from b, elementwise against the scale of b.
rel_diff <- function(a, b) {
    if (length(b) == 0L) return(0)
    max(abs(a - b) / pmax(abs(b), 1e-300))
}

# a and b agree to 'tolerance' relative (by default the BLAS/LAPACK one).
expect_close <- function(a, b, tolerance = tol_lapack, label = NULL) {
    testthat::expect_lt(rel_diff(a, b), tolerance, label = label)
}

# One search by the internal runner from any numeric matrix and 1-based
# start, as the exported functions hand them over (a double matrix, an
# integer start).
engine <- function(x, start, ...) {
    x <- as.matrix(x)
    storage.mode(x) <- "double"
    forwardsearch:::run_search(x, as.integer(start), ...)
}
