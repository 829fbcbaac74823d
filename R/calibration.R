# The rule's reference bands: the closed form, a given envelope, or bands
# simulated under the fit's own start (null samples searched as the fit was),
# with the factor k of the signal bands calibrated out of fold.

# Largest n for which envelope = "auto" simulates: up to it the closed form
# misses the size by a factor of up to six at n = 20 (bench/RULE.md).
auto_simulation_max <- 200L

# The rule simulates by default ("auto") only where its default number of
# simulated searches stays moderate: alpha >= 0.001, 16000 searches.
auto_simulation_alpha <- 0.001

# The fewest simulated searches that must lie beyond the factor k for the
# simulation to resolve alpha: with fewer, k would rest on the few largest
# statistics, or on none (bench/RULE.md has the rule's size at 1% with 16).
resolving_count <- 10

# Whether nsim simulated searches resolve the level alpha.
simulation_resolves <- function(alpha, nsim) alpha * nsim >= resolving_count

# The envelope the rule reads at level alpha for n units, "simulation" or
# "exact" ('envelope' being "auto", "exact" or "simulation"), with nsim, the
# number of simulated searches (NULL: rule_sims(alpha)), and the reason when
# the closed form stands in for a simulation that cannot resolve alpha.
rule_envelope <- function(envelope, n, alpha, nsim) {
    if (envelope == "exact" || (envelope == "auto" && n > auto_simulation_max))
        return(list(envelope = "exact", nsim = NULL))
    if (envelope == "auto" && is.null(nsim) && alpha < auto_simulation_alpha)
        return(list(envelope = "exact", nsim = NULL,
                    reason = paste0("by default the rule simulates for alpha >= ",
                                    format(auto_simulation_alpha), " only (here about ",
                                    format(signif(16 / alpha, 2), big.mark = ","),
                                    " searches would be needed)")))
    if (is.null(nsim))
        nsim <- rule_sims(alpha)
    if (!simulation_resolves(alpha, nsim))
        return(list(envelope = "exact", nsim = NULL,
                    reason = paste0(nsim, " simulated searches cannot resolve alpha = ",
                                    format(alpha), " (", resolving_count, " / alpha needed)")))
    list(envelope = "simulation", nsim = as.integer(nsim))
}

# Simulated searches kept for the session, keyed by
# (n, p, m0, start, scaled, nsim) and, for the updating engine, "update";
# each entry holds the series and the factor k per alpha. The series are
# kept on disk as well (R/cache.R).
simulation_cache <- new.env(parent = emptyenv())

# The number of simulated searches of the rule at level alpha, by default.
# On fresh samples the rule's size errs by about the standard error of a
# share alpha among nsim searches, (alpha (1 - alpha) / nsim)^(1/2): the
# smallest multiple of 100 that keeps it within alpha / 4, so that the size
# lies within alpha / 2 of alpha about 95 times in 100, and at least 1000
# (1600 for alpha = 1%, 16000 for 0.1%). At a third of alpha (1000
# searches at 1%), 4 of 16 cells measured on 2000 fresh samples each lay
# outside 0.5% - 1.5% (bench/RULE.md).
rule_sims <- function(alpha) {
    nsim <- max(1000, 100 * ceiling(16 * (1 - alpha) / alpha / 100 - 1e-9))
    if (nsim > .Machine$integer.max)
        stop("'alpha' = ", format(alpha), " would need ", format(nsim, big.mark = ","),
             " simulated searches, more than 2^31 - 1; pass 'nsim'", call. = FALSE)
    as.integer(nsim)
}

# The start rule a fit's simulated searches use: a given start as a random one.
simulated_start <- function(fit) if (fit$start_method == "given") "random" else fit$start_method

