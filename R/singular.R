# Rank deficiency of data and singular fits of the subsets of a search.

# Columns are collinear when the centred data, each column scaled to unit
# length, has a smallest singular value at most this times its largest (the
# value of the rank tolerance of qr() in lm()). The covariance of such data
# has a condition number of 1e14 or more: the distances would measure
# rounding errors along the dependence rather than the data.
rank_tolerance <- 1e-7

# A column is constant in a subset when its standard deviation there is at
# most this times the absolute subset mean (about 5.7e-14): the mean of
# m < 2^31 equal values is rounded by at most log2(m) + 1 units in the last
# place, 2^-47 relative, and the deviations from it, all equal, have that
# standard deviation; such a column holds only the rounding of its mean. A
# column that spreads over a few hundred units in the last place or more
# carries data (and is searched shifted, to_safe_scale()).
constant_tolerance <- 2^-44

# The names of the columns involved in the rank deficiency of x (a finite
# double matrix with named columns), or none; a constant column is
# deficient by itself. Each
# column is divided by its largest absolute value before centring, so that
# neither its square nor its norm overflows or underflows.
collinear_columns <- function(x, tol = rank_tolerance) {
    z <- x / rep(apply(abs(x), 2L, max), each = nrow(x))
    z <- z - rep(colMeans(z), each = nrow(z))
    norms <- sqrt(colSums(z^2))
    if (any(norms == 0))
        return(colnames(x)[norms == 0])
    z <- z / rep(norms, each = nrow(z))
    s <- svd(z, nu = 0L)
    small <- s$d <= tol * s$d[1L]
    if (!any(small))
        return(character())
    # The columns that carry weight in the directions of the small singular
    # values: those the dependence links.
    v <- s$v[, small, drop = FALSE]
    colnames(x)[apply(abs(v), 1L, max) > tol^0.5]
}

# The statistics that singular_steps() needs from run_search().
singular_monitor <- c("means", "covariances", "determinants")

# The steps of a search whose fit is singular, from the raw statistics of
# run_search() (with means, covariances and determinants) and the data:
# a step is singular when its distances are not finite (R has an exact zero
# on its diagonal), when a column is constant in the subset (to
# constant_tolerance) or when the subset's correlation matrix has a
# reciprocal condition number at most rank_tolerance^2 (the subset's
# centred, column-scaled data is rank deficient to rank_tolerance). Returns
# NULL when no step is singular, else a data frame with the subset size m of
# each singular step and the columns constant in its subset ("" for none,
# where the columns are collinear in the subset).
singular_steps <- function(fit, vars) {
    singular_table(fit, classify_steps(fit), vars)
}

# The data frame of singular_steps() from classify_steps().
singular_table <- function(fit, steps, vars) {
    if (!any(steps$singular))
        return(NULL)
    names <- apply(steps$constant[steps$singular, , drop = FALSE], 1L,
                   function(k) paste(vars[k], collapse = ", "))
    data.frame(m = fit$m[steps$singular], constant = names, stringsAsFactors = FALSE)
}

# Each step of a search (raw statistics of run_search()) as singular or
# not, with the columns constant in its subset (a T x p logical matrix) and
# the steps whose only non-finite distances are overflows (overflow): a unit
# so far beyond the others, 2^512 or more times their spread, that its
# distance passes the double range, giving Inf or, in the triangular solve,
# Inf - Inf = NaN, while the subset's fit, its covariance well conditioned,
# and the distances inside it are finite.
classify_steps <- function(fit) {
    p <- fit$p
    steps <- length(fit$m)
    inner <- seq_len(steps - 1L)
    # Not finite: a distance that is not, inside or outside the subset, or
    # minOutside at its start value, the largest double, which it keeps when
    # every outside distance is NaN or Inf.
    finite <- rep(TRUE, steps)
    if (!is.null(fit$distances))
        finite <- finite & colSums(!is.finite(fit$distances)) == 0L
    inside_finite <- rep(TRUE, steps)
    for (stat in c("maxInside", "mthDistance"))
        if (!is.null(fit[[stat]]))
            inside_finite <- inside_finite & is.finite(fit[[stat]])
    finite <- finite & inside_finite
    if (!is.null(fit$minOutside))
        finite[inner] <- finite[inner] & fit$minOutside < .Machine$double.xmax
    if (!is.null(fit$nextDistance))
        finite[inner] <- finite[inner] & is.finite(fit$nextDistance)

    # Column j's variance is element (j, j) of S, packed at j (j + 1) / 2 + j
    # (0-based).
    j <- seq_len(p) - 1L
    variances <- fit$covariances[, j * (j + 1L) / 2L + j + 1L, drop = FALSE]
    # A variance of exactly 0 with finite distances is an underflow of
    # tiny data, not a constant column (whose exact zero breaks the solve).
    constant <- matrix(sqrt(variances) <= constant_tolerance * abs(fit$means) &
                           (variances > 0 | !finite), steps, p)

    # det(Corr) = det S / prod(diag S) and the eigenvalues of Corr lie in
    # (0, p]: its reciprocal condition number is at least det(Corr) / p^p,
    # so only steps where that bound is small need the eigenvalues.
    collinear <- logical(steps)
    cov_finite <- rowSums(!is.finite(fit$covariances)) == 0L & rowSums(variances > 0) == p
    corr_det <- fit$determinants / apply(variances, 1L, prod)
    check <- which(!(corr_det > rank_tolerance^2 * p^p) & !rowSums(constant) & cov_finite &
                   p > 1L)
    packed <- packed_index(p)
    for (t in check) {
        corr <- stats::cov2cor(matrix(fit$covariances[t, packed], p, p))
        values <- eigen(corr, symmetric = TRUE, only.values = TRUE)$values
        collinear[t] <- !(values[p] > rank_tolerance^2 * values[1L])
    }

    overflow <- !finite & inside_finite & cov_finite & !rowSums(constant) & !collinear
    list(singular = (!finite & !overflow) | rowSums(constant) > 0L | collinear,
         constant = constant, overflow = overflow)
}

