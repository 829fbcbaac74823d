// The updating forward search: the subset's mean and scatter are carried
// from step to step by one rank-one change per unit that enters or leaves,
// instead of a fresh fit of the subset and of all n units at every step.
//
// No unit's distance is followed at every change. Each change bounds how
// far any unit's distance can move (the mean moves by a known amount in the
// old metric, the metric shrinks or grows by a known factor), and every unit
// carries an interval, kept as two keys in two heaps, that holds its
// distance since it was last computed. A step computes afresh only the units
// whose interval reaches a band around the subset's boundary; the others are
// in the next subset or out of it whatever their distance. A pass over all
// units (a fresh fit) comes only when the wide state's rounding needs it.
//
// Its subsets are those of FStrelk. Every unit computed afresh carries a
// bound on how far its squared distance may lie from FStrelk's (this
// engine's rounding, plus a bound on FStrelk's own); a step whose m + 1
// smallest distances are not separated from the others by these bounds is
// fitted afresh, and where even that leaves the boundary undecided (ties,
// duplicates, singular or nearly singular fits) the step is computed exactly
// as FStrelk computes it, with the subset in FStrelk's order, and the next
// subset chosen by the same sort on the same values.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/BLAS.h>
#include <R_ext/Lapack.h>
#include <R_ext/Utils.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>
#include <Rmath.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

typedef long double wide;

const double unitRoundoff = DBL_EPSILON / 2;
const wide wideRoundoff = LDBL_EPSILON / 2;

// A pivot of the scatter's Cholesky factor whose square is at most this
// times its diagonal element marks a fit as nearly singular: such a step
// is left to the exact computation, which decides how singular fits behave.
const wide nearlySingular = 1e-10L;

// The wide state's relative error, as seen by the squared distances, at
// which a fresh fit replaces it: far below the 1e-10 the distances are held
// to, and reached only after some 10^5 changes on well conditioned data.
const double stateErrorLimit = 1e-12;

// Cells (n a step) that the steps computed as FStrelk computes them, their
// replays and the checks of FStrelk's order may take in one search: some
// thousands of steps at n = 10^5, some hundreds at 10^6.
const double exactBudget = 2e8;

// Growth of the intervals' factors past which they are reset by a fresh
// fit, far from the double range.
const double factorLimit = 1e100;

// The selection band around the boundary is kept between these many units:
// every unit in it is computed afresh at each step.
const int bandLeast = 4, bandMost = 64;

// A 4-ary min-heap of units by key, the keys stored with the units: the
// units' heaps are popped and pushed about a hundred times a step, and
// that is the engine's main cost at large n.
struct Entry {
    double key;
    int unit;
};

struct Heap {
    Entry *entry;
    int size;
};

void heapPush(Heap &h, int unit, double key) {
    int k = h.size++;
    while (k > 0) {
        const int parent = (k - 1) / 4;
        if (!(key < h.entry[parent].key))
            break;
        h.entry[k] = h.entry[parent];
        k = parent;
    }
    h.entry[k].key = key;
    h.entry[k].unit = unit;
}

int heapPop(Heap &h) {
    const int top = h.entry[0].unit;
    const Entry last = h.entry[--h.size];
    const int size = h.size;
    int k = 0;
    for (;;) {
        const int first = 4 * k + 1;
        if (first >= size)
            break;
        int least = first;
        const int end = std::min(first + 4, size);
        for (int c = first + 1; c < end; c++)
            if (h.entry[c].key < h.entry[least].key)
                least = c;
        if (!(h.entry[least].key < last.key))
            break;
        h.entry[k] = h.entry[least];
        k = least;
    }
    if (size > 0)
        h.entry[k] = last;
    return top;
}

// The state of the updating search at subset size m. All arrays come from
// R_alloc; the struct owns nothing.
//
// Distances here are d = sqrt(q), q = z' scatter^-1 z. Since the intervals'
// last reset, the metric's changes have stretched every d by at most the
// product `grow` and shrunk it by at most `shrink`, and the mean's moves
// add at most the sums `drift`: a unit with d in [lo, hi] when grow, shrink,
// driftUp and driftDown had the values G, S, E, F has now
//   d <= grow (hi / G - E + driftUp),  d >= shrink (lo / S + F - driftDown),
// so its keys hi / G - E (inside the subset, in `insideHeap` negated, so
// that the top is the largest) and lo / S + F (outside, in `outsideHeap`)
// stay fixed while the search moves on.
struct Search {
    int n, p, m;
    const double *x; // n x p data, column-major
    double *rows;    // the data by rows (p x n): one unit's values in one cache line
    char *inside;    // n, 1 for the subset's units
    wide *mean;      // p, subset mean
    wide *scatter;   // p x p, sum of squared deviations from the mean
    wide *chol;      // p x p, lower Cholesky factor of the scatter
    double *meanD;   // p, the mean rounded to double
    double *cholD;   // p x p, the factor rounded to double
    double *q;       // n, q of the units computed afresh at this step
    double *err;     // n, bound on this engine's error in q
    double *row;     // p, work: one unit's forward solve
    wide *v, *y;     // p, work vectors of one change
    double kappa;    // ||L||_F ||L^-1||_F of the scatter's factor
    double invNorm;  // ||L^-1||_F
    long changes;    // rank-one changes since the last fresh fit
    wide logDet;     // log det of the scatter
    double grow, shrink, driftUp, driftDown;
    Heap insideHeap, outsideHeap;
    int *current;   // n, the units computed afresh at this step
    int nCurrent;   // their count
    double touched; // units computed afresh outside fresh fits
};