# Bands of the rule for a search of n units, p variables, from m0 units, at
# the steps m: a list with the bands at trace_levels and 1 - alpha (one row
# per m), the factor k of the signal bands, the first step read, and, for
# simulated bands, the ratio to the closed form of the 1 - alpha band.
# 'nsim' NULL: the default number of simulated searches (rule_envelope());
# 'engine' runs the simulated searches.
reference_bands <- function(n, p, m0, m, alpha, envelope, start, rule_m0, scaled,
                            nsim, cores, cluster, engine = "exact") {
    levels <- c(trace_levels, 1 - alpha)
    h <- half_sample(n, p)
    if (inherits(envelope, "fs_envelope")) {
        given <- attr(envelope, "levels")
        needed <- c(0.999, 0.9999, 0.99999, 1 - alpha)
        if (!all(vapply(needed, function(L) any(abs(given - L) < 1e-12), NA)))
            stop("'envelope' must hold the levels 0.999, 0.9999, 0.99999 and 1 - alpha = ",
                 1 - alpha, call. = FALSE)
        pick <- function(L) {
            j <- which(abs(given - L) < 1e-12)
            if (length(j)) unclass(envelope)[as.character(m), j[1L]]
            else envelope_at(n, p, m, L)[, 1L]
        }
        B <- vapply(levels, pick, numeric(length(m)))
        simulated <- identical(attr(envelope, "method"), "simulation")
        ratio <- if (simulated) B[, length(levels)] / envelope_at(n, p, m, 1 - alpha)[, 1L]
        return(list(method = "given", detail = attr(envelope, "method"), bands = B, k = 1,
                    first = if (simulated) m0 else max(m0, h), ratio = ratio, n = n, p = p,
                    m = m, levels = levels))
    }
    chosen <- rule_envelope(envelope, n, alpha, nsim)
    if (!is.null(chosen$reason) && envelope == "simulation")
        warning(chosen$reason, "; the rule reads the closed-form envelopes", call. = FALSE)
    # The closed form needs no bands: the rule reads the sides of them.
    exact <- list(method = "exact", detail = chosen$reason, bands = NULL, k = 1,
                  first = max(m0, h), ratio = NULL, n = n, p = p, m = m, levels = levels)
    if (chosen$envelope == "exact")
        return(exact)
    entry <- simulation_entry(n, p, if (rule_m0) NULL else m0, start, scaled, chosen$nsim,
                              cores, cluster, engine)
    ref <- simulated_reference(entry$series, n, p, m0, alpha)
    ref$engine <- engine
    ref$k <- monotone_factor(entry, n, p, m0, alpha)
    # No simulated search declared at any factor: the validation at 1 - alpha
    # confirms none, and the simulation cannot place k.
    if (is.na(ref$k)) {
        exact$detail <- paste0("no signal of the ", chosen$nsim, " simulated searches is ",
                               "confirmed at alpha = ", format(alpha))
        return(exact)
    }
    ref$bands <- ref$bands[match(m, ref$m), , drop = FALSE]
    ref
}

# Bands of the rule from simulated series (rows m = p + 1 .. n - 1) for
# every step, with factor 1: the bands at trace_levels and 1 - alpha, the
# ratio of the simulated to the closed-form 1 - alpha band, and the first
# step read, the first that 99% of the simulated searches reach (from there
# the bands stand on almost all of them), at least m0. 'sorted' and 'closed'
# (the closed-form 1 - alpha band at every step) when known already.
simulated_reference <- function(series, n, p, m0, alpha, sorted = sort_rows(series),
                                closed = envelope_at(n, p, seq.int(p + 1L, n - 1L),
                                                     1 - alpha)[, 1L]) {
    levels <- c(trace_levels, 1 - alpha)
    all_m <- seq.int(p + 1L, n - 1L)
    B <- simulated_bands(series, levels, sorted)
    reached <- rowMeans(!is.na(series))
    list(method = "simulation", nsim = ncol(series), bands = B, k = 1,
         first = max(m0, all_m[which(reached >= 0.99)[1L]]),
         ratio = B[, length(levels)] / closed,
         n = n, p = p, m = all_m, levels = levels)
}

# The simulated series for the key: from the session's cache, else from
# the disk cache (R/cache.R), else simulated and kept in both. Each search
# has its seed, drawn from a seed fixed by the key, so the series are the
# same in every session and on any back end, and leave the caller's stream
# alone. 'cores' and 'cluster' NULL run the simulation where
# rule_backend() says. The engines search the same samples (the seed comes
# from the key without the engine), but their series agree to rounding
# only, not to the bit: the updating engine's entries have keys of their
# own, and neither engine is ever served the other's series.
simulation_entry <- function(n, p, m0, start, scaled, nsim, cores = NULL, cluster = NULL,
                             engine = "exact") {
    samples <- paste(n, p, if (is.null(m0)) "default" else m0, start, scaled, nsim)
    key <- simulation_key(samples, engine)
    entry <- simulation_cache[[key]]
    if (!is.null(entry))
        return(entry)
    disk <- cache_enabled()
    series <- if (disk) cache_read(key, c(n - p - 1L, nsim))
    if (is.null(series)) {
        seeds <- simulation_seeds(nsim, key_seed(samples))
        backend <- rule_backend(cores, cluster)
        announce_long_search(nsim * (search_seconds(n, p, p + 1L, engine) +
                                     start_seconds(n, p, start)) /
                             max(1L, cluster_workers(backend$cluster, backend$cores)),
                             paste("The", nsim, "simulated searches of the envelopes"))
        series <- simulated_series(n, p, m0, seeds, start, scaled, backend$cores,
                                   backend$cluster, engine)
        if (disk)
            cache_write(key, series)
    }
    entry <- new.env(parent = emptyenv())
    entry$key <- key
    entry$engine <- engine
    entry$series <- series
    entry$k <- list()
    simulation_cache[[key]] <- entry
    entry
}

