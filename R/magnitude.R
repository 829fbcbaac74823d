# Data of extreme magnitude. Native code forms sums of n values, and sums of
# squares and cross products of centred values; the boxplot forms cross
# products of coordinate differences. Far from 1 these overflow or underflow
# although the data are finite; and a column whose spread is tiny against
# its level loses its digits when the subset mean is subtracted. The
# exported functions therefore bring such data to a safe scale, column by
# column, compute there and report on the user's scale.
#
# Offset. A column is shifted by c, its lower median (a value of the data),
# when the lower median of its nonzero deviations |x - c| is at most
# shift_tolerance |c|: the bulk of the column then lies within a factor 2 of
# c, where x - c is exact (Sterbenz), so the shifted bulk is the data
# translated exactly, and the rounding of the subset means no longer swamps
# the spread. Distances, covariances and determinants do not depend on a
# translation; means are shifted back. Ordinary data, whose spread is far
# above 2^-26 of their level, are never shifted.
#
# Scale. After the shift, let M be a column's largest magnitude and R the
# lower median of its nonzero magnitudes (M where there are none). The column is
# on a safe scale when M is 0 or M <= 2^400 and R >= 2^-400 (about 2.6e120
# and 4e-121):
#   - centred values are at most 2M, so sums of squares and cross products of
#     n < 2^31 of them stay below 2^(2 + 31 + 800) = 2^833, far from overflow
#     (2^1024), and the entries of the QR factorisation (at most
#     2M sqrt(n) < 2^417) below 2^486, above which BLAS's dnrm2 accumulates
#     differently;
#   - the bulk of the column spreads over at least about R 2^-26, so the
#     squares of its centred values, down to 2^-53 of that, are at least
#     2^(-800 - 158) = 2^-958, above the smallest normal number 2^-1022.
# Data with every column on a safe scale and unshifted are passed exactly
# as given. Otherwise every column is multiplied by 2^e, a whole power that
# keeps the bulk, not the largest value, in range: e brings R into [1, 2)
# unless that puts M at 2^400 or more, in which case e puts M just below
# 2^400, but never R below 2^-200. A single value far from the rest (1e308
# among values near 1) so keeps the others' squares normal; its own square,
# 2^800 beyond theirs, may overflow, and its distance is then Inf.

magnitude_limit <- 400
bulk_floor <- 200
shift_tolerance <- 2^-26

# The exponent k with 2^k <= v < 2^(k + 1), for positive finite v, exact:
# log2 may round across a power of two.
floor_log2 <- function(v) {
    k <- floor(log2(v))
    f <- times_pow2(v, -k)
    k - (f < 1) + (f >= 2)
}

# Per column of x (a double matrix): the shift c (0 where the column is not
# shifted, or where shift = FALSE), the largest |x - c| and the lower median
# of the nonzero |x - c| (NA where there are none), lower medians being
# values of the data (the mean of two middle values could overflow or need a
# rounding). A 3 x p matrix from native code: these are needed on every
# call of the exported functions.
column_magnitudes <- function(x, shift = TRUE) {
    .Call("fs_column_magnitudes", x, shift, shift_tolerance, PACKAGE = "forwardsearch")
}

# The per-column shifts of x (0 where a column is not shifted); NULL when
# no column is.
magnitude_shift <- function(x) {
    centre <- column_magnitudes(x)[1L, ]
    if (all(centre == 0)) NULL else centre
}

# The exponents e, one per column, that bring the columns of largest
# magnitudes M and bulk magnitudes R (the lower medians of their nonzero
# magnitudes, NA for none) to a safe scale; NULL when they are on one
# already.
exponents_for <- function(M, R) {
    R[is.na(R)] <- M[is.na(R)]
    if (all(M == 0 | (M <= 2^magnitude_limit & R >= 2^-magnitude_limit)))
        return(NULL)
    e <- numeric(length(M))
    big <- M > 0
    bulk <- -floor_log2(R[big])
    top <- magnitude_limit - 1 - floor_log2(M[big])
    floor <- -bulk_floor - floor_log2(R[big])
    e[big] <- pmax(pmin(bulk, top), floor)
    e
}

# The exponents that bring x (shifted already) to a safe scale; NULL when x
# is on one already.
magnitude_exponents <- function(x) {
    mag <- column_magnitudes(x, shift = FALSE)
    exponents_for(mag[2L, ], mag[3L, ])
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

# x on a safe scale: list(x, exponents, centre), each column shifted by
# centre (0: not shifted) and then multiplied by 2^exponents; exponents and
# centre NULL when none is needed, x then unchanged.
to_safe_scale <- function(x) {
    mag <- column_magnitudes(x)
    centre <- if (any(mag[1L, ] != 0)) mag[1L, ]
    if (!is.null(centre))
        x <- x - rep(centre, each = nrow(x))
    e <- exponents_for(mag[2L, ], mag[3L, ])
    if (!is.null(e))
        x[] <- times_pow2(x, rep(e, each = nrow(x)))
    list(x = x, exponents = e, centre = centre)
}

# Whether the data x are searched on another scale than their own.
rescaled <- function(x) {
    safe <- to_safe_scale(x)
    !is.null(safe$exponents) || !is.null(safe$centre)
}

# Values v of the data's columns 'columns' (a vector, one value a column,
# or a matrix with a column each) from the safe scale 'safe'
# (to_safe_scale()) back to the user's: column j by 2^-e_j, then shifted
# back by its centre.
to_user_scale <- function(v, safe, columns) {
    by_column <- function(w) if (is.matrix(v)) rep(w, each = nrow(v)) else w
    if (!is.null(safe$exponents))
        v[] <- times_pow2(v, by_column(-safe$exponents[columns]))
    if (!is.null(safe$centre))
        v[] <- v + by_column(safe$centre[columns])
    v
}

# The result of run_search() on data brought to the safe scale 'safe', on
# the user's scale: means by 2^-e_j and shifted back, covariance (i, j) by
# 2^-(e_i + e_j), determinants by 2^-2 sum(e). Unscaled distances are
# scale-free; scaled ones are distances times det(S)^(1/2p), so they scale
# by 2^(-sum(e) / p). None depends on the shift.
search_to_user_scale <- function(fit, safe) {
    e <- safe$exponents
    if (!is.null(fit$means))
        fit$means <- to_user_scale(fit$means, safe, seq_len(fit$p))
    fit$center <- to_user_scale(fit$center, safe, seq_len(fit$p))
    if (is.null(e))
        return(fit)
    p <- length(e)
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

# A bivariate boxplot of variables 'vars' of data on the safe scale 'safe',
# with its contours and centre on the user's scale.
boxplot_to_user_scale <- function(box, safe) {
    for (curve in c("inner", "outer"))
        box[[curve]] <- to_user_scale(box[[curve]], safe, box$vars)
    box$center <- to_user_scale(box$center, safe, box$vars)
    box
}
