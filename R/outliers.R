# Outlier detection from the minimum distance outside the subset, in two
# stages after Riani, Atkinson and Cerioli (2009).
#
# Signal. d(m) is read against the envelopes for n from the half-sample size
# h = ceiling((n + p + 1) / 2) on (or m0, if later): a homogeneous part must
# hold at least half of the units, and before h the subsets are so small and
# so concentrated that the envelopes' approximations fail (a signal at about
# m = 15 .. 40 in four of ten outlier-free samples of 100 units, p = 5). The
# final part of the search begins at m* = n - 13 (n / 200)^(1/2). A signal at
# m >= h is one of:
#   - anywhere: d(m) above the 99.999% envelope;
#   - in the central part (m < m*): d(m), d(m + 1), d(m + 2) above 99.99%;
#   - in the final part: d(m) and d(m + 1) above 99.9%, or d(m) above
#     99.99%, or d(n - 2) above 99.9%, or d(n - 1) above the 1 - alpha
#     envelope (at the last step a Bonferroni bound).
# Validation. After a signal at m, envelopes are computed afresh for sample
# sizes n* = m - 1, m, m + 1, ... and the search is read against each: the
# first n* for which one of the last three values d(n* - 3), d(n* - 2),
# d(n* - 1) leaves the 1 - alpha envelope for n* gives n* - 1 homogeneous
# units (the subset at m = n* - 1); the other units are outlying. A signal
# that no n* < n confirms declares no outlier.

final_part_start <- function(n) n - 13 * sqrt(n / 200)

find_signal <- function(d, m, n, p, m0, alpha) {
    env <- envelope_exact(n, p, m0, c(1 - alpha, 0.999, 0.9999, 0.99999))
    above <- d > env & m >= ceiling((n + p + 1) / 2) # columns: 1 - alpha, 99.9%, 99.99%, 99.999%
    steps <- length(m)
    ahead <- function(col, k) { # above at m + k, FALSE past the end
        c(above[-seq_len(k), col], rep(FALSE, k))
    }
    final <- m >= final_part_start(n)
    signal <- above[, 4] |
        (!final & above[, 3] & ahead(3, 1) & ahead(3, 2)) |
        (final & ((above[, 2] & ahead(2, 1)) | above[, 3])) |
        (m == n - 2 & above[, 2]) | (m == n - 1 & above[, 1])
    hit <- which(signal)
    if (length(hit)) m[hit[1L]] else NA_integer_
}

# Smallest n* >= first whose 1 - alpha envelope the last three values of the
# search up to n* - 1 leave; n + 1 when none does.
validate_signal <- function(d, m, n, p, m0, alpha, first) {
    for (n_star in seq.int(max(first, m0 + 2L), n)) {
        last <- seq.int(max(m0, n_star - 3L), n_star - 1L)
        env <- envelope_exact(n_star, p, m0, 1 - alpha)[last - m0 + 1L]
        if (any(d[last - m0 + 1L] > env))
            return(n_star)
    }
    n + 1L
}

fs_outliers <- function(fit, alpha = 0.01) {
    if (!inherits(fit, "fs_search"))
        stop("'fit' must be a forward search from fs_search()", call. = FALSE)
    if (!is.numeric(alpha) || length(alpha) != 1L || is.na(alpha) || alpha <= 0 ||
        alpha >= 0.5)
        stop("'alpha' must be a single number between 0 and 0.5", call. = FALSE)
    if (is.null(fit$minOutside))
        stop("'fit' must monitor \"minOutside\"", call. = FALSE)
    n <- fit$n
    p <- fit$p
    m0 <- fit$m0
    m <- fit$m[-length(fit$m)]
    d <- unname(fit$minOutside)
    signal <- if (length(d) >= 1L) find_signal(d, m, n, p, m0, alpha) else NA_integer_
    homogeneous <- n
    if (!is.na(signal)) {
        n_star <- validate_signal(d, m, n, p, m0, alpha, signal - 1L)
        homogeneous <- max(m0, n_star - 1L)
    }
    units <- integer()
    if (homogeneous < n) {
        inside <- subset_at(fit, homogeneous)
        units <- which(!inside)
    }
    structure(list(units = units, names = rownames(fit$data)[units], signal = signal,
                   homogeneous = homogeneous, alpha = alpha, n = n),
              class = "fs_outliers")
}

# Logical vector of the units in the subset of size m.
subset_at <- function(fit, m) {
    t <- m - fit$m0 + 1L
    if (!is.null(fit$membership))
        return(unname(fit$membership[, t]))
    # Without monitored membership, search again with it, from the same start.
    again <- fs_engine(fit$data, fit$start, monitor = "membership", scaled = fit$scaled)
    again$membership[, t] == 1L
}

print.fs_outliers <- function(x, header = TRUE, ...) {
    if (header)
        cat("Forward search outlier detection (alpha = ", x$alpha, ")\n", sep = "")
    if (is.na(x$signal)) {
        cat("No signal: no outliers among the", x$n, "units\n")
    } else if (!length(x$units)) {
        cat("Signal at m = ", x$signal, ", not confirmed: no outliers\n", sep = "")
    } else {
        cat("Signal at m = ", x$signal, "; ", x$homogeneous, " units homogeneous, ",
            length(x$units), " outlying:\n", sep = "")
        cat(strwrap(paste(x$names, collapse = " "), indent = 2, exdent = 2), sep = "\n")
    }
    invisible(x)
}
