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
# units (the subset at m = n* - 1); the other units are outlying. Below the
# half-sample size h, where a confirmation declares most of the units, the
# validation reads d(n* - 1) alone, against the 1 - alpha / 100 envelope
# (superimposition_steps()). A signal that no n* <= n confirms declares no
# outlier. With simulated bands the
# envelope for n* is the closed form for n* times the ratio of the simulated
# to the closed-form 1 - alpha band of n at the same distance from the end.
# Final step. After a signal, confirmed or not, every unit is tested at the
# Sidak level against a reweighted fit of the subset before the signal (of
# at least h units) or of the homogeneous part, the smaller
# (R/rule-final.R); the units it declares join those outside the
# homogeneous part, unless they would be a majority.


final_part_start <- function(n) n - 13 * sqrt(n / 200)

# The levels of the exceedance table in the trace; the signal reads the last three.
trace_levels <- c(0.01, 0.99, 0.999, 0.9999, 0.99999)

# The signal conditions, as data: condition 'name' holds at step m when
# d(m), ..., d(m + run - 1) all lie above the band at 'level' (NA: the
# 1 - alpha band) and m lies in 'part' of the search: "any", "central"
# (m < m*), "final" (m >= m*), "n - 2" or "n - 1". Every form of the rule
# (its reading of a search, its statistic for the calibration, its
# description) comes from this table.
signal_rules <- data.frame(
    name = c("a99999", "central3", "final2", "final1", "last2", "last1"),
    level = c(0.99999, 0.9999, 0.999, 0.9999, 0.999, NA),
    run = c(1L, 3L, 2L, 1L, 1L, 1L),
    part = c("any", "central", "final", "final", "n - 2", "n - 1"),
    stringsAsFactors = FALSE)

# Each condition in words: "d(m) and d(m + 1) above the 99.9% band (final part)".
describe_condition <- function(level, run, part) {
    steps <- if (part %in% c("n - 2", "n - 1")) paste0("d(", part, ")")
             else paste0("d(m", c("", if (run > 1L) paste0(" + ", seq_len(run - 1L))), ")")
    steps <- if (length(steps) == 1L) steps
             else paste(paste(steps[-length(steps)], collapse = ", "), "and", steps[length(steps)])
    band <- if (is.na(level)) "the 1 - alpha band (Bonferroni bound)"
            else paste0("the ", format_level(level), " band")
    where <- switch(part, central = " (central part)", final = " (final part)", "")
    paste0(steps, " above ", band, where)
}

# The text of the condition 'name'.
condition_text <- function(name) {
    r <- match(name, signal_rules$name)
    describe_condition(signal_rules$level[r], signal_rules$run[r], signal_rules$part[r])
}

# The levels of the signal bands: the rule reads bands at these and at
# 1 - alpha, in this order.
signal_levels <- c(0.999, 0.9999, 0.99999)

# The column of the band at 'level' (NA: the 1 - alpha band, last) among the
# signal bands.
band_column <- function(level) {
    if (is.na(level)) length(signal_levels) + 1L else match(level, signal_levels)
}

# Every condition at every step, from above(level): which steps lie above
# the band at 'level' (a logical matrix, one row per step of m, one column
# per series), or the ratio d / band, under which a condition's value is the
# least ratio over its run, 0 outside its part: the largest factor of the
# bands under which it holds. Steps past the last are not above. A list by
# condition name.
rule_conditions <- function(above, m, n) {
    final <- m >= final_part_start(n)
    parts <- list(any = rep(TRUE, length(m)), central = !final, final = final,
                  `n - 2` = m == n - 2, `n - 1` = m == n - 1)
    levels <- unique(signal_rules$level)
    over <- lapply(levels, above)
    conds <- lapply(seq_len(nrow(signal_rules)), function(r) {
        a <- over[[match(signal_rules$level[r], levels)]]
        none <- if (is.logical(a)) FALSE else 0
        v <- a
        for (j in seq_len(signal_rules$run[r] - 1L)) {
            ahead <- rbind(a[-seq_len(j), , drop = FALSE], matrix(none, j, ncol(a)))
            v <- if (is.logical(a)) v & ahead else pmin(v, ahead)
        }
        v[!parts[[signal_rules$part[r]]], ] <- none
        v
    })
    stats::setNames(conds, signal_rules$name)
}