# The key of the simulated series of the samples 'samples' searched by
# 'engine': the exact engine's keys are those its series always had.
simulation_key <- function(samples, engine) {
    if (engine == "exact") samples else paste(samples, engine)
}

# The factor k of the signal bands for the simulated series of 'entry', read
# by a search from m0 units at level alpha (k depends on the first step
# read, hence on m0): kept with the entry for the session and, like the
# series, on disk (under the series' key, the calibration's form, alpha and
# m0).
entry_factor <- function(entry, n, p, m0, alpha) {
    key <- paste(format(alpha, digits = 15), m0)
    if (!is.null(entry$k[[key]]))
        return(entry$k[[key]])
    disk_key <- paste(entry$key, "factor", calibration_form, key)
    disk <- cache_enabled()
    k <- if (disk) cache_read(disk_key, c(1L, 1L))
    if (is.null(k)) {
        k <- calibrated_factor(entry$series, n, p, m0, alpha)
        if (disk)
            cache_write(disk_key, matrix(k, 1L, 1L))
    }
    entry$k[[key]] <- as.vector(k)
    entry$k[[key]]
}

# The factor k at level alpha, at least the factor at each larger level of
# factor_ladder that the series resolve: smaller alpha, stricter signal
# bands. NA where the series place no factor at alpha.
monotone_factor <- function(entry, n, p, m0, alpha) {
    k <- entry_factor(entry, n, p, m0, alpha)
    if (is.na(k))
        return(k)
    nsim <- ncol(entry$series)
    for (a in factor_ladder[factor_ladder > alpha & simulation_resolves(factor_ladder, nsim)])
        k <- max(k, entry_factor(entry, n, p, m0, a), na.rm = TRUE)
    k
}

# The levels whose factors bound those of smaller levels from below: the
# default level and the smallest that "auto" simulates. The default level
# itself needs no second calibration.
factor_ladder <- c(0.01, 0.001)

# The form of the calibration, in the disk cache's keys of the factors: a
# change of calibrated_factor() that changes its values changes this.
calibration_form <- 2L

# Bands at 'levels' from simulated series (rows m = p + 1 .. n - 1): the
# empirical quantiles where at least 10 simulated values lie beyond them,
# else a Pareto tail above the 98% quantile, whose index (Hill's estimate
# from the values above it) is smoothed over neighbouring steps.
simulated_bands <- function(series, levels, sorted = sort_rows(series)) {
    k <- nrow(series)
    count <- sorted$count
    emp <- row_quantiles(series, levels, sorted = sorted)
    u <- row_quantiles(series, 0.98, sorted = sorted)[, 1L]
    xi <- vapply(seq_len(k), function(i) {
        v <- series[i, ]
        v <- v[!is.na(v) & v > u[i]]
        if (length(v) < 2L) NA_real_ else mean(log(v / u[i]))
    }, 0)
    xi[is.na(xi)] <- stats::median(xi, na.rm = TRUE)
    if (k >= 5L)
        xi <- stats::runmed(xi, min(11L, 2L * ((k - 1L) %/% 2L) + 1L), endrule = "median")
    for (j in seq_along(levels)) {
        tail <- count * (1 - levels[j]) < 10
        if (levels[j] > 0.98 && any(tail))
            emp[tail, j] <- u[tail] * (0.02 / (1 - levels[j]))^xi[tail]
    }
    emp
}

# The factor k of the signal bands under which the rule declares outliers
# in a share alpha of fresh null searches, fitted honestly: the series are
# split into folds by position, each fold is read against the bands of the
# others (rule_statistic()), and k is the smallest value at which at most a
# share alpha of these out-of-fold reads declare outliers. Bands and k fitted
# on the same series would meet their own exceedances and declare fewer
# outliers there than in fresh samples.
calibrated_factor <- function(series, n, p, m0, alpha, folds = 10L) {
    fold <- rep_len(seq_len(folds), ncol(series))
    stat <- numeric(ncol(series))
    # what every fold reads alike, once: the sort of the series and the
    # closed-form envelopes
    sorted <- sort_rows(series)
    all_m <- seq.int(p + 1L, n - 1L)
    closed <- envelope_at(n, p, all_m, 1 - alpha)[, 1L]
    validation <- validation_envelopes(n, p, all_m[1L], alpha)
    for (j in seq_len(folds)) {
        ref <- simulated_reference(series[, fold != j, drop = FALSE], n, p, m0, alpha,
                                   keep_columns(sorted, fold != j, columns = FALSE), closed)
        stat[fold == j] <- rule_statistic(series[, fold == j, drop = FALSE], ref, alpha,
                                          validation)
    }
    factor_from_statistic(stat, alpha)
}

