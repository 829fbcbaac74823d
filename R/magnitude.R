# Data of extreme magnitude. Native code forms sums of n values, and sums of
# squares and cross products of centred values; the boxplot forms cross
# products of coordinate differences. Far from 1 these overflow or underflow
# although the data are finite. Multiplying a column by a power of two is
# exact in floating point, and so is every operation on the scaled values
# while nothing overflows or underflows: the exported functions therefore
# bring such data to a safe scale, column by column, compute there and
# report on the user's scale.
#
# The safe range. A column is on a safe scale when its largest magnitude
# M = max |x| is 0 or lies in [2^-400, 2^400] (about 4e-121 to 2.6e120):
#   - centred values are at most 2M, so sums of squares and cross products of
#     n < 2^31 of them stay below 2^(2 + 31 + 800) = 2^833, far from overflow
#     (2^1024), and the entries of the QR factorisation (at most
#     2M sqrt(n) < 2^417) below 2^486, above which BLAS's dnrm2 accumulates
#     differently;
#   - a non-constant column spreads over at least M 2^-53, so the squares of
#     its centred values, down to 2^-53 of its spread, are at least
#     2^(-800 - 212) = 2^-1012, above the smallest normal number 2^-1022.
# Data with every column on a safe scale are passed exactly as given. When a
# column is not, every column is multiplied by 2^e, e = -floor(log2 M) (0 for
# a zero column), so that its largest magnitude lies in [1, 2).

magnitude_limit <- 400

# The exponents e, one per column, that bring x to a safe scale; NULL when x
# is on one already.
magnitude_exponents <- function(x) {
    M <- apply(abs(x), 2L, max)
    if (all(M == 0 | (M >= 2^-magnitude_limit & M <= 2^magnitude_limit)))
        return(NULL)
    e <- ifelse(M > 0, -floor(log2(M)), 0)
    # log2 may round across a power of two: settle the exponent exactly.
    f <- times_pow2(M, e)
    e <- e - (f >= 2) + (f > 0 & f < 1)
    e
}

# v * 2^e (e whole numbers, recycled) rounded once, as for the exact product:
# the factor is split in two, exact while the result is a normal number;
# results below the normal range are formed 2^128 higher and then scaled
# down in one rounding.
times_pow2 <- function(v, e) {
    e <- rep_len(e, length(v))
    half <- trunc(e / 2)
    out <- v * 2^half * 2^(e - half)
    low <- which(v != 0 & !is.na(out) & abs(out) <= 2^-1022)
    if (length(low)) {
        up <- e[low] + 128
        out[low] <- v[low] * 2^trunc(up / 2) * 2^(up - trunc(up / 2)) * 2^-128
    }
    out
}

# v * 2^a for a real power a: 2^(a - floor(a)), one rounding, then an exact
# power of two.
times_real_pow2 <- function(v, a) {
    times_pow2(v * 2^(a - floor(a)), floor(a))
}

# x on a safe scale: list(x, exponents), exponents NULL when x is unchanged.
to_safe_scale <- function(x) {
    e <- magnitude_exponents(x)
    if (!is.null(e))
        x[] <- times_pow2(x, rep(e, each = nrow(x)))
    list(x = x, exponents = e)
}

# The result of run_search() on data scaled by 2^e column by column, on the
# user's scale: means by 2^-e_j, covariance (i, j) by 2^-(e_i + e_j),
# determinants by 2^-2 sum(e). Unscaled distances are scale-free; scaled
# ones are distances times det(S)^(1/2p), so they scale by 2^(-sum(e) / p).
search_to_user_scale <- function(fit, e) {
    if (is.null(e))
        return(fit)
    p <- length(e)
    if (!is.null(fit$means))
        fit$means[] <- times_pow2(fit$means, rep(-e, each = nrow(fit$means)))
    fit$center <- times_pow2(fit$center, -e)
    if (!is.null(fit$covariances)) {
        # Packed column k(k-1)/2 + j holds element (j, k), j <= k.
        k <- rep(seq_len(p), seq_len(p))
        j <- sequence(seq_len(p))
        fit$covariances[] <- times_pow2(fit$covariances,
                                        rep(-(e[j] + e[k]), each = nrow(fit$covariances)))
    }
    if (!is.null(fit$determinants))
        fit$determinants <- times_pow2(fit$determinants, -2 * sum(e))
    if (fit$scaled) {
        for (name in c("distances", "maxInside", "mthDistance", "minOutside", "nextDistance",
                       "dist"))
            if (!is.null(fit[[name]]))
                fit[[name]][] <- scaled_distance_to_user_scale(fit[[name]], e)
    }
    fit
}

# Scaled distances (under S / det(S)^(1/p)) from data scaled by 2^e to the
# user's scale.
scaled_distance_to_user_scale <- function(d, e) {
    if (is.null(e)) d else times_real_pow2(d, -sum(e) / length(e))
}

# A bivariate boxplot of variables 'vars' of data scaled by 2^e, with its
# contours and centre on the user's scale.
boxplot_to_user_scale <- function(box, e) {
    if (is.null(e))
        return(box)
    back <- -e[box$vars]
    for (curve in c("inner", "outer"))
        box[[curve]][] <- times_pow2(box[[curve]], rep(back, each = nrow(box[[curve]])))
    box$center[] <- times_pow2(box$center, back)
    box
}