# The raw statistics of run_search() with the distances that overflowed at
# the steps 'overflow' (logical, from classify_steps()) made Inf: NaN
# distances, the (m + 1)-th distances that are NaN, and minOutside where
# the native minimum kept its start value.
outside_overflow <- function(fit, overflow) {
    t <- which(overflow)
    if (!length(t))
        return(fit)
    inner <- t[t < length(fit$m)]
    if (!is.null(fit$distances))
        fit$distances[, t][is.nan(fit$distances[, t])] <- Inf
    if (!is.null(fit$nextDistance))
        fit$nextDistance[inner][is.nan(fit$nextDistance[inner])] <- Inf
    if (!is.null(fit$minOutside))
        fit$minOutside[inner][fit$minOutside[inner] == .Machine$double.xmax] <- Inf
    fit
}

# Whether some column repeats a value at least m0 times, so that a subset
# of m0 or more units can be constant in it: its fit is then singular, up to
# rounding, without a non-finite distance to show it.
ties_allow_constant_subsets <- function(x, m0) {
    any(apply(x, 2L, function(col) max(tabulate(match(col, unique(col))))) >= m0)
}

# The raw statistics of run_search() with NA for every distance of the
# steps at subset sizes m: a singular fit gives none.
drop_singular_distances <- function(fit, m) {
    t <- match(m, fit$m)
    inner <- t[t < length(fit$m)]
    if (!is.null(fit$distances))
        fit$distances[, t] <- NA_real_
    for (stat in c("maxInside", "mthDistance"))
        if (!is.null(fit[[stat]]))
            fit[[stat]][t] <- NA_real_
    for (stat in c("minOutside", "nextDistance"))
        if (!is.null(fit[[stat]]))
            fit[[stat]][inner] <- NA_real_
    fit
}

# Compact ranges of whole numbers: "4-8, 10, 12-23"; the first ten runs and
# the last when there are more than twelve.
format_steps <- function(m) {
    breaks <- c(0L, which(diff(m) != 1L), length(m))
    runs <- vapply(seq_len(length(breaks) - 1L), function(k) {
        a <- m[breaks[k] + 1L]
        b <- m[breaks[k + 1L]]
        if (a == b) as.character(a) else paste0(a, "-", b)
    }, "")
    if (length(runs) > 12L)
        runs <- c(runs[1:10], "...", runs[length(runs)])
    paste(runs, collapse = ", ")
}

# One sentence on the singular steps of a search, for print methods and
# warnings.
describe_singular <- function(singular, steps) {
    constant <- unique(unlist(strsplit(singular$constant[nzchar(singular$constant)], ", ")))
    paste0("the subset's fit is singular at ", nrow(singular), " of ", steps, " steps (m = ",
           format_steps(singular$m), "): ",
           if (length(constant))
               paste0("constant in the subset: ", paste(constant, collapse = ", "),
                      if (!all(nzchar(singular$constant))) "; at some steps ")
           else "",
           if (!all(nzchar(singular$constant))) "columns collinear in the subset" else "",
           "; no distances there, and no outlier signal from them")
}

# The note under a forward plot of distances with singular steps, which the
# plot leaves blank.
label_singular <- function(x) {
    if (!is.null(x$singular))
        graphics::mtext(paste0("no distances at m = ", format_steps(x$singular$m),
                               ": the subset's fit is singular"), side = 1, line = 4, cex = 0.8)
}

