# Envelopes of the minimum distance outside the subset, on the scale of the
# distances that the search monitors.
#
# For a subset of m units from n multivariate normal units, the squared
# distance of a unit outside it is (m^2 - 1) p / (m (m - p)) times an
# F(p, m - p) variable; the minimum outside is the (m + 1)-th smallest of n
# such values, whose F-scale quantile is qf(qbeta(L, m + 1, n - m), p, m - p)
# because F(X_(k)) ~ Beta(k, n - k + 1). The subset holds the m units closest
# to the fit, so its covariance is too small by the factor
# c(m, n) = (n / m) P(chi2_{p+2} <= chi2_{p, m/n}); the squared envelope is
# divided by it.

consistency_factor <- function(m, n, p) {
    (n / m) * stats::pchisq(stats::qchisq(m / n, p), p + 2)
}

# F-scale quantiles (one row per m, one column per level) to distances.
f_to_distance <- function(f, m, n, p) {
    sqrt((m^2 - 1) * p / (m * (m - p)) * f / consistency_factor(m, n, p))
}

envelope_exact <- function(n, p, m0, levels) {
    m <- seq.int(m0, n - 1L)
    f <- vapply(levels, function(L) stats::qf(stats::qbeta(L, m + 1, n - m), p, m - p),
                numeric(length(m)))
    f_to_distance(matrix(f, length(m)), m, n, p)
}

# The native bisection gives the quantiles of the m'-th smallest of n
# F(p, m' - p - 1) values for m' = m0 + 1 .. n - 1, which are those of
# subset sizes m = m' - 1. The last subset size, m = n - 1, is the maximum
# of n values, whose quantile qf(L^(1/n), p, n - p - 1) is closed.
envelope_bisection <- function(n, p, m0, levels, tolerance) {
    f <- fs_envelope_bisection(n, p, m0 + 1L, levels, tolerance)
    last <- stats::qf(levels^(1 / n), p, n - p - 1)
    f <- rbind(unname(matrix(f, ncol = length(levels))), last)
    m <- seq.int(m0, n - 1L)
    f_to_distance(f, m, n, p)
}

envelope_simulation <- function(n, p, m0, levels, nsim, start, cores) {
    one <- function(i) {
        x <- matrix(stats::rnorm(n * p), n, p)
        units <- choose_start(x, start, m0, NULL)$units
        fs_engine(x, units, monitor = "minOutside")$minOutside
    }
    runs <- if (cores > 1L) {
        parallel::mclapply(seq_len(nsim), one, mc.cores = cores, mc.set.seed = FALSE)
    } else {
        lapply(seq_len(nsim), one)
    }
    runs <- do.call(cbind, runs)
    t(apply(runs, 1L, stats::quantile, probs = levels, names = FALSE, type = 8))
}

fs_envelope <- function(n, p, m0, levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999),
                        method = c("exact", "bisection", "simulation"), nsim = 1000,
                        tolerance = 1e-8, start = "random", seed = NULL, cores = 1L) {
    n <- check_count(n, "n", min = 2L)
    p <- check_count(p, "p", min = 1L, max = n - 1L)
    m0 <- check_count(m0, "m0", min = p + 1L, max = n - 1L)
    method <- check_choice(method, c("exact", "bisection", "simulation"), "method")
    if (!is.numeric(levels) || length(levels) == 0L || anyNA(levels) ||
        any(levels <= 0 | levels >= 1))
        stop("'levels' must be probabilities strictly between 0 and 1", call. = FALSE)
    env <- switch(method,
        exact = envelope_exact(n, p, m0, levels),
        bisection = {
            if (!is.numeric(tolerance) || length(tolerance) != 1L || is.na(tolerance) ||
                tolerance <= 0)
                stop("'tolerance' must be a single positive number", call. = FALSE)
            envelope_bisection(n, p, m0, levels, tolerance)
        },
        simulation = {
            nsim <- check_count(nsim, "nsim", min = 2L)
            cores <- check_count(cores, "cores", min = 1L)
            if (cores > 1L && .Platform$OS.type == "windows")
                stop("'cores' > 1 needs forking, which Windows lacks; use cores = 1",
                     call. = FALSE)
            with_seed(seed, envelope_simulation(n, p, m0, levels, nsim, start, cores))
        })
    env <- matrix(env, ncol = length(levels),
                  dimnames = list(seq.int(m0, n - 1L), format_level(levels)))
    structure(env, n = n, p = p, m0 = m0, levels = levels, method = method,
              class = c("fs_envelope", "matrix", "array"))
}

format_level <- function(levels) paste0(format(100 * levels, trim = TRUE, drop0trailing = TRUE), "%")

print.fs_envelope <- function(x, ...) {
    cat("Envelope of the minimum distance outside the subset (", attr(x, "method"),
        "): n = ", attr(x, "n"), ", p = ", attr(x, "p"), ", m = ", attr(x, "m0"), " ... ",
        attr(x, "n") - 1L, "\n", sep = "")
    table <- matrix(x, nrow(x), dimnames = dimnames(x))
    print(utils::head(table, 6L), ...)
    if (nrow(x) > 6L)
        cat("... (", nrow(x), " rows)\n", sep = "")
    invisible(x)
}
