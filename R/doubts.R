# Doubts about the outlier rule's answer: data on which the normal envelopes
# it reads do not hold (an exact fit, few distinct values), and answers that
# point to something else than a few outliers (many units declared, d(m)
# far above its bands throughout, a signal that validation left
# unconfirmed). Each doubt is one plain sentence, a note of the result that
# print shows next to the declared units; the first two are also warnings.

# More than this share of the units declared: the data may hold groups.
groups_share <- 0.25

# d(m) above the 99.999% band at more than this share of the steps read
# before the homogeneous size: the tails look heavier than normal (said
# where the units declared do not already point to groups). Under normal
# data each step lies beyond it with probability 1e-5 at most (about none
# of 100 steps).
heavy_tail_share <- 0.5

# A column taking at most few_values distinct values, each repeated
# tie_multiplicity times on average, makes the data discrete, as do rows
# repeated tie_multiplicity times on average (n at least that many times
# the distinct rows): the distances tie and the subsets are chosen among
# the ties by their order.
few_values <- 5L
tie_multiplicity <- 3

# A subset of h or more units whose correlation matrix has a smallest to
# largest eigenvalue ratio at most this (a smallest to largest singular
# value ratio of its centred, scaled data of at most 1e-5) lies on a
# hyperplane to within rounding of the data: an exact fit, or nearly.
exact_fit_tolerance <- 1e-10

# The notes on the rule's answer for a search: a named character vector,
# empty when there is no doubt. 'units' are the declared units, 'sides' the
# sides of d(m) of each step to the bands of ref$levels (NA for steps not
# read), 'signal' the subset size of the signal (NA: none), 'homogeneous'
# the size of the homogeneous part.
rule_notes <- function(search, units, sides, ref, signal, homogeneous) {
    n <- search$n
    h <- half_sample(n, search$p)
    keys <- row_keys(search$data)
    notes <- c(character(), exact_fit = exact_fit_note(search, h, keys),
               discrete = discrete_note(search$data, h, keys))
    if (length(units) > groups_share * n)
        notes["groups"] <- paste0(
            length(units), " of ", n, " units are declared, more than a quarter: the data may ",
            "hold groups rather than outliers; fs_random_starts() shows whether searches from ",
            "many starts find them, fs_clusters() finds groups.")
    # The steps read inside the homogeneous part: outliers entering after it
    # raise d(m) there whatever the tails.
    inside <- search$m[seq_len(nrow(sides))] < homogeneous
    safe <- to_safe_scale(search$data)$x
    j <- match(0.99999, ref$levels)
    read <- sum(!is.na(sides[inside, j]))
    above <- sum(sides[inside, j] > 0, na.rm = TRUE)
    # Many units declared read as groups first, and units declared on one
    # side of the fit are a group that raised d(m) as it entered.
    if (is.na(notes["groups"]) && read > 0L && above > heavy_tail_share * read &&
        !one_sided(safe, units))
        notes["heavy_tails"] <- paste0(
            "d(m) lies above the 99.999% band at ", above, " of the ", read, " steps read",
            if (homogeneous < n) paste0(" before m = ", homogeneous), ": ",
            "the tails look heavier than normal, so the units declared may be the tail of a ",
            "single population rather than outliers.")
    # Two groups of about equal size give a search nothing to declare.
    two <- two_groups_note(safe, units)
    if (!is.null(two))
        notes["two_groups"] <- two
    if (!is.na(signal) && !length(units))
        notes["unconfirmed"] <- paste0(
            "Signal at m = ", signal, " but no unit declared: validation did not confirm it, ",
            "as for no sample size n* from ", max(signal - 1L, search$m0 + 2L), " to ", n,
            " did the last values of d(m) before n* leave the envelope for n*.")
    notes
}

# Whether the declared units lie on one side of the others' mean, as a
# group does, rather than around it, as the tail of one elliptical
# population does. With z_i the units' deviations from that mean, the
# statistic Q = s' (Z'Z)^-1 s, s the sum of the z_i, is the squared length
# of the projection of the vector of ones on the columns of Z: under signs
# of the z_i flipped at random (a symmetric tail) it is about chi-squared
# on p degrees of freedom, while k units near one point give nearly k. It
# is affine invariant, and needs more units than variables. 'x' on the
# safe scale.
one_sided <- function(x, units, level = 0.999) {
    k <- length(units)
    p <- ncol(x)
    if (k <= 2L * p)
        return(FALSE)
    z <- sweep(x[units, , drop = FALSE], 2L, colMeans(x[-units, , drop = FALSE]))
    q <- sum(qr.fitted(qr(z), rep(1, k)))
    q > stats::qchisq(level, p)
}

