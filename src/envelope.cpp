// Reference envelopes of the forward search: the distribution function of
// the m-th smallest of n F-distributed values, and its quantiles for every
// subset size and probability level by bracketing and bisection.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/Utils.h>
#include <Rmath.h>

#include <cmath>
#include <cstddef>

// G(x) = sum over k = m .. n of c[k] F(x)^k (1 - F(x))^(n-k), F the
// distribution function of F(p, m - p - 1). With c[k] = choose(n, k) it is
// the probability that at least m of n such variables do not exceed x.
// The summands are formed power of F times coefficient, then times the power
// of 1 - F, and added pairwise, an order on which the last bits depend.
//
//   x             in   the point of evaluation; NaN gives NaN
//   n             in   number of units, the upper end of the sum
//   p             in   number of variables; p >= 1
//   m             in   subset size, the lower end of the sum; p + 2 <= m <= n
//   coefficients  in   n + 1 doubles, c[k] at index k; only m .. n are read
//   terms         out  n + 1 doubles; the summand k is written at index k
//                      for k = m .. n, the others are not touched
//   scratch       work n - m doubles (at least), the partial sums
// Returns G(x): 0 for x <= 0, c[n] where F(x) is 1, for instance at +Inf.
double FScdfk(double x, int n, int p, int m, const double *coefficients, double *terms,
              double *scratch) {
    const double cdf = Rf_pf(x, p, m - p - 1, 1, 0);
    const double complement = 1.0 - cdf;
    for (int k = m; k <= n; k++)
        terms[k] = (R_pow_di(cdf, k) * coefficients[k]) * R_pow_di(complement, n - k);
    return dsum(n - m + 1, terms + m, 1, scratch);
}

namespace {

// G for one subset size, with the work arrays of the current call: the
// steps of FScdfk, except that a summand whose binomial coefficient
// overflows (choose(n, k) is +Inf for some k once n >= 1030) is formed from
// logarithms, exp(log choose(n, k) + k log F + (n - k) log(1 - F)), instead of
// as Inf times powers that may underflow to 0, which would make G NaN or
// Inf. Summands with a finite coefficient, and so every G for n < 1030, are
// FScdfk's bit for bit. logCoefficients is null when no coefficient
// overflows.
struct OrderStatisticCdf {
    int n, p, m;
    const double *coefficients;
    const double *logCoefficients;
    double *terms;
    double *scratch;

    double operator()(double x) const {
        if (logCoefficients == nullptr)
            return FScdfk(x, n, p, m, coefficients, terms, scratch);
        const double cdf = Rf_pf(x, p, m - p - 1, 1, 0);
        const double complement = 1.0 - cdf;
        const double logCdf = std::log(cdf), logComplement = std::log(complement);
        for (int k = m; k <= n; k++) {
            if (R_FINITE(coefficients[k]))
                terms[k] = (R_pow_di(cdf, k) * coefficients[k]) * R_pow_di(complement, n - k);
            else
                terms[k] = std::exp(logCoefficients[k] + k * logCdf + (n - k) * logComplement);
        }
        return dsum(n - m + 1, terms + m, 1, scratch);
    }
};

// The level-quantile of G, from the starting point x0: a bracket lo, hi with
// G(lo) <= level <= G(hi), then bisection until the two probabilities differ
// by no more than the tolerance; the midpoint of the final bracket.
//
// Three guards make every search end; each acts only where the plain steps
// would repeat the same state forever, so wherever those steps end by
// themselves the result is theirs, bit for bit:
//  - x0 <= 0 with G(2 x0) < level: G is 0 on the whole non-positive axis, so
//    doubling from there never reaches the level. The bracket restarts from
//    lo = 0 (G(0) = 0, not evaluated) and hi = 1, doubled until G(hi) >=
//    level: the true, positive quantile.
//  - hi = +Inf while G(hi) < level: doubling stops. (G(+Inf) is 1 for
//    binomial coefficients, so with a level in [0, 1] this does not arise.)
//  - a midpoint equal to an end of the bracket: no double lies between the
//    ends, which happens when the tolerance is not positive or finer than
//    G's spacing at double precision. That midpoint is returned.
//
// Each doubling loop ends: from a positive hi it reaches +Inf within about
// 2100 steps. Each bisection step either returns, ends the loop (a NaN value
// of G makes the difference of the probabilities NaN) or moves one end
// strictly inward, since a midpoint that equals neither end lies strictly
// between them (or, if lo + hi overflows, is +Inf, after which the next
// midpoint equals an end); a bracket holds finitely many doubles.
double quantile(const OrderStatisticCdf &G, double x0, double level, double tolerance) {
    const double s0 = G(x0);
    double lo, hi, plo, phi;
    if (s0 > level) {
        lo = 0.0;
        plo = 0.0;
        hi = x0;
        phi = s0;
    } else {
        lo = x0;
        plo = s0;
        hi = 2.0 * x0;
        phi = G(hi);
        if (phi < level && hi <= 0.0) {
            lo = 0.0;
            plo = 0.0;
            hi = 1.0;
            phi = G(hi);
        }
        while (phi < level && hi < R_PosInf) {
            lo = hi;
            plo = phi;
            hi = 2.0 * hi;
            phi = G(hi);
        }
    }
    while (phi - plo > tolerance) {
        const double mid = (lo + hi) * 0.5;
        if (mid == lo || mid == hi)
            return mid;
        const double s = G(mid);
        if (s < level) {
            lo = mid;
            plo = s;
        } else {
            hi = mid;
            phi = s;
        }
    }
    return (lo + hi) * 0.5;
}

} // namespace

