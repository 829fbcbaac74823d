// The ranking of the robust "boxplot" start: from whether each unit lies
// inside the inner contour of each pair of variables, the units in order of
// the number of pairs whose contour they lie outside, then of their squared
// Mahalanobis distance from the mean of a reference set under its
// covariance. Every step is computed as R computes it (colMeans, cov,
// rcond, solve, %*%, rowSums, mad, order), so that the start is the one the
// same steps in R give, to the last bit.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/BLAS.h>
#include <R_ext/Lapack.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The column means of the 'count' rows 'rows' of the n x p matrix x, as
// colMeans(x[rows, ]) forms them: long double sums divided in long double.
void referenceMean(int n, int p, const double *x, int count, const int *rows, double *mean) {
    for (int j = 0; j < p; ++j) {
        const double *column = x + static_cast<std::size_t>(j) * n;
        long double sum = 0.0;
        for (int k = 0; k < count; ++k)
            sum += column[rows[k]];
        sum /= count;
        mean[j] = static_cast<double>(sum);
    }
}

// cov() of the count x p matrix r: two-pass long double means rounded to
// double, long double sums of the products of the values centred in long
// double, divided by count - 1.
void covariance(int count, int p, const double *r, double *cov) {
    double *mean = reinterpret_cast<double *>(R_alloc(p, sizeof(double)));
    for (int j = 0; j < p; ++j) {
        const double *column = r + static_cast<std::size_t>(j) * count;
        long double sum = 0.0;
        for (int k = 0; k < count; ++k)
            sum += column[k];
        long double tmp = sum / count;
        if (std::isfinite(static_cast<double>(tmp))) {
            sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum += column[k] - tmp;
            tmp = tmp + sum / count;
        }
        mean[j] = static_cast<double>(tmp);
    }
    // the means rounded to double, then centred on in long double
    for (int i = 0; i < p; ++i) {
        const double *xi = r + static_cast<std::size_t>(i) * count;
        const long double mi = mean[i];
        for (int j = 0; j <= i; ++j) {
            const double *xj = r + static_cast<std::size_t>(j) * count;
            const long double mj = mean[j];
            long double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum += (xi[k] - mi) * (xj[k] - mj);
            cov[i + j * p] = cov[j + i * p] = static_cast<double>(sum / (count - 1));
        }
    }
}

// rcond(a) of the p x p matrix a, in the 1-norm: LAPACK's estimate from the
// LU factors, 0 where a factor is exactly singular.
double reciprocalCondition(int p, const double *a) {
    double *lu =
        reinterpret_cast<double *>(R_alloc(static_cast<std::size_t>(p) * p, sizeof(double)));
    std::copy(a, a + static_cast<std::size_t>(p) * p, lu);
    double *work =
        reinterpret_cast<double *>(R_alloc(4 * static_cast<std::size_t>(p), sizeof(double)));
    int *iwork = reinterpret_cast<int *>(R_alloc(p, sizeof(int)));
    const char norm[] = "O";
    const double anorm = F77_CALL(dlange)(norm, &p, &p, lu, &p, work FCONE);
    int info = 0;
    F77_CALL(dgetrf)(&p, &p, lu, &p, iwork, &info);
    if (info > 0)
        return 0.0;
    double rcond = 0.0;
    F77_CALL(dgecon)(norm, &p, lu, &p, &anorm, &rcond, work, iwork, &info FCONE);
    return rcond;
}

// mahalanobis(x, center, a) for the n x p matrix x: the centred rows times
// solve(a) (LAPACK's dgesv on the identity) by BLAS's dgemm, times the
// centred rows again, summed along each row in long double.
void mahalanobis(int n, int p, const double *x, const double *center, const double *a,
                 double *distance) {
    const std::size_t np = static_cast<std::size_t>(n) * p;
    double *lu =
        reinterpret_cast<double *>(R_alloc(static_cast<std::size_t>(p) * p, sizeof(double)));
    double *inverse =
        reinterpret_cast<double *>(S_alloc(static_cast<std::size_t>(p) * p, sizeof(double)));
    int *pivots = reinterpret_cast<int *>(R_alloc(p, sizeof(int)));
    std::copy(a, a + static_cast<std::size_t>(p) * p, lu);
    for (int j = 0; j < p; ++j)
        inverse[j + j * p] = 1.0;
    int info = 0;
    F77_CALL(dgesv)(&p, &p, lu, &p, pivots, inverse, &p, &info);
    double *centred = reinterpret_cast<double *>(R_alloc(np, sizeof(double)));
    double *product = reinterpret_cast<double *>(R_alloc(np, sizeof(double)));
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i)
            centred[i + static_cast<std::size_t>(j) * n] =
                x[i + static_cast<std::size_t>(j) * n] - center[j];
    const char transN[] = "N";
    const double one = 1.0, zero = 0.0;
    F77_CALL(dgemm)
    (transN, transN, &n, &p, &p, &one, centred, &n, inverse, &p, &zero, product, &n FCONE FCONE);
    // each row's sum over the columns in order, as rowSums() adds them
    for (int i = 0; i < n; ++i) {
        long double sum = 0.0;
        for (int j = 0; j < p; ++j) {
            const std::size_t at = i + static_cast<std::size_t>(j) * n;
            sum += product[at] * centred[at];
        }
        distance[i] = static_cast<double>(sum);
    }
}

