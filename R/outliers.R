# Outlier detection from the minimum distance outside the subset, in two
# stages after Riani, Atkinson and Cerioli (2009), read against reference
# bands that are either the closed-form envelopes or envelopes simulated
# under the fit's own start (see reference_bands()).
#
# Signal. d(m) is read from the first calibrated step on: m0 (or the first
# size most simulated searches reach) for simulated bands, which are right
# at every step they cover; the half-sample size h = ceiling((n + p + 1) / 2)
# for the closed form, whose approximations fail on the small, concentrated
# subsets of the early steps. The final part of the search begins at
# m* = n - 13 (n / 200)^(1/2). A signal is one of:
#   - anywhere: d(m) above the 99.999% band;
#   - in the central part (m < m*): d(m), d(m + 1), d(m + 2) above 99.99%;
#   - in the final part: d(m) and d(m + 1) above 99.9%, or d(m) above
#     99.99%, or d(n - 2) above 99.9%, or d(n - 1) above the 1 - alpha
#     band (at the last step a Bonferroni bound).
# With simulated bands the signal bands are multiplied by one factor k, set
# so that the whole rule declares outliers in a share alpha of the simulated
# searches, each read against bands fitted on the other searches only
# (calibrated_factor()).
# Validation. After a signal at m, envelopes are computed afresh for sample
# sizes n* = m - 1, m, m + 1, ... and the search is read against each: the
# first n* for which one of the last three values d(n* - 3), d(n* - 2),
# d(n* - 1) leaves the 1 - alpha envelope for n* gives n* - 1 homogeneous
# units (the subset at m = n* - 1); the other units are outlying. A signal
# that no n* <= n confirms declares no outlier. With simulated bands the
# envelope for n* is the closed form for n* times the ratio of the simulated
# to the closed-form 1 - alpha band of n at the same distance from the end.

final_part_start <- function(n) n - 13 * sqrt(n / 200)

# The levels of the exceedance table in the trace; the signal reads the last three.
trace_levels <- c(0.01, 0.99, 0.999, 0.9999, 0.99999)

# Largest n for which envelope = "auto" simulates: up to it the closed form
# misses the size by a factor of up to six at n = 20 (bench/RULE.md).
auto_simulation_max <- 200L

# Simulated searches kept for the session, keyed by
# (n, p, m0, start, scaled, nsim); each entry holds the series and the
# factor k per alpha. The series are kept on disk as well (R/cache.R).
simulation_cache <- new.env(parent = emptyenv())

# The number of simulated searches of the rule at level alpha, by default.
# On fresh samples the rule's size errs by about the standard error of a
# share alpha among nsim searches, (alpha (1 - alpha) / nsim)^(1/2): the
# smallest multiple of 100 that keeps it within alpha / 3, and at least 1000
# (1000 for alpha = 1%, 9000 for 0.1%).
rule_sims <- function(alpha) {
    nsim <- max(1000, 100 * ceiling(9 * (1 - alpha) / alpha / 100 - 1e-9))
    if (nsim > .Machine$integer.max)
        stop("'alpha' = ", format(alpha), " would need ", format(nsim, big.mark = ","),
             " simulated searches, more than 2^31 - 1; pass 'nsim'", call. = FALSE)
    as.integer(nsim)
}

# The start rule a fit's simulated searches use: a given start as a random one.
simulated_start <- function(fit) if (fit$start_method == "given") "random" else fit$start_method

# Signal conditions as a logical matrix (one row per step of m, one column
# per series in D), with bands B (rows as m; columns 0.999, 0.9999, 0.99999
# and 1 - alpha) times k, read from row 'first' on.
signal_matrix <- function(D, B, m, n, k, first) {
    D <- as.matrix(D)
    read <- m >= first
    over <- function(j) {
        a <- D > k * B[, j]
        a[!read, ] <- FALSE
        a[is.na(a)] <- FALSE # a singular fit, no distance: no signal
        a
    }
    combine_signals(over(1L), over(2L), over(3L), over(4L), m, n)
}

