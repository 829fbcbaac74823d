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

# F-scale quantiles (one row per m, one column per level) to distances. The
# sizes are doubles here: m (m - p) leaves the integer range from m = 46344.
f_to_distance <- function(f, m, n, p) {
    m <- as.double(m)
    sqrt((m^2 - 1) * p / (m * (m - p)) * f / consistency_factor(m, n, p))
}

envelope_exact <- function(n, p, m0, levels) envelope_at(n, p, seq.int(m0, n - 1L), levels)

# The exact envelope at the subset sizes m only (one row each); every cell
# is computed on its own, so it equals the same cell of envelope_exact().
envelope_at <- function(n, p, m, levels) {
    f <- vapply(levels, function(L) stats::qf(stats::qbeta(L, m + 1, n - m), p, m - p),
                numeric(length(m)))
    f_to_distance(matrix(f, length(m)), m, n, p)
}

# Which side of the exact envelope each value d[i] lies at subset size m[i],
# for each level: a length(m) x length(levels) matrix of sign(d - band), as
# sign(d - envelope_at(n, p, m, levels)) gives it, NA where d is NA. Rather
# than a quantile per cell it takes the envelope's distribution function at
# d[i] and at d[i] (1 +- 1e-4): the band at level L is the L-quantile of that
# distribution, so the sign is that of the probability less L wherever the
# value lies further from the band than 1e-3 of itself, far beyond the
# rounding of either route (at most about 1e-5 relative, at n = 1e6); the
# cells closer than that, or where the distribution function is flat in
# double precision, take the band itself.
envelope_sides <- function(d, n, p, m, levels) {
    md <- as.double(m)
    to_f <- consistency_factor(m, n, p) / ((md^2 - 1) * p / (md * (md - p)))
    probability <- function(v) stats::pbeta(stats::pf(v^2 * to_f, p, m - p), m + 1, n - m)
    prob <- probability(d)
    # the change of the probability per relative change of d
    slope <- (probability(d * (1 + 1e-4)) - probability(d * (1 - 1e-4))) / 2e-4
    sides <- vapply(levels, function(L) {
        side <- sign(prob - L)
        doubt <- which(!is.na(d) & !(abs(prob - L) > 1e-3 * slope & slope > 0))
        if (length(doubt))
            side[doubt] <- sign(d[doubt] - envelope_at(n, p, m[doubt], L)[, 1L])
        side[is.na(d)] <- NA
        side
    }, numeric(length(m)))
    matrix(sides, length(m))
}

# The native bisection gives the quantiles of the m'-th smallest of n
# F(p, m' - p - 1) values for m' = m0 + 1 .. n - 1, which are those of
# subset sizes m = m' - 1. The last subset size, m = n - 1, is the maximum
# of n values, whose quantile qf(L^(1/n), p, n - p - 1) is closed.
envelope_bisection <- function(n, p, m0, levels, tolerance) {
    f <- bisection_quantiles(n, p, m0 + 1L, levels, tolerance)
    last <- stats::qf(levels^(1 / n), p, n - p - 1)
    f <- rbind(unname(matrix(f, ncol = length(levels))), last)
    m <- seq.int(m0, n - 1L)
    f_to_distance(f, m, n, p)
}

envelope_simulation <- function(n, p, m0, levels, nsim, start, seed, cores, cluster = NULL,
                                engine = "exact") {
    series <- simulated_series(n, p, m0, simulation_seeds(nsim, seed), start, cores = cores,
                               cluster = cluster, engine = engine)
    series <- series[seq.int(m0 - p, n - p - 1L), , drop = FALSE]
    t(apply(series, 1L, stats::quantile, probs = levels, names = FALSE, type = 8))
}

fs_envelope <- function(n, p, m0 = p + 1L, levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999),
                        method = c("exact", "bisection", "simulation"), nsim = 1000,
                        tolerance = 1e-8, start = "random", seed = NULL, cores = 1L,
                        cluster = NULL, engine = c("auto", "exact", "update")) {
    p <- check_count(p, "p", min = 1L)
    n <- check_count(n, "n", min = p + 2L)
    m0 <- check_count(m0, "m0", min = p + 1L, max = n - 1L)
    method <- check_choice(method, c("exact", "bisection", "simulation"), "method")
    # The engine of the simulated searches; the other methods search nothing.
    engine <- resolve_engine(check_choice(engine, engine_names, "engine"), n)
    if (method != "simulation")
        engine <- NULL
    levels <- check_levels(levels)
    env <- switch(method,
        exact = envelope_exact(n, p, m0, levels),
        bisection = {
            tolerance <- check_tolerance(tolerance, levels)
            check_native_length(as.double(n - m0) * length(levels),
                                "method = \"bisection\" would compute (n - m0) x length(levels) =")
            envelope_bisection(n, p, m0, levels, tolerance)
        },
        simulation = {
            check_native_length(as.double(n) * p, "method = \"simulation\" would search n x p =")
            nsim <- check_count(nsim, "nsim", min = 2L)
            start <- check_choice(start, start_methods, "start")
            cluster <- check_cluster(cluster)
            cores <- if (is.null(cluster))
                         usable_cores(check_cores(cores, hint = "pass a 'cluster'"))
                     else 1L
            envelope_simulation(n, p, m0, levels, nsim, start, check_seed(seed), cores, cluster,
                                engine)
        })
    env <- matrix(env, ncol = length(levels),
                  dimnames = list(seq.int(m0, n - 1L), format_level(levels)))
    structure(env, n = n, p = p, m0 = m0, levels = levels, method = method, engine = engine,
              class = c("fs_envelope", "matrix", "array"))
}

print.fs_envelope <- function(x, ...) {
    cat("Envelope of the minimum distance outside the subset (", attr(x, "method"),
        "): n = ", attr(x, "n"), ", p = ", attr(x, "p"), ", m = ", attr(x, "m0"), " ... ",
        attr(x, "n") - 1L, "\n", sep = "")
    table <- matrix(x, nrow(x), dimnames = dimnames(x))
    print(utils::head(table, 6L), ...)
    if (nrow(x) > 6L)
        cat("... (", nrow(x), " rows)\n", sep = "")
    if (!is.null(attr(x, "engine")))
        cat(strwrap(paste0("Simulated searches: ", engine_promise(attr(x, "engine")))),
            sep = "\n")
    invisible(x)
}

plot.fs_envelope <- function(x, main = "Envelopes of the minimum distance outside the subset",
                             xlab = "Subset size m", ylab = "Minimum Mahalanobis distance outside",
                             ylim = NULL, ...) {
    ylim <- check_ylim(ylim)
    levels <- attr(x, "levels")
    m <- seq.int(attr(x, "m0"), attr(x, "n") - 1L)
    env <- matrix(x, nrow(x))
    if (is.null(ylim))
        ylim <- range(env[is.finite(env)])
    cols <- level_colour(levels)
    graphics::matplot(m, env, type = "l", lty = 1, lwd = 1.5, col = cols, ylim = ylim,
                      xlab = xlab, ylab = ylab, main = main, ...)
    graphics::legend("topleft", legend = format_level(levels), lty = 1, lwd = 1.5, col = cols,
                     bty = "n", title = "Envelope", cex = 0.8)
    graphics::mtext(paste0("n = ", attr(x, "n"), ", p = ", attr(x, "p"), " (", attr(x, "method"),
                           ")"), cex = 0.8)
    invisible(x)
}