// Cholesky factor of s.scatter into s.chol, with its double copy, the
// condition bound and log det; false when the fit is nearly singular.
bool factor(Search &s) {
    const int p = s.p;
    wide logDet = 0.0L;
    for (int j = 0; j < p; j++) {
        wide d = s.scatter[j + j * p];
        for (int k = 0; k < j; k++)
            d -= s.chol[j + k * p] * s.chol[j + k * p];
        if (!(d > nearlySingular * s.scatter[j + j * p]) || !(d > 0.0L))
            return false;
        const wide pivot = std::sqrt(d);
        s.chol[j + j * p] = pivot;
        logDet += 2.0L * std::log(pivot);
        for (int i = j + 1; i < p; i++) {
            wide e = s.scatter[i + j * p];
            for (int k = 0; k < j; k++)
                e -= s.chol[i + k * p] * s.chol[j + k * p];
            s.chol[i + j * p] = e / pivot;
        }
        for (int i = 0; i < j; i++)
            s.chol[i + j * p] = 0.0L;
    }
    // A column constant in the subset up to rounding is singular too.
    for (int j = 0; j < p; j++) {
        const wide sd = std::sqrt(s.scatter[j + j * p] / (s.m - 1));
        if (sd <= 1e-9L * std::fabs(s.mean[j]))
            return false;
    }
    // ||L^-1||_F from the columns of L^-1 (forward solves of unit vectors).
    wide normL = 0.0L, normInv = 0.0L;
    for (int c = 0; c < p; c++) {
        for (int i = 0; i < p; i++) {
            wide e = (i == c) ? 1.0L : 0.0L;
            for (int k = c; k < i; k++)
                e -= s.chol[i + k * p] * s.y[k];
            s.y[i] = i < c ? 0.0L : e / s.chol[i + i * p];
            if (i >= c)
                normInv += s.y[i] * s.y[i];
            normL += s.chol[i + c * p] * s.chol[i + c * p];
        }
    }
    s.invNorm = static_cast<double>(std::sqrt(normInv));
    s.kappa = static_cast<double>(std::sqrt(normL) * std::sqrt(normInv));
    for (int k = 0; k < p * p; k++)
        s.cholD[k] = static_cast<double>(s.chol[k]);
    for (int j = 0; j < p; j++)
        s.meanD[j] = static_cast<double>(s.mean[j]);
    s.logDet = logDet;
    return true;
}

// Relative error of the rank-one coefficients and of the wide state since
// the last fresh fit, as seen by the squared distances.
double stateError(const Search &s) {
    const double kappa2 = s.kappa * s.kappa;
    return static_cast<double>(wideRoundoff) * kappa2 * (8.0 * s.p + 4.0 * s.changes) +
           4.0 * unitRoundoff;
}

// ||L^-1 (x_i - mean)||^2 by a forward solve in double under the factor
// cholD and the mean meanD: unit i's q afresh, accurate to rounding
// relative to q itself.
double freshQ(const Search &s, const double *meanD, const double *cholD, int i) {
    const int p = s.p;
    const double *unit = s.rows + static_cast<std::ptrdiff_t>(i) * p;
    double q = 0.0;
    for (int j = 0; j < p; j++) {
        double e = unit[j] - meanD[j];
        for (int k = 0; k < j; k++)
            e = e - cholD[j + k * p] * s.row[k];
        s.row[j] = e / cholD[j + j * p];
        q = q + s.row[j] * s.row[j];
    }
    return q;
}

// The terms of the bound on the distance between a unit's q afresh and
// FStrelk's at subset size m: the rounding of the forward solve (relative
// and shift), and this engine's state, FStrelk's QR, triangular solve and
// pairwise mean (slope, meanShift).
struct Bounds {
    double relative, shift, slope, meanShift, meanShift2;
};

Bounds bounds(const Search &s, double maxNorm) {
    const int p = s.p, m = s.m;
    double meanNorm = 0.0;
    for (int j = 0; j < p; j++)
        meanNorm += s.meanD[j] * s.meanD[j];
    meanNorm = std::sqrt(meanNorm);
    Bounds b;
    // The forward solve in double is backward stable: a relative error of
    // at most about 2 (p + 2) u kappa in q, plus the mean's rounding.
    b.relative = 4.0 * (p + 2) * unitRoundoff * s.kappa;
    b.shift = 2.0 * unitRoundoff * s.invNorm * meanNorm;
    const double logm = std::ceil(std::log2(static_cast<double>(m))) + 2.0;
    const double exactRelative =
        unitRoundoff * s.kappa * (4.0 * m * p + 8.0 * p + 8.0) + stateError(s);
    b.meanShift = logm * unitRoundoff * maxNorm * s.invNorm;
    b.meanShift2 = b.meanShift * b.meanShift;
    b.slope = exactRelative + b.meanShift;
    return b;
}

// Unit i's q and its error bound afresh from the current factor.
void computeQ(Search &s, const Bounds &b, int i) {
    const double q = freshQ(s, s.meanD, s.cholD, i);
    s.q[i] = q;
    s.err[i] = b.relative * q + b.shift * (1.0 + q) + b.shift * b.shift;
}

// Unit i, out of both heaps, computed afresh at this step.
void touch(Search &s, const Bounds &b, int i) {
    computeQ(s, b, i);
    s.current[s.nCurrent++] = i;
    s.touched++;
}

