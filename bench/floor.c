/* Cost floors for the benchmarks, compiled by bench/run.sh.
 *
 * floor_search: per subset size m = m0 .. n only the arithmetic that the
 * search cannot avoid, with the engine's BLAS and LAPACK calls: the QR
 * factorisation of an m x p subset (dgeqrf), the triangular solve of all n
 * units (dtrsm) and one dot product per unit (ddot). The two copies that
 * refill the matrices these calls overwrite are plain memcpy.
 *
 * floor_steps: every operation that the search prescribes for a step except
 * the sort and the monitored statistics, with the same calls: the gather of
 * the subset rows one dcopy per row (units 0 .. m-1, there being no sort),
 * the pairwise column sums for the mean, the centring, the copy for and the
 * factorisation, the centring of all units, the solve and the distances.
 * The search's time above it is what its sort and bookkeeping cost.
 *
 * envelope_replay: the envelope's bracketing and bisection replayed from
 * its definition, recording every point at which G is evaluated.
 * envelope_floor: for those points, the calls of Rf_pf and R_pow_di and the
 * products and additions of G, in a bare loop, nothing else.
 * For n >= 1030 some binomial coefficients overflow; the summands with an
 * infinite coefficient come from logarithms, exp(lchoose(n, k) + k log F +
 * (n - k) log(1 - F)), in the replay and the floor as in the library. */
#define USE_FC_LEN_T
#include <R.h>
#include <R_ext/BLAS.h>
#include <R_ext/Lapack.h>
#include <R_ext/Rdynload.h>
#include <Rmath.h>
#include <math.h>
#include <string.h>

/* Binomial coefficients choose(n, k), k = 0 .. n, and their logarithms when
 * some coefficient overflows (else *logBinomial is NULL). */
static void coefficients(int n, double **binomial, double **logBinomial) {
    *binomial = (double *)R_alloc(n + 1, sizeof(double));
    *logBinomial = NULL;
    int overflow = 0;
    for (int k = 0; k <= n; k++) {
        (*binomial)[k] = Rf_choose(n, k);
        overflow = overflow || !R_FINITE((*binomial)[k]);
    }
    if (overflow) {
        *logBinomial = (double *)R_alloc(n + 1, sizeof(double));
        for (int k = 0; k <= n; k++)
            (*logBinomial)[k] = Rf_lchoose(n, k);
    }
}

#ifndef FCONE
#define FCONE
#endif

void floor_search(const double *x, const int *nPtr, const int *pPtr, const int *m0Ptr, double *a,
                  double *b, double *dist, double *tau, double *work) {
    const int n = *nPtr, p = *pPtr, m0 = *m0Ptr, one = 1;
    const double unit = 1.0;
    int info = 0;
    for (int m = m0; m <= n; m++) {
        for (int j = 0; j < p; j++)
            memcpy(a + (size_t)j * n, x + (size_t)j * n, (size_t)m * sizeof(double));
        F77_CALL(dgeqrf)(&m, &p, a, &n, tau, work, &n, &info);
        memcpy(b, x, (size_t)n * p * sizeof(double));
        F77_CALL(dtrsm)("R", "U", "N", "N", &n, &p, &unit, a, &n, b, &n FCONE FCONE FCONE FCONE);
        for (int i = 0; i < n; i++)
            dist[i] = F77_CALL(ddot)(&p, b + i, &n, b + i, &n);
    }
}

/* The library's own pairwise summation, looked up in the loaded package
 * (which the benchmarks load before this harness), so that the floors sum
 * exactly as the library does. */
typedef double (*SumFunction)(int count, const double *values, int stride, double *scratch);

static SumFunction library_dsum(void) {
    SumFunction sum = (SumFunction)R_FindSymbol("dsum", "forwardsearch", NULL);
    if (sum == NULL)
        Rf_error("load the forwardsearch package before the floor harness");
    return sum;
}

void floor_steps(const double *x, const int *nPtr, const int *pPtr, const int *m0Ptr,
                 double *subsetData, double *centered, double *center, double *dist,
                 double *scratch, double *work) {
    const int n = *nPtr, p = *pPtr, m0 = *m0Ptr, one = 1;
    const double unit = 1.0;
    const SumFunction dsum = library_dsum();
    int info = 0;
    for (int m = m0; m <= n; m++) {
        for (int i = 0; i < m; i++)
            F77_CALL(dcopy)(&p, x + i, &n, centered + i, &n);
        for (int j = 0; j < p; j++)
            center[j] = dsum(m, centered + (size_t)j * n, 1, scratch) / m;
        for (int j = 0; j < p; j++) {
            const double c = center[j];
            for (int i = 0; i < m; i++)
                centered[i + (size_t)j * n] = centered[i + (size_t)j * n] - c;
        }
        for (int j = 0; j < p; j++)
            F77_CALL(dcopy)(&m, centered + (size_t)j * n, &one, subsetData + (size_t)j * n, &one);
        F77_CALL(dgeqrf)(&m, &p, subsetData, &n, scratch, work, &n, &info);
        for (int j = 0; j < p; j++) {
            const double c = center[j];
            for (int i = 0; i < n; i++)
                centered[i + (size_t)j * n] = x[i + (size_t)j * n] - c;
        }
        F77_CALL(dtrsm)
        ("R", "U", "N", "N", &n, &p, &unit, subsetData, &n, centered, &n FCONE FCONE FCONE FCONE);
        for (int i = 0; i < n; i++)
            dist[i] = sqrt(F77_CALL(ddot)(&p, centered + i, &n, centered + i, &n) * (m - 1));
    }
}