// Envelope quantiles: for every subset size m = m0 .. n-1 and level L, the
// L-quantile of the m-th smallest of n independent F(p, m - p - 1) values,
// found by bracketing and bisection on G with binomial coefficients, started
// from a normal approximation to the quantile of the (m+1)-th smallest of n
// chi-square(p) values at Blom's plotting position.
//
//   n          in   number of units
//   p          in   number of variables, p >= 1
//   m0         in   first subset size; m0 >= n writes nothing
//   levels     in   nLevels probability levels
//   nLevels    in   number of levels; nLevels <= 0 writes nothing
//   envelope   out  (n - m0) x nLevels, element (m - m0, j) for subset size m
//                   and levels[j], each written once
//   tolerance  in   the bisection stops once the bracketing probabilities
//                   differ by no more than this
// Work: three arrays of n + 1 doubles from S_alloc, the binomial
// coefficients choose(n, k), the summands of G and the summation scratch.
// The computation takes O(n^2) evaluations of the summands and can be
// interrupted after every subset size.
//
// What is stored beyond the ordinary case:
//  - level 0: -Inf; level 1: +Inf; a NaN level or one outside [0, 1]: NaN.
//  - rows with m <= p + 1, where the second degrees of freedom is not
//    positive and G undefined: NaN in every column.
//  - a starting point x0 <= 0 with 0 < level < 1: the quantile bracketed
//    from [0, 1] upwards instead of from x0 (see quantile()).
//  - a tolerance that is not positive or finer than G's spacing: the
//    midpoint of the final bracket once its ends are adjacent doubles.
//    A NaN tolerance stops at once: the midpoint of the first bracket.
//  - doubling that reaches +Inf below the level: +Inf.
//  - for n >= 1030, where some binomial coefficients overflow, the summands
//    with an infinite coefficient come from logarithms (see
//    OrderStatisticCdf), so G stays a probability; a fourth work array of
//    n + 1 doubles, the logarithms of the coefficients, is then obtained.
void FScomputeEnvelope(const int *nPtr, const int *pPtr, const int *m0Ptr, const double *levels,
                       const int *nLevelsPtr, double *envelope, const double *tolerancePtr) {
    const int n = *nPtr;
    const int p = *pPtr;
    const int m0 = *m0Ptr;
    const int nLevels = *nLevelsPtr;
    const double tolerance = *tolerancePtr;

    const std::ptrdiff_t tableLength = static_cast<std::ptrdiff_t>(n) + 1;
    double *coefficients = reinterpret_cast<double *>(S_alloc(tableLength, sizeof(double)));
    double *terms = reinterpret_cast<double *>(S_alloc(tableLength, sizeof(double)));
    double *scratch = reinterpret_cast<double *>(S_alloc(tableLength, sizeof(double)));

    bool overflow = false;
    for (int k = 0; k <= n; k++) {
        coefficients[k] = Rf_choose(n, k);
        overflow = overflow || !R_FINITE(coefficients[k]);
    }
    if (m0 >= n || nLevels < 1)
        return;
    double *logCoefficients = nullptr;
    if (overflow) {
        logCoefficients = reinterpret_cast<double *>(S_alloc(tableLength, sizeof(double)));
        for (int k = 0; k <= n; k++)
            logCoefficients[k] = Rf_lchoose(n, k);
    }

    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(n) - m0;
    for (int m = m0; m < n; m++) {
        double *row = envelope + (static_cast<std::ptrdiff_t>(m) - m0);
        if (m <= p + 1) {
            for (int j = 0; j < nLevels; j++)
                row[j * rows] = R_NaN;
            continue;
        }
        const double prob = (m - 0.375 + 1) / (n - 0.75 + 1);
        const double q = Rf_qchisq(prob, p, 1, 0);
        const double d = Rf_dchisq(q, p, 0);
        const double sd = std::sqrt(prob * (1 - prob) / (n * R_pow_di(d, 2)));
        const OrderStatisticCdf G = {n, p, m, coefficients, logCoefficients, terms, scratch};
        for (int j = 0; j < nLevels; j++) {
            const double level = levels[j];
            const double x0 = q + Rf_qnorm5(level, 0.0, sd, 1, 0);
            row[j * rows] = quantile(G, x0, level, tolerance);
        }
        // Let the user stop a long computation between subset sizes; R's
        // jump out of the call loses nothing, since all working memory came
        // from S_alloc.
        R_CheckUserInterrupt();
    }
}