// median() of v[0 .. n-1] (reordered): the middle order statistic, or the
// mean() of the two middle ones, as R forms a mean of two values.
double median(int n, double *v) {
    const int half = (n + 1) / 2;
    std::nth_element(v, v + half - 1, v + n);
    const double lower = v[half - 1];
    if (n % 2 == 1)
        return lower;
    const double upper = *std::min_element(v + half, v + n);
    long double s = static_cast<long double>(lower) + upper;
    s /= 2;
    long double t = (lower - s) + (upper - s);
    s += t / 2;
    return static_cast<double>(s);
}

// The standardised Euclidean distances of distance_from(): the rows centred
// on 'center', each variable divided by its median absolute deviation (1
// where that is 0), squared and summed along each row in long double.
void scaledDistance(int n, int p, const double *x, const double *center, double *distance) {
    double *scale = reinterpret_cast<double *>(R_alloc(p, sizeof(double)));
    double *v = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    for (int j = 0; j < p; ++j) {
        const double *column = x + static_cast<std::size_t>(j) * n;
        std::copy(column, column + n, v);
        const double middle = median(n, v);
        for (int i = 0; i < n; ++i)
            v[i] = std::fabs(column[i] - middle);
        scale[j] = 1.4826 * median(n, v);
        if (!(scale[j] > 0))
            scale[j] = 1;
    }
    for (int i = 0; i < n; ++i) {
        long double sum = 0.0;
        for (int j = 0; j < p; ++j) {
            const double z = (x[i + static_cast<std::size_t>(j) * n] - center[j]) / scale[j];
            sum += z * z;
        }
        distance[i] = static_cast<double>(sum);
    }
}

} // namespace

// The boxplot start of the n x p matrix x (p >= 2) from 'inside', the n x
// pairs logical matrix of the units inside each pair's inner contour: the
// units ranked by the number of pairs whose contour they lie outside, then
// by their squared distance from the mean of the reference set (the units
// outside at most as many contours as the (p + 1)-th fewest) under its
// covariance, or, where that covariance is singular (reciprocal condition
// at most 1e-10) or the set holds p units or fewer, their standardised
// Euclidean distance; then by index. Returns the first m0 units of the
// ranking, sorted and 1-based; m0 = 0 takes the core units (inside every
// contour) within squared distance 'level', at least p + 1. The R caller
// checks every argument.
extern "C" attribute_hidden SEXP fs_boxplot_start(SEXP xs, SEXP insideS, SEXP m0S, SEXP levelS) {
    const int n = Rf_nrows(xs), p = Rf_ncols(xs);
    const int pairs = Rf_ncols(insideS);
    const double *x = REAL(xs);
    const int *inside = LOGICAL(insideS);
    const double level = Rf_asReal(levelS);
    int m0 = Rf_asInteger(m0S);

    int *outside = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    int *tally = reinterpret_cast<int *>(S_alloc(pairs + 1, sizeof(int)));
    for (int i = 0; i < n; ++i) {
        int count = 0;
        for (int k = 0; k < pairs; ++k)
            count += !inside[i + static_cast<std::size_t>(k) * n];
        outside[i] = count;
        ++tally[count];
    }
    // the (p + 1)-th fewest contours left
    const int kth = std::min(p + 1, n);
    int bound = 0;
    for (int seen = tally[0]; seen < kth; seen += tally[++bound]) {
    }
    int *reference = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    int references = 0;
    for (int i = 0; i < n; ++i)
        if (outside[i] <= bound)
            reference[references++] = i;

    double *center = reinterpret_cast<double *>(R_alloc(p, sizeof(double)));
    referenceMean(n, p, x, references, reference, center);
    double *distance = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    bool done = false;
    if (references > p) {
        double *r = reinterpret_cast<double *>(
            R_alloc(static_cast<std::size_t>(references) * p, sizeof(double)));
        for (int j = 0; j < p; ++j)
            for (int k = 0; k < references; ++k)
                r[k + static_cast<std::size_t>(j) * references] =
                    x[reference[k] + static_cast<std::size_t>(j) * n];
        double *cov =
            reinterpret_cast<double *>(R_alloc(static_cast<std::size_t>(p) * p, sizeof(double)));
        covariance(references, p, r, cov);
        if (reciprocalCondition(p, cov) > 1e-10) {
            mahalanobis(n, p, x, center, cov, distance);
            done = true;
        }
    }
    if (!done)
        scaledDistance(n, p, x, center, distance);

    if (m0 == 0) {
        int core = 0;
        for (int i = 0; i < n; ++i)
            core += outside[i] == 0 && distance[i] <= level;
        m0 = std::max(p + 1, core);
    }
    int *ranked = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    for (int i = 0; i < n; ++i)
        ranked[i] = i;
    std::sort(ranked, ranked + n, [outside, distance](int a, int b) {
        if (outside[a] != outside[b])
            return outside[a] < outside[b];
        if (distance[a] != distance[b])
            return distance[a] < distance[b];
        return a < b;
    });
    SEXP start = PROTECT(Rf_allocVector(INTSXP, m0));
    int *units = INTEGER(start);
    for (int k = 0; k < m0; ++k)
        units[k] = ranked[k] + 1;
    std::sort(units, units + m0);
    UNPROTECT(1);
    return start;
}