# The units that entered the subset at a step leaving a run of singular
# fits (logical 'singular', one per step of the raw search 'fit' of the
# data x from 'start'): the fit they were chosen by has no distances, so
# no minimum distance outside ever judged them, and the rule reads its
# first distance from a subset that holds them already. A data frame of
# the units, the subset size m at which each entered and the size 'left'
# at which it next left the subset (NA: never), or NULL when there are
# none, or when the membership it needs was neither monitored nor fits in
# on_demand_cell_limit cells to search again for.
unjudged_entries <- function(fit, singular, x, start) {
    t <- which(!singular[-1L] & singular[-length(singular)]) + 1L
    if (!length(t))
        return(NULL)
    inside <- fit$membership
    if (is.null(inside)) {
        if (as.double(fit$n) * length(fit$m) > on_demand_cell_limit)
            return(NULL)
        inside <- run_search(x, start, monitor = "membership", scaled = fit$scaled)$membership
    }
    inside <- inside == 1L
    steps <- ncol(inside)
    rows <- lapply(t, function(k) {
        units <- which(inside[, k] & !inside[, k - 1L])
        left <- vapply(units, function(u) {
            out <- which(!inside[u, k:steps])
            if (length(out)) fit$m[k + out[1L] - 1L] else NA_integer_
        }, 1L)
        data.frame(unit = units, m = rep(fit$m[k], length(units)), left = left)
    })
    do.call(rbind, rows)
}

# For each row of x, the first row identical to it (itself where it has no
# copy before it); NULL when no two rows are identical. Rows compare by
# their exact values (-0 as 0).
tie_groups <- function(x) {
    # Rows sorted by their values (x + 0 turns -0 into 0) put identical rows
    # next to each other, the first of each run being the first of its
    # group (order() is stable): n log n, where keys of one string a row
    # take seconds at n = 10^6.
    x <- x + 0
    n <- nrow(x)
    sorted <- do.call(order, unname(lapply(seq_len(ncol(x)), function(j) x[, j])))
    y <- x[sorted, , drop = FALSE]
    same <- if (n > 1L) rowSums(y[-1L, , drop = FALSE] != y[-n, , drop = FALSE]) == 0 else logical()
    if (!any(same))
        return(NULL)
    starts <- c(TRUE, !same)
    first <- integer(n)
    first[sorted] <- sorted[starts][cumsum(starts)]
    first
}

# What the rule's verdict on a search rests on beyond the distances it read,
# for the units declared outlying 'units', the rule reading from the subset
# size 'first' on:
#   unjudged    the units declared homogeneous that are in the subset since
#               they entered it just after a singular fit (unjudged_entries()),
#               with that step, NULL for none;
#   split_ties  the groups of identical rows that the verdict splits, some
#               declared outlying and some not (a list of unit vectors).
verdict_caveats <- function(search, units, first) {
    unjudged <- search$unjudged
    if (!is.null(unjudged)) {
        # In the homogeneous subset since an entry chosen by a singular fit
        # at a step the rule reads (m - 1 >= first).
        h <- search$n - length(units)
        unjudged <- unjudged[!unjudged$unit %in% units & unjudged$m > first & unjudged$m <= h &
                                 (is.na(unjudged$left) | unjudged$left > h), c("unit", "m")]
        unjudged <- if (nrow(unjudged)) unjudged[order(unjudged$unit), ]
    }
    split_ties <- NULL
    if (!is.null(search$ties) && length(units)) {
        groups <- split(seq_along(search$ties), search$ties)
        out <- seq_along(search$ties) %in% units
        mixed <- vapply(groups, function(g) length(g) > 1L && length(unique(out[g])) == 2L, NA)
        if (any(mixed))
            split_ties <- unname(groups[mixed])
    }
    list(unjudged = unjudged, split_ties = split_ties)
}

# Units by the step they entered at, "at m = 49: 1, 2, 4; at m = 95: 80",
# at most 'most' named per step.
entries_by_step <- function(units, m, most = 10L) {
    groups <- split(units, m)
    paste0("at m = ", names(groups), ": ", vapply(groups, function(u) paste0(
        paste(utils::head(u, most), collapse = ", "),
        if (length(u) > most) paste0(" and ", length(u) - most, " more")), ""),
        collapse = "; ")
}

# The lines that print.fs_outliers() adds for verdict_caveats(), with the
# units declared outlying and the units' names.
describe_caveats <- function(unjudged, split_ties, units, names) {
    lines <- character()
    if (!is.null(unjudged))
        lines <- c(lines, paste0(
            "Not judged: ", plural(nrow(unjudged), "unit"), " declared homogeneous entered the ",
            "subset just after a singular fit, which has no distances (",
            entries_by_step(names[unjudged$unit], unjudged$m), ")."))
    for (g in split_ties) {
        out <- g[g %in% units]
        lines <- c(lines, paste0("Tie split: units ", paste(names[g], collapse = ", "),
                                 " have identical rows; only ", paste(names[out], collapse = ", "),
                                 if (length(out) == 1L) " is" else " are", " declared outlying."))
    }
    lines
}