# The conditions of rule_conditions() from logical steps above the bands,
# with 'any': whether some condition holds, at every step.
signal_conditions <- function(above, m, n) {
    conds <- rule_conditions(above, m, n)
    c(list(any = Reduce(`|`, conds)), conds)
}

# signal_conditions() read against the signal bands B (one row per step of
# m, columns at c(signal_levels, 1 - alpha)) times k, from step 'first' on,
# for the series in the columns of D; a singular fit (no distance) gives no
# signal.
signal_matrix <- function(D, B, m, n, k, first) {
    D <- as.matrix(D)
    read <- m >= first
    signal_conditions(function(level) {
        a <- D > k * B[, band_column(level)]
        a[!read, ] <- FALSE
        a[is.na(a)] <- FALSE
        a
    }, m, n)
}


# The half-sample size h = ceiling((n + p + 1) / 2).
half_sample <- function(n, p) as.integer(ceiling((n + p + 1) / 2))

# The validation tries n* from 'from' (at least m0 + 2) up to n and reads,
# for each, values of the search before it from the first step m0 on: the
# last three, d(n* - 3), d(n* - 2) and d(n* - 1), from the half-sample size
# h on; below h only d(n* - 1), at a stricter level (validation_level()).
# Below h a confirmation declares most of the units outlying, and there the
# closed form, conservative at its last step, falls short of the simulated
# envelopes two and three steps before it (at n* = 23, p = 8 the 99.99%
# envelope at m = n* - 3 is 9.4 against 12.5 from 20000 simulated searches);
# a single spike in the early steps confirmed itself.
superimposition_sizes <- function(from, m0, n) seq.int(max(from, m0 + 2L), n)
superimposition_steps <- function(n_star, m0, h) {
    if (n_star < h) n_star - 1L else seq.int(max(m0, n_star - 3L), n_star - 1L)
}

# The level of the validation's envelope for sample size n*: 1 - alpha from
# h on; below it the level at which the central part of the search signals
# three steps in a row at alpha = 1%, 1 - alpha / 100.
validation_level <- function(n_star, h, alpha) if (n_star < h) 1 - alpha / 100 else 1 - alpha

# The validation's envelope for sample size n_star at the steps m; 'band',
# the closed form there, when it is known already. Simulated bands scale
# the closed form by the ratio of the simulated to the closed-form 1 - alpha
# band of n at the same distance from the end.
validation_band <- function(ref, n_star, m, alpha,
                            band = envelope_at(n_star, ref$p, m,
                                               validation_level(n_star, half_sample(ref$n, ref$p),
                                                                alpha))[, 1L]) {
    if (is.null(ref$ratio))
        return(band)
    r <- ref$ratio[match(m + ref$n - n_star, ref$m)]
    band * ifelse(is.na(r), 1, r)
}

# Smallest n* >= first whose validation envelope one of the values read of
# the search up to n* - 1 leaves, with the step that left it and the level;
# n + 1 when none does.
validate_signal <- function(d, m, ref, m0, alpha, first) {
    n <- ref$n
    h <- half_sample(n, ref$p)
    for (n_star in superimposition_sizes(first, m0, n)) {
        last <- superimposition_steps(n_star, m0, h)
        env <- validation_band(ref, n_star, last, alpha)
        out <- which(d[last - m0 + 1L] > env)
        if (length(out))
            return(list(n_star = n_star, m = last[out[1L]], d = d[last[out[1L]] - m0 + 1L],
                        band = env[out[1L]], level = validation_level(n_star, h, alpha)))
    }
    list(n_star = n + 1L)
}