// Fresh fit of the subset in s.inside (m units): mean and scatter summed in
// wide precision in unit order, the factor, and every unit's q by a forward
// solve in double, with its error bound; every unit is then computed afresh
// at this step and the intervals start again. False when the fit is nearly
// singular.
bool refresh(Search &s, double maxNorm) {
    const int n = s.n, p = s.p;
    s.insideHeap.size = s.outsideHeap.size = 0;
    s.nCurrent = 0;
    s.grow = s.shrink = 1.0;
    s.driftUp = s.driftDown = 0.0;
    for (int j = 0; j < p; j++) {
        wide sum = 0.0L;
        for (int i = 0; i < n; i++)
            if (s.inside[i])
                sum += s.x[i + static_cast<std::ptrdiff_t>(j) * n];
        s.mean[j] = sum / s.m;
    }
    for (int k = 0; k < p * p; k++)
        s.scatter[k] = 0.0L;
    for (int i = 0; i < n; i++) {
        if (!s.inside[i])
            continue;
        for (int j = 0; j < p; j++)
            s.v[j] = s.x[i + static_cast<std::ptrdiff_t>(j) * n] - s.mean[j];
        for (int c = 0; c < p; c++)
            for (int r = c; r < p; r++)
                s.scatter[r + c * p] += s.v[r] * s.v[c];
    }
    for (int c = 0; c < p; c++)
        for (int r = c + 1; r < p; r++)
            s.scatter[c + r * p] = s.scatter[r + c * p];
    s.changes = 0;
    if (!factor(s))
        return false;
    const Bounds b = bounds(s, maxNorm);
    for (int i = 0; i < n; i++) {
        computeQ(s, b, i);
        s.current[i] = i;
    }
    s.nCurrent = n;
    return true;
}

// One rank-one change: unit `unit` enters (add) or leaves the subset of m
// units. With v = x_unit - mean, w = scatter^-1 v, gamma = v'w, the scatter
// changes by c v v' (c = m / (m + 1) on entry, -m / (m - 1) on exit) and the
// mean by h v (h = 1 / (m + 1), -1 / (m - 1)). Every unit's d = sqrt(q)
// then moves by at most |h| sqrt(gamma) with the mean (in the old metric)
// and by a factor between 1 and 1 / sqrt(1 + c gamma) with the metric (by
// the Sherman-Morrison identity and Cauchy-Schwarz): the intervals' factors
// and drifts follow, widened by the rounding of the wide state. False when
// the change leaves the fit nearly singular; the state is then only fit
// for a fresh fit.
bool change(Search &s, int unit, bool add) {
    const int n = s.n, p = s.p;
    const int m = s.m;
    for (int j = 0; j < p; j++)
        s.v[j] = s.x[unit + static_cast<std::ptrdiff_t>(j) * n] - s.mean[j];
    for (int i = 0; i < p; i++) {
        wide e = s.v[i];
        for (int k = 0; k < i; k++)
            e -= s.chol[i + k * p] * s.y[k];
        s.y[i] = e / s.chol[i + i * p];
    }
    wide gamma = 0.0L;
    for (int i = 0; i < p; i++)
        gamma += s.y[i] * s.y[i];
    const wide c = add ? static_cast<wide>(m) / (m + 1) : -static_cast<wide>(m) / (m - 1);
    const wide h = add ? 1.0L / (m + 1) : -1.0L / (m - 1);
    const wide denominator = 1.0L + c * gamma;
    if (!(denominator > 1e-6L))
        return false;

    const double slack = 1e-12 + 4.0 * stateError(s);
    const double ratio = static_cast<double>(1.0L / std::sqrt(denominator));
    const double shift = static_cast<double>(std::fabs(h) * std::sqrt(gamma)) * (1.0 + slack);
    s.driftUp += shift / s.grow;
    s.driftDown += shift / s.shrink;
    if (add) {
        s.grow *= 1.0 + slack;
        s.shrink *= ratio * (1.0 - slack);
    } else {
        s.grow *= ratio * (1.0 + slack);
        s.shrink *= 1.0 - slack;
    }

    // The wide state: mean and scatter (Welford's updates), then the factor.
    for (int j = 0; j < p; j++)
        s.mean[j] += h * s.v[j];
    for (int col = 0; col < p; col++)
        for (int r = 0; r < p; r++)
            s.scatter[r + col * p] += c * s.v[r] * s.v[col];
    s.inside[unit] = add ? 1 : 0;
    s.m = add ? m + 1 : m - 1;
    s.changes++;
    return factor(s);
}

// Whether the state wants a fresh fit before the next step: its rounding
// near the limit, or the intervals' factors far from one.
bool wantsRefresh(const Search &s) {
    return stateError(s) > stateErrorLimit || s.grow > factorLimit || s.shrink < 1.0 / factorLimit;
}

