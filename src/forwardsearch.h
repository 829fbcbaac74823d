/*
 * forwardsearch: native kernels of the forward search in multivariate data.
 *
 * Seven functions with C linkage. Five are .C entry points (pointers only,
 * no return value); FScdfk and dsum take their arguments by value and are
 * called from native code. Matrices are column-major, unit indices 0-based,
 * flags are ints (nonzero is true). No routine checks its arguments: the
 * R layer guarantees the sizes and limits documented with each function.
 *
 * Every source file includes this header before any other, so that the
 * contraction of multiplications and additions into fused multiply-adds is
 * off throughout: the results are fixed to the last bit of plain IEEE double
 * arithmetic.
 */
#ifndef FORWARDSEARCH_H
#define FORWARDSEARCH_H

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

/* The statistics that FStrelk stores at every step; a nonzero flag selects
 * the output argument of the same name. Nine ints, in this order: the R
 * side passes an integer vector of length 9. */
typedef struct MonitorFlags {
    int distances;    /* n x T: the distance of every unit */
    int means;        /* T x p: the subset mean */
    int covariances;  /* T x p(p+1)/2: the subset covariance, packed */
    int determinants; /* T: det S */
    int membership;   /* n x T: 1 for every unit in the subset */
    int maxInside;    /* T: largest distance inside the subset */
    int mthDistance;  /* T: m-th smallest distance */
    int minOutside;   /* T - 1: smallest distance outside the subset */
    int nextDistance; /* T - 1: (m+1)-th smallest distance */
} MonitorFlags;

#ifdef __cplusplus
extern "C" {
#endif

/* Pairwise sum of count terms values[i * stride] (see search.cpp). */
double dsum(int count, const double *values, int stride, double *scratch);

/* One forward search from the subset of m0 units in subset[0 .. m0-1]. */
void FStrelk(const double *x, const int *n, const int *p, int *subset, const int *m0,
             const MonitorFlags *monitor, const int *scaled, double *distances, double *means,
             double *covariances, double *determinants, int *membership, double *maxInside,
             double *mthDistance, double *minOutside, double *nextDistance, double *subsetData,
             double *centered, double *center, double *dist, double *scratch, double *qrWork,
             int *order);

/* Forward searches from k starts, keeping the nextDistance series of each. */
void FStrelkRandomStart(const double *x, const int *n, const int *p, const int *starts,
                        const int *k, const int *m0, const int *scaled, double *nextDistances);

/* Distribution function of the m-th smallest of n F(p, m - p - 1) values,
 * as a weighted binomial sum with coefficient table coefficients[0 .. n]. */
double FScdfk(double x, int n, int p, int m, const double *coefficients, double *terms,
              double *scratch);

/* Envelope quantiles for subset sizes m0 .. n-1 and the given levels. Ends on
 * every input: a start at or below 0 is bracketed from 0, a tolerance that
 * cannot be met stops when no double lies inside the bracket, and rows with
 * m <= p + 1, where the distribution is undefined, receive NaN (envelope.cpp
 * gives the details). */
void FScomputeEnvelope(const int *n, const int *p, const int *m0, const double *levels,
                       const int *nLevels, double *envelope, const double *tolerance);

/* Samples the uniform cubic B-spline of control points 0 .. lastControl, which
 * approximates them without passing through them, 31 points a segment,
 * written from position 1 of curveX and curveY. */
void b_spline(const double *ctrlX, double *curveX, const double *ctrlY, double *curveY,
              int *lastPoint, const int *lastControl);

/* Marks the points lying beyond a polyline, seen from a centre, by more than
 * a tolerance, and counts the crossings. */
void outcor(double *beyond, double *beyondCount, const double *tolerance, const double *pointX,
            const double *pointY, const double *vertexX, const double *vertexY,
            const double *centerX, const double *centerY, const int *nPoints, const int *nVertices,
            int *beyondCountInt);

#ifdef __cplusplus
}
#endif

#endif /* FORWARDSEARCH_H */