# The signal conditions from the steps above the 99.9%, 99.99%, 99.999% and
# 1 - alpha bands (logical matrices, one row per step of m).
combine_signals <- function(a999, a9999, a99999, abon, m, n) {
    ahead <- function(a, j) rbind(a[-seq_len(j), , drop = FALSE],
                                  matrix(FALSE, j, ncol(a)))
    final <- m >= final_part_start(n)
    central3 <- a9999 & ahead(a9999, 1L) & ahead(a9999, 2L)
    final2 <- a999 & ahead(a999, 1L)
    list(any = a99999 | (!final & central3) | (final & (final2 | a9999)) |
             (m == n - 2 & a999) | (m == n - 1 & abon),
         a99999 = a99999, central3 = !final & central3, final2 = final & final2,
         final1 = final & a9999, last2 = m == n - 2 & a999, last1 = m == n - 1 & abon)
}

signal_conditions <- c(
    a99999 = "d(m) above the 99.999% band",
    central3 = "d(m), d(m + 1) and d(m + 2) above the 99.99% band (central part)",
    final2 = "d(m) and d(m + 1) above the 99.9% band (final part)",
    final1 = "d(m) above the 99.99% band (final part)",
    last2 = "d(n - 2) above the 99.9% band",
    last1 = "d(n - 1) above the 1 - alpha band (Bonferroni bound)")

# The 1 - alpha envelope for sample size n_star at the steps m.
validation_band <- function(ref, n_star, m, alpha) {
    band <- envelope_at(n_star, ref$p, m, 1 - alpha)[, 1L]
    if (is.null(ref$ratio))
        return(band)
    r <- ref$ratio[match(m + ref$n - n_star, ref$m)]
    band * ifelse(is.na(r), 1, r)
}

# Smallest n* >= first whose 1 - alpha envelope one of the last three values
# of the search up to n* - 1 leaves, with the step that left it; n + 1 when
# none does.
validate_signal <- function(d, m, ref, m0, alpha, first) {
    n <- ref$n
    for (n_star in seq.int(max(first, m0 + 2L), n)) {
        last <- seq.int(max(m0, n_star - 3L), n_star - 1L)
        env <- validation_band(ref, n_star, last, alpha)
        out <- which(d[last - m0 + 1L] > env)
        if (length(out))
            return(list(n_star = n_star, m = last[out[1L]], d = d[last[out[1L]] - m0 + 1L],
                        band = env[out[1L]]))
    }
    list(n_star = n + 1L)
}

# Bands of the rule for a search of n units, p variables, from m0 units, at
# the steps m: a list with the bands at trace_levels and 1 - alpha (one row
# per m), the factor k of the signal bands, the first step read, and, for
# simulated bands, the ratio to the closed form of the 1 - alpha band.
reference_bands <- function(n, p, m0, m, alpha, envelope, start, default_m0, scaled,
                            nsim, cores, cluster) {
    levels <- c(trace_levels, 1 - alpha)
    h <- as.integer(ceiling((n + p + 1) / 2))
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
    if (envelope == "auto")
        envelope <- if (n <= auto_simulation_max) "simulation" else "exact"
    # The closed form needs no bands: the rule reads the sides of them.
    if (envelope == "exact")
        return(list(method = "exact", bands = NULL, k = 1, first = max(m0, h), ratio = NULL,
                    n = n, p = p, m = m, levels = levels))
    entry <- simulation_entry(n, p, if (default_m0) NULL else m0, start, scaled, nsim, cores,
                              cluster)
    ref <- simulated_reference(entry$series, n, p, m0, alpha)
    key <- format(alpha, digits = 15)
    if (is.null(entry$k[[key]]))
        entry$k[[key]] <- calibrated_factor(entry$series, n, p, m0, alpha)
    ref$k <- entry$k[[key]]
    ref$bands <- ref$bands[match(m, ref$m), , drop = FALSE]
    ref
}

