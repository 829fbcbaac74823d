# The final step of the outlier rule: once a signal has fired, every unit
# is tested against a fit of the clean part of the search, as Cerioli (2010)
# tests every unit against the reweighted MCD.
#
# The clean subset is the subset before the signal or the homogeneous part,
# the smaller, but not below the half sample h unless the homogeneous part
# is: S(m) with m = min(homogeneous, max(signal, h)), whose m units lie
# nearer than the next one, judged outlying, to their own fit. A signal
# before h in clean data (a false alarm of the early steps) would otherwise
# leave a fit of a few units, whose cut-offs declare most of the sample. Its fit,
# trimmed of the n - m most remote units, is shrunk as the closed-form
# envelopes allow for (consistency_factor()); the units whose distance from
# it, so corrected, lies below the 97.5% point of the scaled F of a unit
# outside m normal units are kept, and from the mean and covariance of the
# w kept units every unit is tested at the Sidak level 1 - (1 - alpha)^(1/n)
# (the n tests together of size alpha in clean data): a kept unit, part of
# the estimate, against (w - 1)^2 / w Beta(p / 2, (w - p - 1) / 2), a unit
# left out, independent of it, against (w^2 - 1) p / (w (w - p)) F(p, w - p).
# The units the test declares join those outside the homogeneous part.
#
# Outside S(m) lie the outliers and a tail of good units, so the subset's
# fit trims the good part less than the factor for trimming m of n assumes:
# tested against that corrected fit directly, outliers would be masked; the
# reweighting keeps nearly every good unit, whose fit the Beta and F laws
# describe. Before a signal no step is taken: the rule's size is that of
# its signal and validation (bench/RULE.md). Nor does the step declare a
# majority: where it would leave fewer than h units, it is dropped.

# The share of the clean subset's corrected law below which a unit is kept.
final_keep_level <- 0.975

# The Sidak level of each of n tests whose family has size alpha,
# 1 - (1 - alpha)^(1/n), without cancellation for large n.
sidak_level <- function(alpha, n) -expm1(log1p(-alpha) / n)

# The cut-offs of the squared distances from the mean and covariance of w
# normal units at the tail probability 'level': of a unit among the w, from
# the scaled Beta (Wilks 1963), and of a unit outside them, from Hotelling's
# T2, the scaled F.
final_cutoffs <- function(w, p, level) {
    w <- as.double(w)
    c(inside = (w - 1)^2 / w * stats::qbeta(level, p / 2, (w - p - 1) / 2, lower.tail = FALSE),
      outside = (w^2 - 1) * p / (w * (w - p)) * stats::qf(level, p, w - p, lower.tail = FALSE))
}

# The size of the clean subset after a signal at 'signal' (NA: none) with
# 'homogeneous' units homogeneous, h the half sample; NA where no final
# step is taken.
final_subset_size <- function(signal, homogeneous, h) {
    if (is.na(signal)) NA_integer_ else as.integer(min(homogeneous, max(signal, h)))
}

# The final step on 'search' from its subset of m units at level alpha: the
# units it declares ('units', indices among the units searched), with the
# subset size m, the number w of units kept, the Sidak level and the
# cut-offs of the distances (not squared); NULL where the fit of the subset
# or of the kept units is singular, too few units are kept (w <= p + 1), or
# it would declare more than n - h units.
final_step <- function(search, m, alpha) {
    n <- search$n
    p <- search$p
    x <- to_safe_scale(search$data)$x
    inside <- subset_at(search, m)
    squared <- function(rows) {
        d <- fit_distances(x, colMeans(x[rows, , drop = FALSE]),
                           stats::cov(x[rows, , drop = FALSE]), scaled = FALSE)
        if (anyNA(d)) NULL else unname(d)^2
    }
    raw <- squared(inside)
    if (is.null(raw))
        return(NULL)
    keep <- raw * consistency_factor(m, n, p) < distance_cutoff(m, p, final_keep_level)^2
    w <- sum(keep)
    if (w <= p + 1L)
        return(NULL)
    d2 <- squared(keep)
    if (is.null(d2))
        return(NULL)
    level <- sidak_level(alpha, n)
    cut <- final_cutoffs(w, p, level)
    units <- which(d2 > ifelse(keep, cut[["inside"]], cut[["outside"]]))
    if (length(units) > n - half_sample(n, p))
        return(NULL)
    list(m = m, kept = w, level = level, cutoffs = sqrt(cut), units = units)
}