// FStrelk's step: the fit of the m units in `order` (in that order) and
// every unit's distance under it, with the same operations in the same
// order, so with the same values. Also the mean, covariance and det S as
// FStrelk forms them.
void exactStep(const double *x, int n, int p, const int *order, int m, int scaled, double *dist,
               double *center, double *covariance, double *determinant, double *subsetData,
               double *centered, double *scratch, double *qrWork) {
    const int one = 1;
    const double alpha = 1.0;
    int info = 0;
    for (int i = 0; i < m; i++)
        F77_CALL(dcopy)(&p, x + order[i], &n, centered + i, &n);
    for (int j = 0; j < p; j++)
        center[j] = dsum(m, centered + static_cast<std::ptrdiff_t>(j) * n, 1, scratch) / m;
    for (int j = 0; j < p; j++) {
        double *col = centered + static_cast<std::ptrdiff_t>(j) * n;
        for (int i = 0; i < m; i++)
            col[i] = col[i] - center[j];
    }
    for (int j = 0; j < p; j++)
        F77_CALL(dcopy)
    (&m, centered + static_cast<std::ptrdiff_t>(j) * n, &one,
     subsetData + static_cast<std::ptrdiff_t>(j) * n, &one);
    F77_CALL(dgeqrf)(&m, &p, subsetData, &n, scratch, qrWork, &n, &info);
    for (int j = 0; j < p; j++) {
        const double *from = x + static_cast<std::ptrdiff_t>(j) * n;
        double *to = centered + static_cast<std::ptrdiff_t>(j) * n;
        for (int i = 0; i < n; i++)
            to[i] = from[i] - center[j];
    }
    double d = 1.0;
    for (int j = 0; j < p; j++)
        d = d * subsetData[j + static_cast<std::ptrdiff_t>(j) * n];
    if (d < 0.0)
        d = -d;
    *determinant = (d * d) / R_pow_di(m - 1, p);
    const double scale = scaled ? R_pow(d, 1.0 / p) / std::sqrt(static_cast<double>(m - 1)) : 1.0;
    // S = R'R / (m - 1), from the upper triangle of the factors.
    for (int i = 0; i < p; i++)
        for (int j = 0; j <= i; j++) {
            double sum = 0.0;
            for (int k = 0; k <= j; k++)
                sum += subsetData[k + static_cast<std::ptrdiff_t>(i) * n] *
                       subsetData[k + static_cast<std::ptrdiff_t>(j) * n];
            covariance[j + i * p] = covariance[i + j * p] = sum / (m - 1);
        }
    F77_CALL(dtrsm)
    ("R", "U", "N", "N", &n, &p, &alpha, subsetData, &n, centered, &n FCONE FCONE FCONE FCONE);
    for (int i = 0; i < n; i++) {
        const double q = F77_CALL(ddot)(&p, centered + i, &n, centered + i, &n);
        dist[i] = std::sqrt(q * (m - 1));
        if (scaled)
            dist[i] = dist[i] * scale;
    }
}

// The units in FStrelk's order of `dist` (rsort_with_index from the
// identity; on distinct values this is also the order of its fast path).
void exactOrder(int n, const double *dist, double *values, int *order) {
    std::memcpy(values, dist, n * sizeof(double));
    for (int i = 0; i < n; i++)
        order[i] = i;
    rsort_with_index(values, order, n);
}

// Whether units a and b have the same values.
bool sameRow(const double *x, int n, int p, int a, int b) {
    for (int j = 0; j < p; j++)
        if (!(x[a + static_cast<std::ptrdiff_t>(j) * n] ==
              x[b + static_cast<std::ptrdiff_t>(j) * n]))
            return false;
    return true;
}

// An array of `count` wide values from R_alloc, which aligns for doubles
// only: over-allocated and aligned here.
wide *wideArray(int count) {
    const std::uintptr_t align = alignof(wide);
    char *raw = R_alloc(static_cast<std::size_t>(count) * sizeof(wide) + align, 1);
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + align - 1) & ~(align - 1);
    return reinterpret_cast<wide *>(at);
}

// The units that enter (unit + 1) and leave (-(unit + 1)) the subset,
// step after step: the subsets of every step in 4 bytes a change. The
// buffer doubles when full (the old one is R's until the call returns).
struct Moves {
    int *value;
    R_xlen_t size, capacity;
};

void record(Moves &moves, int value) {
    if (moves.size == moves.capacity) {
        int *wider = reinterpret_cast<int *>(R_alloc(2 * moves.capacity, sizeof(int)));
        std::memcpy(wider, moves.value, moves.size * sizeof(int));
        moves.value = wider;
        moves.capacity *= 2;
    }
    moves.value[moves.size++] = value;
}

// Progress of a long search on R's console: after the first two seconds,
// at most once a second, the step reached and the time left, estimated
// from the time so far, the steps' costs taken as even.
struct Progress {
    std::chrono::steady_clock::time_point begin, last;
    bool shown;
};

void reportProgress(Progress &progress, int t, int steps, int m, int n) {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - progress.begin).count();
    if (elapsed < 2.0 || std::chrono::duration<double>(now - progress.last).count() < 1.0)
        return;
    const double left = elapsed * (steps - t - 1) / (t + 1);
    Rprintf("\rforward search: m = %d of %d, about %.0f s left   ", m, n, left);
    R_FlushConsole();
    progress.last = now;
    progress.shown = true;
}

SEXP element(SEXP list, int k, SEXPTYPE type, R_xlen_t length) {
    SEXP v = Rf_allocVector(type, length);
    SET_VECTOR_ELT(list, k, v);
    return v;
}

} // namespace