# Bands of the rule from simulated series (rows m = p + 1 .. n - 1) for
# every step, with factor 1: the bands at trace_levels and 1 - alpha, the
# ratio of the simulated to the closed-form 1 - alpha band, and the first
# step read, the first that 99% of the simulated searches reach (from there
# the bands stand on almost all of them), at least m0.
simulated_reference <- function(series, n, p, m0, alpha, sorted = sort_rows(series)) {
    levels <- c(trace_levels, 1 - alpha)
    all_m <- seq.int(p + 1L, n - 1L)
    B <- simulated_bands(series, levels, sorted)
    reached <- rowMeans(!is.na(series))
    list(method = "simulation", nsim = ncol(series), bands = B, k = 1,
         first = max(m0, all_m[which(reached >= 0.99)[1L]]),
         ratio = B[, length(levels)] / envelope_at(n, p, all_m, 1 - alpha)[, 1L],
         n = n, p = p, m = all_m, levels = levels)
}

# The simulated series for the key: from the session's cache, else from
# the disk cache (R/cache.R), else simulated and kept in both. Each search
# has its seed, drawn from a seed fixed by the key, so the series are the
# same in every session and on any back end, and leave the caller's stream
# alone. 'cores' and 'cluster' NULL run the simulation where
# rule_backend() says.
simulation_entry <- function(n, p, m0, start, scaled, nsim, cores = NULL, cluster = NULL) {
    key <- paste(n, p, if (is.null(m0)) "default" else m0, start, scaled, nsim)
    entry <- simulation_cache[[key]]
    if (!is.null(entry))
        return(entry)
    disk <- cache_enabled()
    series <- if (disk) cache_read(key, c(n - p - 1L, nsim))
    if (is.null(series)) {
        seed <- sum(utf8ToInt(key) * seq_along(utf8ToInt(key))) %% .Machine$integer.max
        seeds <- simulation_seeds(nsim, as.integer(seed))
        backend <- rule_backend(cores, cluster)
        announce_long_search(nsim * (search_seconds(n, p, p + 1L) + start_seconds(n, p, start)) /
                             max(1L, cluster_workers(backend$cluster, backend$cores)),
                             paste("The", nsim, "simulated searches of the envelopes"))
        series <- simulated_series(n, p, m0, seeds, start, scaled, backend$cores,
                                   backend$cluster)
        if (disk)
            cache_write(key, series)
    }
    entry <- new.env(parent = emptyenv())
    entry$series <- series
    entry$k <- list()
    simulation_cache[[key]] <- entry
    entry
}

# Bands at 'levels' from simulated series (rows m = p + 1 .. n - 1): the
# empirical quantiles where at least 10 simulated values lie beyond them,
# else a Pareto tail above the 98% quantile, whose index (Hill's estimate
# from the values above it) is smoothed over neighbouring steps.
simulated_bands <- function(series, levels, sorted = sort_rows(series)) {
    k <- nrow(series)
    count <- rowSums(!is.na(series))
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
    sorted <- sort_rows(series)
    for (j in seq_len(folds)) {
        ref <- simulated_reference(series[, fold != j, drop = FALSE], n, p, m0, alpha,
                                   keep_columns(sorted, fold != j))
        stat[fold == j] <- rule_statistic(series[, fold == j, drop = FALSE], ref, alpha)
    }
    factor_from_statistic(stat, alpha)
}

# The smallest k with mean(stat > k) <= alpha, kept within [0.5, 4].
factor_from_statistic <- function(stat, alpha) {
    above <- sort(stat, decreasing = TRUE)[floor(alpha * length(stat) + 1e-9) + 1L]
    min(4, max(0.5, above))
}

