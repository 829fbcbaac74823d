# Quantiles of order statistics of F values by bisection, in native code.
#
# bisection_quantiles(n, p, m0, levels, tolerance) returns, for every
# subset size m = m0 .. n - 1 (one row each, rownames m) and every level L
# (one column each, colnames the levels), the L-quantile of the m-th smallest
# of n independent F(p, m - p - 1) values: the point v at which
#   G(v) = pbeta(pf(v, p, m - p - 1), m, n - m + 1) # nolint: commented_code_linter.
# reaches L. The rows match the steps m0 .. n - 1 of a forward search from m0
# units, side by side with its minOutside and nextDistance series.
#
# The native code brackets each quantile from a chi-square start and bisects
# until the two bracketing probabilities differ by at most 'tolerance', then
# returns the midpoint of the bracket, so |G(v) - L| <= tolerance. It ends on
# every input:
#   - level 0 gives -Inf, level 1 gives +Inf, and NaN, NA or a level outside
#     [0, 1] gives NaN;
#   - where the start falls at or below 0 (small m and small levels), the
#     quantile is bracketed from [0, 1] upwards instead, and is exact as usual;
#   - a tolerance of 0, a negative one or one finer than G's resolution
#     bisects until the bracket's ends are adjacent doubles and returns its
#     midpoint: the quantile to full precision;
#   - a bracket that would have to grow beyond the largest double gives +Inf
#     (for levels in [0, 1] this does not arise);
#   - rows with m <= p + 1, where G is undefined, would be NaN; callers
#     ask for m0 >= p + 2 only.
# m0 = n gives a matrix of 0 rows. For n >= 1030 some binomial coefficients
# choose(n, k) overflow double precision; the native code then forms those
# summands of G from logarithms, so every row is defined.
bisection_quantiles <- function(n, p, m0, levels, tolerance = 1e-8) {
    stopifnot(m0 >= p + 2, m0 <= n)
    m <- seq.int(m0, length.out = n - m0)
    envelope <- .C("FScomputeEnvelope",
                   n = as.integer(n), p = as.integer(p), m0 = as.integer(m0),
                   levels = as.double(levels), nLevels = length(levels),
                   envelope = double(as.double(n - m0) * length(levels)),
                   tolerance = as.double(tolerance),
                   NAOK = TRUE, PACKAGE = "forwardsearch")$envelope
    matrix(envelope, nrow = n - m0, ncol = length(levels),
           dimnames = list(m = m, level = as.character(levels)))
}