// The updating forward search through .Call, with the outputs of FStrelk.
//
//   x        n x p double matrix
//   start    the m0 start units, 0-based, in order
//   monitor  nine ints, FStrelk's monitor flags
//   scaled   int flag: distances under S / det(S)^(1/p)
//   every    int: a fresh fit at least every `every` steps (0: only where
//            the wide state's rounding asks for one)
//   progress int flag: report progress on the console (see reportProgress)
// Returns a list: the nine statistics (length 0 when not monitored, laid
// out as FStrelk's), sorted (the units by distance at m = n, 0-based), dist
// (those distances ascending), center (the mean of all units) and counts
// (steps computed exactly, fresh fits, rank-one changes, units computed
// afresh outside fresh fits, steps replayed as FStrelk runs them, steps
// decided past the budget of exact computation), moves (the units that enter,
// unit + 1, and leave, -(unit + 1), the subset, 1-based, step after step) and moveCounts (how many
// of them from each step to the next).
extern "C" attribute_hidden SEXP fs_update_search(SEXP xS, SEXP startS, SEXP monitorS, SEXP scaledS,
                                                  SEXP everyS, SEXP progressS) {
    const int n = Rf_nrows(xS);
    const int p = Rf_ncols(xS);
    const double *x = REAL(xS);
    const int m0 = LENGTH(startS);
    const int *start = INTEGER(startS);
    const int *flag = INTEGER(monitorS);
    const int scaled = Rf_asInteger(scaledS);
    const int every = std::max(0, Rf_asInteger(everyS));
    const int showProgress = Rf_asInteger(progressS);
    Progress progress;
    progress.begin = progress.last = std::chrono::steady_clock::now();
    progress.shown = false;
    auto checked = progress.begin;
    const int steps = n - m0 + 1;
    const R_xlen_t cells = static_cast<R_xlen_t>(n) * steps;
    const R_xlen_t packed = static_cast<R_xlen_t>(p) * (p + 1) / 2;

    const char *names[] = {"distances",    "means",     "covariances", "determinants",
                           "membership",   "maxInside", "mthDistance", "minOutside",
                           "nextDistance", "sorted",    "dist",        "center",
                           "counts",       "moves",     "moveCounts",  ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    double *distances = REAL(element(out, 0, REALSXP, flag[0] ? cells : 0));
    double *means = REAL(element(out, 1, REALSXP, flag[1] ? static_cast<R_xlen_t>(steps) * p : 0));
    double *covariances = REAL(element(out, 2, REALSXP, flag[2] ? steps * packed : 0));
    double *determinants = REAL(element(out, 3, REALSXP, flag[3] ? steps : 0));
    int *membership = INTEGER(element(out, 4, INTSXP, flag[4] ? cells : 0));
    double *maxInside = REAL(element(out, 5, REALSXP, flag[5] ? steps : 0));
    double *mthDistance = REAL(element(out, 6, REALSXP, flag[6] ? steps : 0));
    double *minOutside = REAL(element(out, 7, REALSXP, flag[7] ? steps : 0));
    double *nextDistance = REAL(element(out, 8, REALSXP, flag[8] ? steps : 0));
    int *sortedOut = INTEGER(element(out, 9, INTSXP, n));
    double *distOut = REAL(element(out, 10, REALSXP, n));
    double *centerOut = REAL(element(out, 11, REALSXP, p));
    double *counts = REAL(element(out, 12, REALSXP, 6));
    if (flag[4])
        std::memset(membership, 0, cells * sizeof(int));
    if (flag[7])
        minOutside[steps - 1] = 0.0;
    if (flag[8])
        nextDistance[steps - 1] = 0.0;

    const std::size_t np = static_cast<std::size_t>(n) * p;
    auto doubles = [](std::size_t count) {
        return reinterpret_cast<double *>(R_alloc(count, sizeof(double)));
    };
    auto ints = [](std::size_t count) {
        return reinterpret_cast<int *>(R_alloc(count, sizeof(int)));
    };
    Search s;
    s.n = n;
    s.p = p;
    s.x = x;
    s.inside = R_alloc(n, 1);
    s.rows = doubles(np);
    for (int j = 0; j < p; j++)
        for (int i = 0; i < n; i++)
            s.rows[static_cast<std::ptrdiff_t>(i) * p + j] =
                x[i + static_cast<std::ptrdiff_t>(j) * n];
    s.mean = wideArray(p);
    s.scatter = wideArray(p * p);
    s.chol = wideArray(p * p);
    s.meanD = doubles(p);
    s.cholD = doubles(p * p);
    s.q = doubles(n);
    s.err = doubles(n);
    s.row = doubles(p);
    s.v = wideArray(p);
    s.y = wideArray(p);
    for (Heap *h : {&s.insideHeap, &s.outsideHeap}) {
        h->entry = reinterpret_cast<Entry *>(R_alloc(n, sizeof(Entry)));
        h->size = 0;
    }
    s.current = ints(n);
    s.nCurrent = 0;
    s.touched = 0;
    // The factor before the last step's changes, for FStrelk's order of the
    // subset should the next step be computed exactly.
    double *previousMean = doubles(p);
    double *previousChol = doubles(p * p);
    Bounds previousBounds = {0.0, 0.0, 0.0, 0.0, 0.0};
    double *values = doubles(n);
    // FStrelk's order of the subset of size checkpointSize at the last step
    // computed exactly (or the start), from which it can be replayed.
    int *checkpoint = ints(n);
    int checkpointSize = m0;
    std::memcpy(checkpoint, start, m0 * sizeof(int));
    double replayed = 0, unproven = 0, exactCells = 0;
    // The exact step's work and its order of the subset.
    double *subsetData = doubles(np);
    double *centered = doubles(np);
    double *center = doubles(p);
    double *covariance = doubles(p * p);
    double *scratch = doubles(n);
    double *qrWork = doubles(n);
    double *dist = doubles(n);
    double *previous = doubles(n);
    int *order = ints(n);
    int *rank = ints(n);
    int *band = ints(n);
    int *entering = ints(n);
    int *leaving = ints(n);
    char *nextInside = R_alloc(n, 1);
    Moves moves;
    moves.capacity = std::max(n, 16);
    moves.value = ints(moves.capacity);
    moves.size = 0;
    int *moveCounts = INTEGER(element(out, 14, INTSXP, steps));
    std::memset(moveCounts, 0, steps * sizeof(int));

    double maxNorm = 0.0;
    for (int j = 0; j < p; j++) {
        double largest = 0.0;
        for (int i = 0; i < n; i++)
            largest = std::max(largest, std::fabs(x[i + static_cast<std::ptrdiff_t>(j) * n]));
        maxNorm += largest * largest;
    }
    maxNorm = std::sqrt(maxNorm);

    std::fill_n(s.inside, n, 0);
    for (int i = 0; i < m0; i++) {
        s.inside[start[i]] = 1;
        order[i] = start[i];
    }
    s.m = m0;
    bool orderKnown = true; // order[0 .. m-1] is FStrelk's order of the subset
    bool fresh = refresh(s, maxNorm);
    bool usable = fresh; // the state holds a nonsingular fit of the subset
    int sinceFresh = 0;
    double centre = -1.0, width = 1e-2; // the selection band, relative to its centre
    double exactSteps = 0, refreshes = 1, changes = 0;

    for (int m = m0, t = 0; m <= n; m++, t++) {
        // A fresh fit where the state's rounding asks for one, every `every`
        // steps if asked, and where the last change failed.
        if (!usable || (!fresh && (wantsRefresh(s) || (every > 0 && sinceFresh >= every)))) {
            usable = refresh(s, maxNorm);
            fresh = true;
            sinceFresh = 0;
            refreshes++;
        }
        const int needed = m < n ? m + 1 : n;
        bool decided = false;
        double scale = 1.0;
        Bounds b = {0.0, 0.0, 0.0, 0.0, 0.0};
        // The units of the largest q inside and the smallest outside, of the
        // m-th and (m + 1)-th smallest, and those that enter and leave.
        int inMax = -1, outMin = -1, mth = -1, next = -1, nIn = 0, nOut = 0;
        while (usable) {
            b = bounds(s, maxNorm);
            const double *q = s.q;
            const char *inside = s.inside;
            const double *err = s.err;
            const double slope = b.slope, absolute = b.meanShift + b.meanShift2;
            auto bound = [=](int i) { return err[i] + slope * q[i] + absolute; };
            auto smaller = [q](int a, int b) { return q[a] < q[b] || (q[a] == q[b] && a < b); };
            if (m == n) {
                while (s.insideHeap.size > 0)
                    touch(s, b, heapPop(s.insideHeap));
                while (s.outsideHeap.size > 0)
                    touch(s, b, heapPop(s.outsideHeap));
                for (int k = 0; k < s.nCurrent; k++) {
                    const int i = s.current[k];
                    if (inMax < 0 || q[i] > q[inMax])
                        inMax = i;
                }
                mth = inMax;
                decided = true;
                break;
            }

            // The m + 1 smallest q, by value and then unit, by selection in a
            // band around the last boundary. The units whose interval reaches
            // the band are computed afresh; the others inside the subset lie
            // below the band (they stay), those outside above it (they stay
            // out). The fresh units sort into those below the band, in it and
            // above it; a band that does not hold the boundary is widened.
            double upper = -DBL_MAX, lower = DBL_MAX;
            for (;;) {
                double lo = -DBL_MAX, hi = DBL_MAX;
                if (centre >= 0.0 && width < 1e6) {
                    const double half = width * (centre + DBL_MIN);
                    lo = centre - half;
                    hi = centre + half;
                }
                // The units whose FStrelk q could reach the band.
                const double reachLo = (lo - absolute) / (1.0 + slope) * (1.0 - 1e-12);
                const double reachHi =
                    slope < 0.5 ? (hi + absolute) / (1.0 - slope) * (1.0 + 1e-12) : DBL_MAX;
                const bool allIn = lo == -DBL_MAX || !(reachLo > 0.0);
                const bool allOut = hi == DBL_MAX || reachHi == DBL_MAX;
                const double reachLoD = allIn ? 0.0 : std::sqrt(reachLo);
                const double reachHiD = allOut ? 0.0 : std::sqrt(reachHi);
                while (s.insideHeap.size > 0) {
                    const double upperD = s.grow * (s.driftUp - s.insideHeap.entry[0].key);
                    if (!allIn && upperD < reachLoD)
                        break;
                    touch(s, b, heapPop(s.insideHeap));
                }
                while (s.outsideHeap.size > 0) {
                    const double lowerD = s.shrink * (s.outsideHeap.entry[0].key - s.driftDown);
                    if (!allOut && lowerD > reachHiD)
                        break;
                    touch(s, b, heapPop(s.outsideHeap));
                }

                int below = s.insideHeap.size, inBand = 0;
                upper = below > 0 ? lo : -DBL_MAX;
                lower = s.outsideHeap.size > 0 ? hi : DBL_MAX;
                nIn = nOut = 0;
                inMax = outMin = -1;
                for (int k = 0; k < s.nCurrent; k++) {
                    const int i = s.current[k];
                    const double qi = q[i];
                    const bool in = inside[i];
                    if (qi < lo) {
                        below++;
                        upper = std::max(upper, qi + bound(i));
                        if (!in)
                            entering[nIn++] = i;
                    } else if (qi > hi) {
                        lower = std::min(lower, qi - bound(i));
                        if (in)
                            leaving[nOut++] = i;
                    } else {
                        band[inBand++] = i;
                    }
                    if (in) {
                        if (inMax < 0 || qi > q[inMax])
                            inMax = i;
                    } else if (outMin < 0 || qi < q[outMin]) {
                        outMin = i;
                    }
                }
                if (below > m - 1 || below + inBand < m + 1) {
                    width *= 4.0;
                    continue;
                }
                const int at = m - below; // the (m + 1)-th smallest in the band
                std::nth_element(band, band + at, band + inBand, smaller);
                next = band[at];
                mth = band[0];
                for (int k = 0; k <= at; k++) {
                    const int i = band[k];
                    upper = std::max(upper, q[i] + bound(i));
                    if (!inside[i])
                        entering[nIn++] = i;
                    if (k < at && q[i] > q[mth])
                        mth = i;
                }
                for (int k = at + 1; k < inBand; k++) {
                    const int i = band[k];
                    lower = std::min(lower, q[i] - bound(i));
                    if (inside[i])
                        leaving[nOut++] = i;
                }
                // A band of a few units around the next boundary.
                if (inBand > bandMost)
                    width *= 0.5;
                else if (inBand < bandLeast)
                    width *= 2.0;
                width = std::min(width, 1e6);
                centre = q[next];
                break;
            }
            if (upper < lower && inMax >= 0 && outMin >= 0) {
                decided = true;
                break;
            }
            // A fresh fit narrows the bound only where this engine's own
            // rounding is a fair part of it; FStrelk's own part grows with m.
            if (fresh || stateError(s) < 0.01 * b.slope)
                break;
            usable = refresh(s, maxNorm);
            fresh = true;
            sinceFresh = 0;
            refreshes++;
        }

        if (!decided) {
            // The step goes to FStrelk's own computation, with the subset in
            // FStrelk's order. Where the last step was not exact, that order
            // is FStrelk's sort of the last step's distances, which this
            // engine knows to its bounds only: its own sort is FStrelk's
            // where every two neighbours in it are apart by more than their
            // bounds, or are the same row (equal in both engines); elsewhere
            // the steps since the last exact one are replayed as FStrelk
            // runs them. All this costs n a step, within exactBudget cells;
            // past it the step is decided by this engine's own distances
            // (FStrelk's rounding alone could then decide otherwise).
            bool haveOrder = orderKnown;
            if (!haveOrder && exactCells + n <= exactBudget) {
                exactCells += n;
                const double *q = previous;
                for (int i = 0; i < n; i++)
                    values[i] = freshQ(s, previousMean, previousChol, i);
                for (int i = 0; i < n; i++)
                    previous[i] = std::sqrt(std::max(values[i], 0.0));
                exactOrder(n, previous, scratch, rank);
                const Bounds &pb = previousBounds;
                auto bound = [&](double v) {
                    return pb.relative * v + pb.shift * (1.0 + v) + pb.shift * pb.shift +
                           pb.slope * v + pb.meanShift + pb.meanShift2;
                };
                bool certain = true;
                for (int k = 1; k < m && certain; k++) {
                    const int a = rank[k - 1], c = rank[k];
                    if (q[a] == q[c])
                        certain = sameRow(x, n, p, a, c);
                    else
                        certain = values[a] + bound(values[a]) < values[c] - bound(values[c]);
                }
                if (certain) {
                    std::memcpy(order, rank, m * sizeof(int));
                    haveOrder = true;
                } else if (exactCells + static_cast<double>(m - checkpointSize) * n <=
                           exactBudget) {
                    for (int size = checkpointSize; size < m; size++) {
                        double unused = 0.0;
                        exactStep(x, n, p, checkpoint, size, scaled, dist, center, covariance,
                                  &unused, subsetData, centered, scratch, qrWork);
                        exactOrder(n, dist, scratch, rank);
                        std::memcpy(checkpoint, rank, (size + 1) * sizeof(int));
                        replayed++;
                        exactCells += n;
                    }
                    std::memcpy(order, checkpoint, m * sizeof(int));
                    haveOrder = true;
                }
            }
            if (!haveOrder) {
                unproven++;
                if (usable && inMax >= 0 && outMin >= 0 && m < n) {
                    decided = true;
                } else {
                    // No selection to go by: FStrelk's step in this engine's
                    // order of the subset.
                    for (int i = 0; i < n; i++)
                        previous[i] =
                            std::sqrt(std::max(freshQ(s, previousMean, previousChol, i), 0.0));
                    exactOrder(n, previous, scratch, rank);
                    std::memcpy(order, rank, m * sizeof(int));
                }
            }
        }

        if (decided) {
            // The step's statistics from the units computed afresh at this
            // step, whose q are those of a forward solve under the factor.
            if (scaled)
                scale = static_cast<double>(
                    std::exp((s.logDet - p * std::log(static_cast<wide>(m - 1))) / (2.0L * p)));
            const double factorD = (m - 1) * scale * scale;
            auto distance = [&](int i) { return std::sqrt(s.q[i] * factorD); };
            if (flag[0] || m == n)
                for (int i = 0; i < n; i++)
                    dist[i] = std::sqrt(freshQ(s, s.meanD, s.cholD, i) * factorD);
            if (flag[0])
                std::memcpy(distances + static_cast<R_xlen_t>(t) * n, dist, n * sizeof(double));
            if (flag[1])
                for (int j = 0; j < p; j++)
                    means[t + static_cast<R_xlen_t>(j) * steps] = s.meanD[j];
            if (flag[2])
                for (int i = 0; i < p; i++)
                    for (int j = 0; j <= i; j++)
                        covariances[t + static_cast<R_xlen_t>(i * (i + 1) / 2 + j) * steps] =
                            static_cast<double>(s.scatter[j + i * p] / (m - 1));
            if (flag[3])
                determinants[t] = static_cast<double>(
                    std::exp(s.logDet - p * std::log(static_cast<wide>(m - 1))));
            if (flag[5])
                maxInside[t] = distance(inMax);
            if (flag[6])
                mthDistance[t] = distance(mth);
            if (flag[7] && m < n)
                minOutside[t] = distance(outMin);
            if (flag[8] && m < n)
                nextDistance[t] = distance(next);
            if (flag[4])
                for (int i = 0; i < n; i++)
                    if (s.inside[i])
                        membership[i + static_cast<R_xlen_t>(t) * n] = 1;
            if (m == n)
                break;
            // The next subset. The factor is kept for FStrelk's order of it,
            // and the units computed afresh get their intervals as they stand
            // before the changes.
            std::memcpy(previousMean, s.meanD, p * sizeof(double));
            std::memcpy(previousChol, s.cholD, p * p * sizeof(double));
            previousBounds = b;
            const double grow = s.grow, shrink = s.shrink;
            const double driftUp = s.driftUp, driftDown = s.driftDown;
            orderKnown = false;
            // Entries first, so that an exit never leaves fewer than m units.
            for (int k = 0; k < nIn && usable; k++)
                usable = change(s, entering[k], true);
            for (int k = 0; k < nOut && usable; k++)
                usable = change(s, leaving[k], false);
            changes += nIn + nOut;
            for (int k = 0; k < nIn; k++)
                record(moves, entering[k] + 1);
            for (int k = 0; k < nOut; k++)
                record(moves, -(leaving[k] + 1));
            moveCounts[t] = nIn + nOut;
            if (usable) {
                const double slope = b.slope, absolute = b.meanShift + b.meanShift2;
                for (int k = 0; k < s.nCurrent; k++) {
                    const int i = s.current[k];
                    const double qi = s.q[i], bi = s.err[i] + slope * qi + absolute;
                    if (s.inside[i])
                        heapPush(s.insideHeap, i, driftUp - std::sqrt(qi + bi) / grow);
                    else
                        heapPush(s.outsideHeap, i,
                                 std::sqrt(std::max(qi - bi, 0.0)) / shrink + driftDown);
                }
                s.nCurrent = 0;
            } else {
                for (int k = 0; k < nIn; k++)
                    s.inside[entering[k]] = 1;
                for (int k = 0; k < nOut; k++)
                    s.inside[leaving[k]] = 0;
                s.m = m + 1;
            }
            fresh = false;
            sinceFresh++;
        } else {
            // FStrelk's own step, with the subset in its order: that of the
            // last step's distances where that step was not exact.
            exactSteps++;
            exactCells += n;
            double determinant = 0.0;
            exactStep(x, n, p, order, m, scaled, dist, center, covariance, &determinant, subsetData,
                      centered, scratch, qrWork);
            if (flag[0])
                std::memcpy(distances + static_cast<R_xlen_t>(t) * n, dist, n * sizeof(double));
            if (flag[1])
                for (int j = 0; j < p; j++)
                    means[t + static_cast<R_xlen_t>(j) * steps] = center[j];
            if (flag[2])
                for (int i = 0; i < p; i++)
                    for (int j = 0; j <= i; j++)
                        covariances[t + static_cast<R_xlen_t>(i * (i + 1) / 2 + j) * steps] =
                            covariance[j + i * p];
            if (flag[3])
                determinants[t] = determinant;
            if (flag[4])
                for (int k = 0; k < m; k++)
                    membership[order[k] + static_cast<R_xlen_t>(t) * n] = 1;
            if (flag[5]) {
                double running = 0.0;
                for (int k = 0; k < m; k++)
                    if (dist[order[k]] > running)
                        running = dist[order[k]];
                maxInside[t] = running;
            }
            if (flag[7] && m < n) {
                double running = DBL_MAX;
                for (int i = 0; i < n; i++)
                    if (!s.inside[i] && dist[i] < running)
                        running = dist[i];
                minOutside[t] = running;
            }
            exactOrder(n, dist, previous, rank);
            if (flag[6])
                mthDistance[t] = previous[m - 1];
            if (flag[8] && m < n)
                nextDistance[t] = previous[m];
            if (m == n)
                break;
            std::memcpy(order, rank, needed * sizeof(int));
            orderKnown = true;
            std::memcpy(checkpoint, order, needed * sizeof(int));
            checkpointSize = needed;
            std::fill_n(nextInside, n, 0);
            for (int k = 0; k < needed; k++)
                nextInside[order[k]] = 1;
            const R_xlen_t before = moves.size;
            for (int i = 0; i < n; i++)
                if (nextInside[i] && !s.inside[i])
                    record(moves, i + 1);
            for (int i = 0; i < n; i++)
                if (!nextInside[i] && s.inside[i])
                    record(moves, -(i + 1));
            moveCounts[t] = static_cast<int>(moves.size - before);
            std::fill_n(s.inside, n, 0);
            for (int k = 0; k < needed; k++)
                s.inside[order[k]] = 1;
            s.m = m + 1;
            usable = refresh(s, maxNorm);
            fresh = true;
            sinceFresh = 0;
            refreshes++;
        }
        // Ctrl-C stops the search between steps (all memory is R's), checked
        // every 10 ms: a step may take microseconds.
        const auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - checked).count() >= 0.01) {
            checked = now;
            R_CheckUserInterrupt();
            if (showProgress)
                reportProgress(progress, t, steps, m, n);
        }
    }

    if (progress.shown) {
        Rprintf("\n");
        R_FlushConsole();
    }
    // The last step: the units by distance, and the mean of all units.
    exactOrder(n, dist, distOut, sortedOut);
    for (int j = 0; j < p; j++) {
        wide sum = 0.0L;
        for (int i = 0; i < n; i++)
            sum += x[i + static_cast<std::ptrdiff_t>(j) * n];
        centerOut[j] = static_cast<double>(sum / n);
    }
    counts[0] = exactSteps;
    counts[1] = refreshes;
    counts[2] = changes;
    counts[3] = s.touched;
    counts[4] = replayed;
    counts[5] = unproven;
    int *movesOut = INTEGER(element(out, 13, INTSXP, moves.size));
    std::memcpy(movesOut, moves.value, moves.size * sizeof(int));
    UNPROTECT(1);
    return out;
}