fs_outliers <- function(fit, alpha = 0.01, envelope = "auto", nsim = NULL, cores = NULL,
                        cluster = NULL) {
    fit <- check_search(fit)
    alpha <- check_alpha(alpha)
    if (is.null(fit$minOutside))
        stop("'fit' must monitor \"minOutside\"", call. = FALSE)
    check_rule_scale(fit$scaled)
    envelope <- check_rule_envelope(envelope, fit$n, fit$p, fit$m0)
    if (!is.null(nsim))
        nsim <- check_count(nsim, "nsim", min = 100L)
    cluster <- check_cluster(cluster)
    if (!is.null(cores))
        cores <- usable_cores(check_cores(cores, hint = "pass a 'cluster'"))
    # The rule as fs_search applied it needs no second evaluation; the back
    # end does not change the result.
    if (same_rule(fit, alpha, envelope, nsim))
        return(fit$outliers)
    outlier_rule(fit, alpha, envelope, nsim, cores, cluster)
}

# Whether the stored rule of 'fit' (NULL or an fs_outliers result) is the
# rule at level alpha against 'envelope' with nsim simulated searches, as its
# trace shows, read on this fit: the same bands read the same way, on the
# same series of the same units (a fit changed by hand is read again). A
# given envelope is read again.
same_rule <- function(fit, alpha, envelope, nsim) {
    outliers <- fit$outliers
    tr <- outliers$trace
    if (is.null(tr) || !identical(outliers$alpha, alpha) || inherits(envelope, "fs_envelope"))
        return(FALSE)
    n <- fit$n
    read <- identical(tr$n, n) && identical(tr$p, fit$p) && identical(outliers$n, n) &&
        identical(tr$d, unname(fit$minOutside)) && identical(tr$m, fit$m[-length(fit$m)]) &&
        identical(outliers$unit_names, rownames(fit$data)) &&
        identical(outliers$singular, fit$singular)
    if (!read)
        return(FALSE)
    chosen <- rule_envelope(envelope, n, alpha, nsim)
    identical(tr$method, chosen$envelope) &&
        (chosen$envelope == "exact" ||
         (identical(tr$nsim, chosen$nsim) &&
          identical(if (is.null(tr$engine)) "exact" else tr$engine, simulation_engine(fit))))
}

# The engine of the rule's simulated searches: the one that ran the fit.
simulation_engine <- function(fit) if (is.null(fit$engine)) "exact" else fit$engine

# The rule on a search that monitors minOutside, at level alpha, with nsim
# simulated searches where it simulates (NULL: rule_sims(alpha)).
outlier_rule <- function(search, alpha, envelope = "auto", nsim = NULL, cores = NULL,
                         cluster = NULL) {
    n <- search$n
    p <- search$p
    m0 <- search$m0
    m <- search$m[-length(search$m)]
    d <- unname(search$minOutside)
    # One step (m0 = n - 1) leaves no sample size n* >= m0 + 2 to confirm a
    # signal with: no outliers, read as no step at all, as for m0 = n.
    if (length(d) < 2L)
        d <- numeric()
    ref <- if (length(d)) reference_bands(n, p, m0, m, alpha, envelope, simulated_start(search),
                                          identical(search$start_size, "rule"), search$scaled,
                                          nsim, cores, cluster, simulation_engine(search))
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
            signal_sides <- sides[, 3:nl, drop = FALSE]
            conds <- signal_conditions(function(level) {
                j <- band_column(level)
                matrix(!is.na(signal_sides[, j]) & signal_sides[, j] > 0)
            }, m, n)
        } else {
            sides[read, ] <- sign(d[read] - ref$bands[read, , drop = FALSE])
            conds <- signal_matrix(d, ref$bands[, 3:nl, drop = FALSE], m, n, ref$k, ref$first)
        }
        hit <- which(conds$any[, 1L])
        if (length(hit)) {
            signal <- m[hit[1L]]
            fired <- vapply(conds[signal_rules$name], function(c) c[hit[1L], 1L], NA)
            condition <- signal_rules$name[fired][1L]
            validation <- validate_signal(d, m, ref, m0, alpha, signal - 1L)
            homogeneous <- max(m0, validation$n_star - 1L)
        }
    }
    units <- integer()
    if (homogeneous < n) {
        inside <- subset_at(search, homogeneous)
        units <- which(!inside)
    }
    # The final step from the clean subset (R/rule-final.R) adds the units
    # it declares.
    m_clean <- final_subset_size(signal, homogeneous, half_sample(n, search$p))
    final <- if (!is.na(m_clean)) final_step(search, m_clean, alpha)
    if (!is.null(final)) {
        final$added <- setdiff(final$units, units)
        units <- sort(union(units, final$units))
    }
    caveats <- verdict_caveats(search, units, if (length(d)) ref$first else n)
    trace <- if (length(d)) rule_trace(d, m, ref, sides, signal, condition, validation, alpha,
                                       final)
    if (!is.null(trace))
        trace$start_choice <- search$start_choice
    notes <- character()
    if (length(d))
        notes <- rule_notes(search, units, sides, ref, signal, homogeneous)
    doubts <- notes[names(notes) %in% c("exact_fit", "discrete")]
    if (length(doubts))
        warning(paste(doubts, collapse = " "), call. = FALSE)
    names <- rownames(search$data)
    # Units by their row numbers in the data given to fs_search(), and a flag
    # for every one of those rows (NA for the rows left out for missing
    # values); 'index' numbers them among the units searched.
    rows <- input_rows(n, search$na.action)
    outlying <- rep(NA, n + length(search$na.action))
    outlying[rows] <- seq_len(n) %in% units
    structure(list(units = rows[units], names = names[units], signal = signal,
                   homogeneous = homogeneous, alpha = alpha, n = n, unit_names = names,
                   singular = search$singular, steps = length(search$m), trace = trace,
                   notes = notes, index = units, outlying = outlying, rows = rows,
                   na.action = search$na.action, unjudged = caveats$unjudged,
                   split_ties = caveats$split_ties),
              class = "fs_outliers")
}