typedef struct {
    int n, p, m;
    const double *binomial;
    const double *logBinomial; /* NULL when no coefficient overflows */
    double *terms, *scratch;   /* the summands and the summation's work array */
    SumFunction sum;
    double *points;
    int *pointM;
    int count, capacity;
} Replay;

static double G(Replay *r, double x) {
    if (r->count < r->capacity) {
        r->points[r->count] = x;
        r->pointM[r->count] = r->m;
    }
    r->count++;
    const int n = r->n, m = r->m;
    const double F = Rf_pf(x, r->p, m - r->p - 1, 1, 0), Fc = 1 - F;
    if (r->logBinomial == NULL) {
        for (int k = m; k <= n; k++)
            r->terms[k - m] = (R_pow_di(F, k) * r->binomial[k]) * R_pow_di(Fc, n - k);
    } else {
        const double logF = log(F), logFc = log(Fc);
        for (int k = m; k <= n; k++)
            r->terms[k - m] = R_FINITE(r->binomial[k])
                                  ? (R_pow_di(F, k) * r->binomial[k]) * R_pow_di(Fc, n - k)
                                  : exp(r->logBinomial[k] + k * logF + (n - k) * logFc);
    }
    return r->sum(n - m + 1, r->terms, 1, r->scratch);
}

static double quantile(Replay *r, double x0, double level, double tolerance) {
    const double s0 = G(r, x0);
    double lo, hi, plo, phi;
    if (s0 > level) {
        lo = 0.0, plo = 0.0, hi = x0, phi = s0;
    } else {
        lo = x0, plo = s0, hi = 2.0 * x0, phi = G(r, hi);
        if (phi < level && hi <= 0.0) /* G is 0 on the non-positive axis */
            lo = 0.0, plo = 0.0, hi = 1.0, phi = G(r, hi);
        while (phi < level && hi < R_PosInf)
            lo = hi, plo = phi, hi = 2.0 * hi, phi = G(r, hi);
    }
    while (phi - plo > tolerance) {
        const double mid = (lo + hi) * 0.5;
        if (mid == lo || mid == hi)
            return mid;
        const double s = G(r, mid);
        if (s < level)
            lo = mid, plo = s;
        else
            hi = mid, phi = s;
    }
    return (lo + hi) * 0.5;
}

/* evaluations: out, one count per quantile, row m - m0, column j. */
void envelope_replay(const int *nPtr, const int *pPtr, const int *m0Ptr, const double *levels,
                     const int *nLevelsPtr, const double *tolerancePtr, double *envelope,
                     int *evaluations, double *points, int *pointM, const int *capacityPtr,
                     int *total) {
    const int n = *nPtr, p = *pPtr, m0 = *m0Ptr, nLevels = *nLevelsPtr;
    double *binomial, *logBinomial;
    coefficients(n, &binomial, &logBinomial);
    double *terms = (double *)R_alloc(n + 1, sizeof(double));
    double *scratch = (double *)R_alloc(n + 1, sizeof(double));
    Replay r = {.n = n,
                .p = p,
                .binomial = binomial,
                .logBinomial = logBinomial,
                .terms = terms,
                .scratch = scratch,
                .sum = library_dsum(),
                .points = points,
                .pointM = pointM,
                .capacity = *capacityPtr};
    const int rows = n - m0;
    for (int m = m0; m < n; m++) {
        r.m = m;
        const double prob = (m - 0.375 + 1) / (n - 0.75 + 1);
        const double q = Rf_qchisq(prob, p, 1, 0);
        const double d = Rf_dchisq(q, p, 0);
        const double sd = sqrt(prob * (1 - prob) / (n * R_pow_di(d, 2)));
        for (int j = 0; j < nLevels; j++) {
            const int before = r.count;
            const double x0 = q + Rf_qnorm5(levels[j], 0.0, sd, 1, 0);
            envelope[(m - m0) + j * rows] = quantile(&r, x0, levels[j], *tolerancePtr);
            evaluations[(m - m0) + j * rows] = r.count - before;
        }
    }
    *total = r.count;
}

/* The same Rf_pf and R_pow_di calls, products and additions as the recorded
 * evaluations of G, in a bare loop; sink keeps the work from being dropped. */
void envelope_floor(const int *nPtr, const int *pPtr, const double *points, const int *pointM,
                    const int *countPtr, double *sink) {
    const int n = *nPtr, p = *pPtr, count = *countPtr;
    double *binomial, *logBinomial;
    coefficients(n, &binomial, &logBinomial);
    double total = 0.0;
    for (int e = 0; e < count; e++) {
        const int m = pointM[e];
        const double F = Rf_pf(points[e], p, m - p - 1, 1, 0), Fc = 1 - F;
        double sum = 0.0;
        if (logBinomial == NULL) {
            for (int k = m; k <= n; k++)
                sum += (R_pow_di(F, k) * binomial[k]) * R_pow_di(Fc, n - k);
        } else {
            const double logF = log(F), logFc = log(Fc);
            for (int k = m; k <= n; k++)
                sum += R_FINITE(binomial[k]) ? (R_pow_di(F, k) * binomial[k]) * R_pow_di(Fc, n - k)
                                             : exp(logBinomial[k] + k * logF + (n - k) * logFc);
        }
        total += sum;
    }
    *sink = total;
}