# The smallest k with mean(stat > k) <= alpha, kept within [0.5, 4]; NA
# where that k is 0: fewer than a share alpha of the series declare
# outliers at any k.
factor_from_statistic <- function(stat, alpha) {
    above <- sort(stat, decreasing = TRUE)[floor(alpha * length(stat) + 1e-9) + 1L]
    if (above <= 0) NA_real_ else min(4, max(0.5, above))
}

# The closed-form validation envelope for every sample size n* the
# validation tries after the first step m0, at the steps it reads: a list by
# n*, from superimposition_sizes(m0 + 2, m0, n) on.
validation_envelopes <- function(n, p, m0, alpha) {
    h <- half_sample(n, p)
    lapply(superimposition_sizes(m0 + 2L, m0, n), function(n_star)
        envelope_at(n_star, p, superimposition_steps(n_star, m0, h),
                    validation_level(n_star, h, alpha))[, 1L])
}

# For each series (a column of 'series', rows m = ref$m), the supremum of the
# factors k of the signal bands at which the rule, read against the bands of
# 'ref', declares outliers: it does exactly for k < T, so the share of
# series declared at k, mean(T > k), falls with k. 0 where none is declared.
# At each step the conditions hold for k below the smallest ratio d / band
# over the steps each reads (rule_conditions()); the signal at k is the
# first step whose largest such k exceeds k, and it is confirmed when some
# n* >= m - 1 has a validation envelope that one of the values it reads
# leaves (superimposition_steps()), which holds for every step up to the
# last such n* + 1.
rule_statistic <- function(series, ref, alpha,
                           validation = validation_envelopes(ref$n, ref$p, ref$m[1L], alpha)) {
    n <- ref$n
    m <- ref$m
    ns <- ncol(series)
    B <- ref$bands[, 3:6, drop = FALSE]
    K <- Reduce(pmax, rule_conditions(function(level) {
        r <- series / B[, band_column(level)]
        r[m < ref$first, ] <- 0
        r[is.na(r)] <- 0 # a singular fit, no distance: no signal
        r
    }, m, n))
    n_stars <- superimposition_sizes(m[1L] + 2L, m[1L], n)
    h <- half_sample(n, ref$p)
    E <- vapply(seq_along(n_stars), function(i) {
        n_star <- n_stars[i]
        last <- superimposition_steps(n_star, m[1L], h)
        band <- validation_band(ref, n_star, last, alpha, validation[[i]])
        colSums(series[match(last, m), , drop = FALSE] > band, na.rm = TRUE) > 0
    }, logical(ns))
    E <- matrix(E, ns)
    confirmed <- apply(E, 1L, function(e) if (any(e)) n_stars[max(which(e))] else -Inf)
    K[outer(pmax(m - 1L, n_stars[1L]), confirmed, ">")] <- 0
    apply(K, 2L, max)
}

# Simulated searches through n standard normal units on p variables, from
# the start rule 'start' with m0 units (NULL: the rule's own size), one
# search per element of 'seeds': search i draws its data and its start under
# set.seed(seeds[i]), so the series do not depend on how the searches are
# shared among processes; 'engine' ("exact" or "update") runs them. Returns
# the (n - p - 1) x length(seeds) matrix of minOutside for
# m = p + 1 .. n - 1, NA before each search's first size.
simulated_series <- function(n, p, m0, seeds, start, scaled = FALSE, cores = 1L,
                             cluster = NULL, engine = "exact") {
    runs <- map_pieces(seq_along(seeds), simulation_piece, seeds = seeds, size = c(n, p),
                       m0 = m0, start = start, scaled = scaled, engine = engine, cores = cores,
                       cluster = cluster)
    matrix(unlist(runs), n - p - 1L, length(seeds))
}

# The searches of simulated_series() whose indices are 'which', as one vector.
simulation_piece <- function(which, seeds, size, m0, start, scaled, engine = "exact") {
    n <- size[1L]
    p <- size[2L]
    unlist(lapply(seeds[which], function(seed) with_seed(seed, {
        x <- matrix(stats::rnorm(as.double(n) * p), n, p)
        units <- choose_start(x, start, m0, NULL)$units
        d <- if (engine == "exact") .Call("fs_min_outside", x, units, scaled,
                                          PACKAGE = "forwardsearch")
             else run_search(x, as.integer(units), monitor = "minOutside", scaled = scaled,
                             engine = engine)$minOutside
        c(rep(NA_real_, length(units) - p - 1L), d)
    })))
}

# Seeds of nsim simulated searches, drawn from the caller's stream (under
# 'seed' when given, leaving the stream as it was).
simulation_seeds <- function(nsim, seed) {
    with_seed(seed, sample.int(.Machine$integer.max, nsim))
}