# What the rule did: the bands it read (method, first step, factor k), the
# condition of the signal and the levels exceeded there, where validation
# stopped and why, and the steps beyond each band; with the curve and the
# bands for plot(). 'sides' holds sign(d - band) at the levels of ref (NA
# before the first step read); where the rule kept bands they are counted
# again here as the signal read them, the signal bands times k
# (read_bands()), so that the table and the levels listed agree with the
# condition.
rule_trace <- function(d, m, ref, sides, signal, condition, validation, alpha, final = NULL) {
    tr <- list(method = ref$method, detail = ref$detail, nsim = ref$nsim, engine = ref$engine,
               k = ref$k,
               first = ref$first, levels = ref$levels, condition = condition,
               condition_text = if (!is.null(condition)) condition_text(condition),
               exceeded = NULL, validation = validation, final = final, exceedances = NULL,
               m = m, d = d, bands = ref$bands, ratio = ref$ratio, ratio_m = ref$m, n = ref$n,
               p = ref$p)
    nl <- length(trace_levels)
    if (!is.null(ref$bands)) {
        read <- m >= ref$first
        sides[read, seq_len(nl)] <- sign(d[read] - read_bands(tr, m[read], trace_levels))
    }
    beyond <- vapply(seq_len(nl), function(j) {
        if (trace_levels[j] < 0.5) sides[, j] < 0 else sides[, j] > 0
    }, logical(length(d)))
    beyond <- matrix(beyond, length(d))
    beyond[is.na(beyond)] <- FALSE
    tr$exceedances <- data.frame(
        level = format_level(trace_levels),
        side = ifelse(trace_levels < 0.5, "below", "above"),
        band = band_kinds(tr, trace_levels),
        steps = colSums(beyond),
        first = apply(beyond, 2L, function(b) if (any(b)) m[which(b)[1L]] else NA),
        last = apply(beyond, 2L, function(b) if (any(b)) m[max(which(b))] else NA),
        row.names = NULL)
    if (!is.na(signal)) {
        i <- match(signal, m)
        up <- trace_levels > 0.5 & sides[i, seq_len(nl)] > 0
        tr$exceeded <- format_level(trace_levels[which(up)])
        # d(n - 1) is read against the 1 - alpha band, a signal band too
        if (identical(condition, "last1"))
            tr$exceeded <- c(tr$exceeded, paste0(band_labels(1 - alpha, named_factor(ref),
                                                             signal = TRUE), " (1 - alpha)"))
    }
    tr
}