# For each series (a column of 'series', rows m = ref$m), the supremum of the
# factors k of the signal bands at which the rule, read against the bands of
# 'ref', declares outliers: it does exactly for k < T, so the share of
# series declared at k, mean(T > k), falls with k. 0 where none is declared.
# At each step the conditions of signal_matrix() hold for k below the
# smallest ratio d / band over the steps each reads; the signal at k is the
# first step whose largest such k exceeds k, and it is confirmed when some
# n* >= m - 1 has a 1 - alpha envelope that one of its last three values
# leaves, which holds for every step up to the last such n* + 1.
rule_statistic <- function(series, ref, alpha) {
    n <- ref$n
    m <- ref$m
    B <- ref$bands[, 3:6, drop = FALSE]
    ns <- ncol(series)
    ratio <- function(j) {
        r <- series / B[, j]
        r[m < ref$first, ] <- 0
        r[is.na(r)] <- 0 # a singular fit, no distance: no signal
        r
    }
    r999 <- ratio(1L)
    r9999 <- ratio(2L)
    r99999 <- ratio(3L)
    rbon <- ratio(4L)
    ahead <- function(r, j) rbind(r[-seq_len(j), , drop = FALSE], matrix(0, j, ns))
    final <- m >= final_part_start(n)
    K <- r99999
    K[!final, ] <- pmax(K, pmin(r9999, ahead(r9999, 1L), ahead(r9999, 2L)))[!final, ]
    K[final, ] <- pmax(K, pmin(r999, ahead(r999, 1L)), r9999)[final, ]
    K[m == n - 2, ] <- pmax(K, r999)[m == n - 2, ]
    K[m == n - 1, ] <- pmax(K, rbon)[m == n - 1, ]
    n_stars <- seq.int(m[1L] + 2L, n)
    E <- vapply(n_stars, function(n_star) {
        last <- seq.int(max(m[1L], n_star - 3L), n_star - 1L)
        band <- validation_band(ref, n_star, last, alpha)
        colSums(series[match(last, m), , drop = FALSE] > band, na.rm = TRUE) > 0
    }, logical(ns))
    E <- matrix(E, ns)
    confirmed <- apply(E, 1L, function(e) if (any(e)) n_stars[max(which(e))] else -Inf)
    K[outer(pmax(m - 1L, n_stars[1L]), confirmed, ">")] <- 0
    apply(K, 2L, max)
}

fs_outliers <- function(fit, alpha = 0.01, envelope = "auto", nsim = NULL, cores = NULL,
                        cluster = NULL) {
    fit <- check_search(fit)
    alpha <- check_alpha(alpha)
    if (is.null(fit$minOutside))
        stop("'fit' must monitor \"minOutside\"", call. = FALSE)
    check_rule_scale(fit$scaled)
    envelope <- check_rule_envelope(envelope, fit$n, fit$p, fit$m0)
    nsim <- if (is.null(nsim)) rule_sims(alpha) else check_count(nsim, "nsim", min = 100L)
    cluster <- check_cluster(cluster)
    if (!is.null(cores))
        cores <- usable_cores(check_cores(cores, hint = "pass a 'cluster'"))
    # The rule as fs_search applied it needs no second evaluation; the back
    # end does not change the result.
    if (!is.null(fit$outliers) && identical(fit$rule, list(alpha = alpha, envelope = envelope,
                                                           nsim = nsim)))
        return(fit$outliers)
    outlier_rule(fit, alpha, envelope, nsim, cores, cluster)
}

# The rule on a search that monitors minOutside, at level alpha.
outlier_rule <- function(fit, alpha, envelope = "auto", nsim = NULL, cores = NULL,
                         cluster = NULL) {
    n <- fit$n
    p <- fit$p
    m0 <- fit$m0
    m <- fit$m[-length(fit$m)]
    d <- unname(fit$minOutside)
    start <- simulated_start(fit)
    if (is.null(nsim))
        nsim <- rule_sims(alpha)
    default_m0 <- isTRUE(fit$default_m0)
    ref <- if (length(d)) reference_bands(n, p, m0, m, alpha, envelope, start, default_m0,
                                          fit$scaled, nsim, cores, cluster)
    signal <- NA_integer_
    condition <- NULL
    validation <- NULL
    homogeneous <- n
    if (length(d)) {
        nl <- length(ref$levels)
        # sign(d - band) at every step read, per level (trace levels, 1 - alpha)
        read <- m >= ref$first
        sides <- matrix(NA_real_, length(m), nl)
        if (is.null(ref$bands)) {
            sides[read, ] <- envelope_sides(d[read], n, p, m[read], ref$levels)
            over <- function(j) matrix(!is.na(sides[, j]) & sides[, j] > 0)
            conds <- combine_signals(over(3L), over(4L), over(5L), over(nl), m, n)
        } else {
            sides[read, ] <- sign(d[read] - ref$bands[read, , drop = FALSE])
            conds <- signal_matrix(d, ref$bands[, 3:nl, drop = FALSE], m, n, ref$k, ref$first)
        }
        hit <- which(conds$any[, 1L])
        if (length(hit)) {
            signal <- m[hit[1L]]
            fired <- vapply(names(signal_conditions), function(c) conds[[c]][hit[1L], 1L], NA)
            condition <- names(signal_conditions)[fired][1L]
            validation <- validate_signal(d, m, ref, m0, alpha, signal - 1L)
            homogeneous <- max(m0, validation$n_star - 1L)
        }
    }
    units <- integer()
    if (homogeneous < n) {
        inside <- subset_at(fit, homogeneous)
        units <- which(!inside)
    }
    trace <- if (length(d)) rule_trace(d, m, ref, sides, signal, condition, validation, alpha)
    structure(list(units = units, names = rownames(fit$data)[units], signal = signal,
                   homogeneous = homogeneous, alpha = alpha, n = n, unit_names = rownames(fit$data),
                   singular = fit$singular, steps = length(fit$m), trace = trace),
              class = "fs_outliers")
}