# Whether h or more units lie on a hyperplane, and why: a row repeated h or
# more times, a column taking one value on h or more units, or a subset of
# h or more units of the search whose fit is singular or nearly so.
exact_fit_note <- function(search, h, keys = row_keys(search$data)) {
    x <- search$data
    n <- nrow(x)
    why <- character()
    repeats <- max(tabulate(match(keys, keys)))
    if (repeats >= h)
        why <- c(why, paste(repeats, "units are one repeated row"))
    tied <- apply(x, 2L, function(col) max(tabulate(match(col, col))))
    if (any(tied >= h) && repeats < h) {
        j <- which.max(tied)
        why <- c(why, paste0(tied[j], " units take one value of ", colnames(x)[j]))
    }
    flat <- flat_steps(search, h)
    if (length(flat))
        why <- c(why, paste0("the subset's covariance is singular or nearly so at m = ",
                             format_steps(flat)))
    if (!length(why))
        return(NULL)
    paste0("h = ", h, " or more of the ", n, " units lie on a hyperplane (an exact fit: ",
           paste(why, collapse = "; "), "): the distances measure departures from it, ",
           "and the units declared need not be outliers.")
}

# The subset sizes m >= h at which the search's fit is singular (no
# distances) or its correlation matrix has an eigenvalue ratio at most
# exact_fit_tolerance.
flat_steps <- function(search, h) {
    m <- search$m
    flat <- if (!is.null(search$singular)) search$singular$m[search$singular$m >= h]
    S <- search$covariances
    p <- search$p
    if (!is.null(S) && p > 1L) {
        steps <- which(m >= h & !(m %in% flat))
        steps <- steps[maybe_flat(S, search$determinants, steps, p)]
        for (t in steps) {
            # On the user's scale a covariance may overflow or underflow
            # (see to_safe_scale()): such a step is not judged.
            corr <- suppressWarnings(stats::cov2cor(S[, , t]))
            if (!all(is.finite(corr)))
                next
            values <- eigen(corr, symmetric = TRUE, only.values = TRUE)$values
            if (!(values[p] > exact_fit_tolerance * values[1L]))
                flat <- c(flat, m[t])
        }
    }
    sort(unique(flat))
}

# Which of the steps 'steps' of the p x p x T covariances S may have a
# correlation eigenvalue ratio at most exact_fit_tolerance, from their
# determinants (NULL: all may). The correlation's eigenvalues add up to p,
# so such a step has det(corr) = det(S) / prod(diag(S)) at most
# exact_fit_tolerance p^p; a factor of 100 covers the determinant's
# rounding. One eigen decomposition per step otherwise takes most of the
# rule's time at large n.
maybe_flat <- function(S, determinants, steps, p) {
    if (is.null(determinants) || !length(steps))
        return(rep(TRUE, length(steps)))
    at <- rep((steps - 1) * p * p, each = p) + seq.int(1, p * p, by = p + 1L)
    log_diag <- colSums(matrix(log(S[at]), p))
    log_ratio <- log(determinants[steps]) - log_diag
    !is.finite(log_ratio) | log_ratio <= log(100 * exact_fit_tolerance) + p * log(p)
}

# One key per row of x, equal for rows of equal values: the first row
# identical to it (tie_groups(), one sort, where a string per row takes
# seconds at n = 10^6).
row_keys <- function(x) {
    first <- tie_groups(x)
    if (is.null(first)) seq_len(nrow(x)) else first
}

# Whether the data take few distinct values: columns with at most
# few_values of them, or at most n / tie_multiplicity distinct rows.
discrete_note <- function(x, h, keys = row_keys(x)) {
    values <- apply(x, 2L, function(col) length(unique(col)))
    rows <- sum(!duplicated(keys))
    why <- character()
    # Few distinct rows because one row repeats h times or more is the
    # exact fit, said apart.
    if (rows * tie_multiplicity <= nrow(x) && max(tabulate(match(keys, keys))) < h)
        why <- paste(rows, "distinct rows among", nrow(x), "units")
    # A column of few values is discrete where its values repeat: at least
    # tie_multiplicity units per value on average.
    few <- values <= few_values & values * tie_multiplicity <= nrow(x)
    if (any(few))
        why <- c(why, paste0(paste(colnames(x)[few], collapse = ", "),
                             if (sum(few) == 1L) " takes " else " take ",
                             if (length(unique(values[few])) == 1L) values[few][1L]
                             else paste("at most", max(values[few])),
                             " distinct values"))
    if (!length(why))
        return(NULL)
    paste0("The data take few distinct values (", paste(why, collapse = "; "),
           "): distances tie, the subsets are chosen among ties, and the normal envelopes ",
           "do not hold, so the units declared need not be outliers.")
}
