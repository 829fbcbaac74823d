# Oracles and native access for the envelope tests: the closed forms of the
# order-statistic distribution, a plain-R bracketing and bisection, FScdfk
# through a test-only shim (native_shim() of helper-native.R), and the .C
# entry point called with sentinel-filled output.

# The distribution function of the m-th smallest of n F(p, m - p - 1)
# values, and its exact quantile.
order_cdf_exact <- function(x, n, p, m) pbeta(pf(x, p, m - p - 1), m, n - m + 1)
order_quantile_exact <- function(level, n, p, m) qf(qbeta(level, m, n - m + 1), p, m - p - 1)

# x^k for an int k >= 0 by repeated squaring, multiplication for
# multiplication as R_pow_di forms it.
pow_di_r <- function(x, k) {
    result <- 1
    while (k > 0) {
        if (k %% 2 == 1)
            result <- result * x
        k <- k %/% 2
        if (k > 0)
            x <- x * x
    }
    result
}

# The summands of G at x, (F^k c[k]) (1 - F)^(n-k) for k = m .. n, formed in R.
cdfk_terms_r <- function(x, n, p, m, coefficients = choose(n, 0:n)) {
    F <- pf(x, p, m - p - 1)
    vapply(seq.int(m, n), function(k)
        (pow_di_r(F, k) * coefficients[k + 1]) * pow_di_r(1 - F, n - k), 0)
}

cdfk_shim_code <- '
#include <R.h>
#include <Rinternals.h>
typedef double (*cdfk_fn)(double, int, int, int, const double *, double *, double *);
/* FScdfk at every element of x; the terms and scratch arrays after the last
   evaluation are returned beside the values. */
SEXP shim_cdfk(SEXP fn, SEXP x, SEXP n, SEXP p, SEXP m, SEXP coefficients, SEXP terms,
               SEXP scratch) {
    cdfk_fn f = (cdfk_fn) R_ExternalPtrAddrFn(fn);
    SEXP t = PROTECT(Rf_duplicate(terms));
    SEXP s = PROTECT(Rf_duplicate(scratch));
    SEXP values = PROTECT(Rf_allocVector(REALSXP, XLENGTH(x)));
    for (R_xlen_t i = 0; i < XLENGTH(x); i++)
        REAL(values)[i] = f(REAL(x)[i], Rf_asInteger(n), Rf_asInteger(p), Rf_asInteger(m),
                            REAL(coefficients), REAL(t), REAL(s));
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(out, 0, values);
    SET_VECTOR_ELT(out, 1, t);
    SET_VECTOR_ELT(out, 2, s);
    UNPROTECT(4);
    return out;
}'

# FScdfk(x, n, p, m, coefficients, terms, scratch) for each x: the values,
# and terms and scratch (sentinel-filled on entry) after the last call.
call_cdfk <- function(x, n, p, m, coefficients = choose(n, 0:n),
                      terms = rep(-7.5, n + 1), scratch = rep(-7.5, n + 1)) {
    dll <- native_shim(cdfk_shim_code, "shim_cdfk")
    out <- .Call(getNativeSymbolInfo("shim_cdfk", dll)$address, package_symbol("FScdfk"),
                 as.double(x), as.integer(n), as.integer(p), as.integer(m),
                 as.double(coefficients), as.double(terms), as.double(scratch))
    names(out) <- c("value", "terms", "scratch")
    out
}

# The bracketing and bisection written out in R, with G from FScdfk so that
# every comparison sees the same probabilities as the native search. Returns
# the stored value, the final bracket and the number of evaluations of G.
envelope_quantile_r <- function(n, p, m, level, tolerance) {
    evaluations <- 0L
    G <- function(x) {
        evaluations <<- evaluations + 1L
        call_cdfk(x, n, p, m)$value
    }
    prob <- (m - 0.375 + 1) / (n - 0.75 + 1)
    q <- qchisq(prob, p)
    d <- dchisq(q, p)
    sd <- sqrt(prob * (1 - prob) / (n * (d * d)))
    x0 <- q + qnorm(level, 0, sd)
    s0 <- G(x0)
    if (isTRUE(s0 > level)) {
        lo <- 0; plo <- 0; hi <- x0; phi <- s0
    } else {
        lo <- x0; plo <- s0; hi <- 2 * x0; phi <- G(hi)
        if (isTRUE(phi < level && hi <= 0)) {
            # G vanishes on x <= 0: bracket from 0 upwards instead
            lo <- 0; plo <- 0; hi <- 1; phi <- G(hi)
        }
        while (isTRUE(phi < level) && hi < Inf) {
            lo <- hi; plo <- phi; hi <- 2 * hi; phi <- G(hi)
        }
    }
    while (isTRUE(phi - plo > tolerance)) {
        mid <- (lo + hi) * 0.5
        if (isTRUE(mid == lo) || isTRUE(mid == hi))
            break
        s <- G(mid)
        if (isTRUE(s < level)) {
            lo <- mid; plo <- s
        } else {
            hi <- mid; phi <- s
        }
    }
    list(value = (lo + hi) * 0.5, lo = lo, hi = hi, plo = plo, phi = phi, x0 = x0,
         evaluations = evaluations)
}

# FScomputeEnvelope called directly, its output filled with a sentinel, so
# that a test sees exactly which cells a call wrote. 'size' is the length of
# the envelope vector passed.
raw_envelope <- function(n, p, m0, levels, tolerance = 1e-8, nLevels = length(levels),
                         size = max(n - m0, 0) * max(nLevels, 0), sentinel = -99) {
    .C("FScomputeEnvelope",
       n = as.integer(n), p = as.integer(p), m0 = as.integer(m0),
       levels = as.double(levels), nLevels = as.integer(nLevels),
       envelope = rep(as.double(sentinel), size), tolerance = as.double(tolerance),
       NAOK = TRUE, PACKAGE = "forwardsearch")$envelope
}

# fun(...) in a child R process that is killed after 'seconds', so that a
# search that does not end fails the test instead of hanging it. 'fun' must
# be self-contained, reaching the package by forwardsearch:::.
run_bounded <- function(fun, args, seconds = 60) {
    testthat::skip_if_not_installed("callr")
    tryCatch(callr::r(fun, args, timeout = seconds),
             callr_timeout_error = function(e) {
                 testthat::fail(paste("no result within", seconds, "seconds"))
                 NULL
             })
}

# raw_envelope() and bisection_quantiles() under run_bounded().
bounded_envelope <- function(n, p, m0, levels, tolerance) {
    run_bounded(function(n, p, m0, levels, tolerance) {
        loadNamespace("forwardsearch")
        .C("FScomputeEnvelope",
           n = as.integer(n), p = as.integer(p), m0 = as.integer(m0),
           levels = as.double(levels), nLevels = length(levels),
           envelope = rep(-99, (n - m0) * length(levels)), tolerance = as.double(tolerance),
           NAOK = TRUE, PACKAGE = "forwardsearch")$envelope
    }, list(n, p, m0, levels, tolerance))
}
bounded_bisection <- function(n, p, m0, levels, tolerance) {
    run_bounded(function(...) forwardsearch:::bisection_quantiles(...),
                list(n, p, m0, levels, tolerance))
}