# What the rule did: the bands it read (method, first step, factor k), the
# condition of the signal and the levels exceeded there, where validation
# stopped and why, and the steps beyond each band; with the curve and the
# bands for plot().
rule_trace <- function(d, m, ref, sides, signal, condition, validation, alpha) {
    beyond <- vapply(seq_along(trace_levels), function(j) {
        if (trace_levels[j] < 0.5) sides[, j] < 0 else sides[, j] > 0
    }, logical(length(d)))
    beyond <- matrix(beyond, length(d))
    beyond[is.na(beyond)] <- FALSE
    table <- data.frame(level = format_level(trace_levels),
                        side = ifelse(trace_levels < 0.5, "below", "above"),
                        steps = colSums(beyond),
                        first = apply(beyond, 2L, function(b) if (any(b)) m[which(b)[1L]] else NA),
                        last = apply(beyond, 2L, function(b) if (any(b)) m[max(which(b))] else NA),
                        row.names = NULL)
    exceeded <- NULL
    if (!is.na(signal)) {
        i <- match(signal, m)
        up <- trace_levels > 0.5 & sides[i, seq_along(trace_levels)] > 0
        exceeded <- format_level(trace_levels[which(up)])
    }
    list(method = ref$method, detail = ref$detail, nsim = ref$nsim, k = ref$k,
         first = ref$first, levels = ref$levels, condition = condition,
         condition_text = if (!is.null(condition)) signal_conditions[[condition]],
         exceeded = exceeded, validation = validation, exceedances = table,
         m = m, d = d, bands = ref$bands, ratio = ref$ratio, ratio_m = ref$m, n = ref$n,
         p = ref$p)
}

# Logical vector of the units in the subset of size m: from the monitored
# membership, else recomputed from the fit of the step before, else from a
# second search from the same start.
subset_at <- function(fit, m) {
    t <- m - fit$m0 + 1L
    if (!is.null(fit$membership))
        return(unname(fit$membership[, t]))
    if (m == fit$m0)
        return(seq_len(fit$n) %in% fit$start)
    inside <- recomputed_subset(fit, m)
    if (!is.null(inside))
        return(inside)
    again <- run_search(to_safe_scale(fit$data)$x, fit$start, monitor = "membership",
                        scaled = fit$scaled)
    unname(again$membership[, t] == 1L)
}

# The subset of size m holds the m units nearest to the fit of the step
# before (subset size m - 1), with that step's monitored mean and
# covariance. Distances recomputed here differ from the engine's by rounding
# only: relatively at most about kappa(S) times the unit roundoff. So where
# S is well conditioned and the m-th and (m + 1)-th recomputed distances lie
# far further apart than that, the m nearest units are the engine's subset
# whatever the rounding; otherwise (ties, near ties, ill-conditioned fits,
# data searched on another scale, statistics not monitored) NULL. As a guard, the m-th distance must also
# agree with the engine's (m)-th smallest of that step, its nextDistance.
recomputed_subset <- function(fit, m) {
    previous <- m - 1L - fit$m0 + 1L
    if (is.null(fit$means) || is.null(fit$covariances) || is.null(fit$nextDistance) ||
        m >= fit$n || previous < 1L || !is.null(magnitude_exponents(fit$data)))
        return(NULL)
    S <- fit$covariances[, , previous]
    if (!all(is.finite(S)) || rcond(S) < 1e-6)
        return(NULL)
    d <- sqrt(stats::mahalanobis(fit$data, fit$means[previous, ], S))
    if (fit$scaled)
        d <- d * det(S)^(1 / (2 * fit$p))
    if (!all(is.finite(d)))
        return(NULL)
    nearest <- order(d)[c(m, m + 1L)]
    boundary <- d[nearest]
    engine <- fit$nextDistance[previous]
    if (boundary[2L] - boundary[1L] <= 1e-6 * boundary[2L] ||
        abs(boundary[1L] - engine) > 1e-8 * engine)
        return(NULL)
    unname(d <= boundary[1L])
}

# 'notes': whether to say which steps had singular fits (a search's own
# print says it already); 'details': whether to show the trace's table.
print.fs_outliers <- function(x, header = TRUE, notes = header, details = header, ...) {
    if (header)
        cat("Forward search outlier detection (alpha = ", x$alpha, ")\n", sep = "")
    if (notes && !is.null(x$singular))
        cat(strwrap(paste0("Singular fits at m = ", format_steps(x$singular$m),
                           ": their minimum distances outside are NA and give no signal")),
            sep = "\n")
    if (is.na(x$signal)) {
        cat("No signal: no outliers among the", x$n, "units\n")
    } else if (!length(x$units)) {
        cat("Signal at m = ", x$signal, ", not confirmed: no outliers\n", sep = "")
    } else {
        cat("Signal at m = ", x$signal, "; ", x$homogeneous, " units homogeneous, ",
            length(x$units), " outlying:\n", sep = "")
        cat(wrap_names(x$names), sep = "\n")
    }
    if (!is.null(x$trace))
        print_trace(x$trace, x$alpha, details)
    invisible(x)
}

# Every unit with its name and whether it is outlying.
as.data.frame.fs_outliers <- function(x, row.names = NULL, optional = FALSE, ...) {
    data.frame(unit = seq_len(x$n), name = x$unit_names, outlying = seq_len(x$n) %in% x$units,
               row.names = row.names, stringsAsFactors = FALSE)
}

summary.fs_outliers <- function(object, ...) object

# The trace block: the bands read, the decision, and the exceedance table.
print_trace <- function(tr, alpha, details) {
    bands <- switch(tr$method,
        exact = "closed-form envelopes",
        simulation = paste0("envelopes simulated from ", tr$nsim, " searches, signal bands x ",
                            format(tr$k, digits = 3)),
        given = paste0("the given envelope (", tr$detail, ")"))
    lines <- paste0("Read from m = ", tr$first, " against ", bands, ".")
    if (!is.null(tr$condition)) {
        v <- tr$validation
        lines <- c(lines, paste0("Signal: ", tr$condition_text, "; levels exceeded there: ",
                                 if (length(tr$exceeded)) paste(tr$exceeded, collapse = ", ")
                                 else "none", "."))
        lines <- c(lines, if (v$n_star <= tr$n)
            paste0("Superimposition stopped at n* = ", v$n_star, ": d(", v$m, ") = ",
                   format(v$d, digits = 4), " above the ", format_level(1 - alpha),
                   " envelope for n* (", format(v$band, digits = 4), ").")
        else paste0("Superimposition reached n* = ", tr$n, " without leaving the ",
                    format_level(1 - alpha), " envelopes: signal not confirmed."))
    }
    cat(strwrap(lines, exdent = 2), sep = "\n")
    if (details) {
        cat("Steps beyond the bands (m >= ", tr$first, "):\n", sep = "")
        print(tr$exceedances, row.names = FALSE)
    }
}
