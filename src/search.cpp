// The forward search: pairwise summation, the search from one starting
// subset, and the driver that repeats it from many starting subsets.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/BLAS.h>
#include <R_ext/Lapack.h>
#include <R_ext/Utils.h>
#include <Rmath.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// to[i] = from[2i] + from[2i+1] for i = 0 .. pairs-1, from and to disjoint.
// Two sums per iteration, which the compiler packs; each is the same
// addition either way.
void addAdjacent(int pairs, const double *__restrict from, double *__restrict to) {
    int i = 0;
    for (; i + 1 < pairs; i += 2) {
        to[i] = from[2 * i] + from[2 * i + 1];
        to[i + 1] = from[2 * i + 2] + from[2 * i + 3];
    }
    if (i < pairs)
        to[i] = from[2 * i] + from[2 * i + 1];
}

} // namespace

// Pairwise summation over a balanced tree: each pass adds adjacent values
// from the left, an odd value at the end of a pass joins the pass's last sum,
// and the sums of a pass are stored in scratch directly behind those of the
// pass before. The order of the additions is fixed because it decides the
// last bits of the subset means and of the envelope probabilities.
//
//   count    number of terms; a count below 1 is the empty sum, 0.0
//   values   term i at values[i * stride]; only read
//   stride   distance between terms; used by the first pass only
//   scratch  work array of count - popcount(count) doubles (at most count - 1);
//            untouched when count is 1
double dsum(int count, const double *values, int stride, double *scratch) {
    if (count < 1)
        return 0.0;
    if (count == 1)
        return values[0];

    // First pass: reads the caller's strided terms.
    int terms = count;
    int pairs = terms / 2;
    double *sums = scratch;
    if (stride == 1)
        addAdjacent(pairs, values, sums);
    else
        for (int i = 0; i < pairs; i++)
            sums[i] = values[(2 * i) * stride] + values[(2 * i + 1) * stride];
    if (terms % 2 == 1)
        sums[pairs - 1] = sums[pairs - 1] + values[(terms - 1) * stride];

    // Further passes: the previous pass's sums, contiguous.
    while (pairs > 1) {
        const double *previous = sums;
        terms = pairs;
        pairs = terms / 2;
        sums = sums + terms;
        addAdjacent(pairs, previous, sums);
        if (terms % 2 == 1)
            sums[pairs - 1] = sums[pairs - 1] + previous[terms - 1];
    }
    return sums[0];
}

namespace {

// to[i] = from[i] - c for i = 0 .. count-1, from and to disjoint. Written in
// pairs so that the compiler may use packed subtractions; every difference is
// the same correctly rounded operation either way.
void subtract(int count, const double *__restrict from, double c, double *__restrict to) {
    int i = 0;
    for (; i + 1 < count; i += 2) {
        to[i] = from[i] - c;
        to[i + 1] = from[i + 1] - c;
    }
    if (i < count)
        to[i] = from[i] - c;
}

// values[i] = values[i] - c for i = 0 .. count-1, in pairs as above.
void subtractInPlace(int count, double c, double *values) {
    int i = 0;
    for (; i + 1 < count; i += 2) {
        values[i] = values[i] - c;
        values[i + 1] = values[i + 1] - c;
    }
    if (i < count)
        values[i] = values[i] - c;
}

// Fits the subset of m = subsetSize units, given by their indices in
// `subset`, and computes every unit's distance under the fit. On return
// center holds the subset mean, subsetData the QR factors of the centred
// subset rows (R in its upper triangle), centered every unit minus the mean
// times R^-1, dist the distances (under S / det(S)^(1/p) when scaled is
// nonzero) and scratch the Householder scalars. A non-null determinant
// receives det S. qrWork is the factorisation's work array of n doubles.
void fitAndMeasure(const double *x, int n, int p, const int *subset, int subsetSize, int scaled,
                   double *determinant, double *subsetData, double *centered, double *center,
                   double *dist, double *scratch, double *qrWork) {
    const int one = 1;
    const double alpha = 1.0; // dtrsm's multiplier of the right-hand side
    int info = 0;

    // Gather the subset's rows, in subset order, into rows 0 .. m-1.
    for (int i = 0; i < subsetSize; i++)
        F77_CALL(dcopy)(&p, x + subset[i], &n, centered + i, &n);

    // Subset mean, summed in subset order.
    for (int j = 0; j < p; j++)
        center[j] = dsum(subsetSize, centered + j * n, 1, scratch) / subsetSize;

    // Centre the subset rows and factorise them: R in subsetData.
    for (int j = 0; j < p; j++)
        subtractInPlace(subsetSize, center[j], centered + j * n);
    for (int j = 0; j < p; j++)
        F77_CALL(dcopy)(&subsetSize, centered + j * n, &one, subsetData + j * n, &one);
    F77_CALL(dgeqrf)(&subsetSize, &p, subsetData, &n, scratch, qrWork, &n, &info);

    // Every unit minus the subset mean.
    for (int j = 0; j < p; j++)
        subtract(n, x + j * n, center[j], centered + j * n);

    // |det R|, whence det S = det(R)^2 / (m-1)^p and the scale factor
    // det(S)^(1/(2p)) that gives S / det(S)^(1/p) determinant 1.
    double scale = 1.0;
    if (scaled || determinant != nullptr) {
        double d = 1.0;
        for (int j = 0; j < p; j++)
            d = d * subsetData[j + j * n];
        if (d < 0.0)
            d = -d;
        if (determinant != nullptr)
            *determinant = (d * d) / R_pow_di(subsetSize - 1, p);
        if (scaled)
            scale = R_pow(d, 1.0 / p) / std::sqrt(static_cast<double>(subsetSize - 1));
    }

    // Rows times R^-1; a row's squared norm times (m-1) is its squared
    // Mahalanobis distance under S.
    F77_CALL(dtrsm)
    ("R", "U", "N", "N", &n, &p, &alpha, subsetData, &n, centered, &n FCONE FCONE FCONE FCONE);
    for (int i = 0; i < n; i++) {
        const double q = F77_CALL(ddot)(&p, centered + i, &n, centered + i, &n);
        dist[i] = std::sqrt(q * (subsetSize - 1));
        if (scaled)
            dist[i] = dist[i] * scale;
    }
}

// Subset covariance S = R'R / (m - 1) from the triangular factor R, stored in
// row t of the packed T x p(p+1)/2 covariances: element (j, i), j <= i, in
// column i(i+1)/2 + j. Clears the Householder vectors below R's diagonal in
// subsetData and overwrites the leading p x p block of centered with R'.
void storeCovariance(int n, int p, int m, int t, int steps, double *subsetData, double *centered,
                     double *covariance, double *covariances) {
    for (int j = 0; j < p; j++)
        for (int i = j + 1; i < p; i++)
            subsetData[i + j * n] = 0.0;
    const int one = 1;
    for (int i = 0; i < p; i++)
        F77_CALL(dcopy)(&p, subsetData + i * n, &one, centered + i, &n);
    const double alpha = 1.0, beta = 0.0;
    F77_CALL(dgemm)
    ("N", "N", &p, &p, &p, &alpha, centered, &n, subsetData, &n, &beta, covariance, &p FCONE FCONE);
    const double divisor = m - 1;
    for (int k = 0; k < p * p; k++)
        covariance[k] = covariance[k] / divisor;
    for (int i = 0; i < p; i++)
        for (int j = 0; j <= i; j++)
            covariances[t + (i * (i + 1) / 2 + j) * steps] = covariance[j + i * p];
}

// Largest distance among the m subset units, scanned in subset order.
void storeMaxInside(int m, int t, const int *subset, const double *dist, double *maxInside) {
    double running = 0.0;
    maxInside[t] = running;
    for (int k = 0; k < m; k++) {
        if (dist[subset[k]] > running)
            running = dist[subset[k]];
        maxInside[t] = running;
    }
}

// Smallest distance among the n - m units outside the subset, scanned in
// unit order. `mark` is a work array of n ints (the step's sort target, free
// until the sort): the subset's units are marked in it, so that one walk over
// 0 .. n-1 visits exactly the others.
void storeMinOutside(int n, int m, int t, const int *subset, const double *dist, int *mark,
                     double *minOutside) {
    for (int j = 0; j < n; j++)
        mark[j] = 0;
    for (int k = 0; k < m; k++)
        mark[subset[k]] = 1;
    double running = DBL_MAX;
    minOutside[t] = running;
    for (int j = 0; j < n; j++) {
        if (mark[j])
            continue;
        if (dist[j] < running)
            running = dist[j];
        minOutside[t] = running;
    }
}

static_assert(sizeof(double) == sizeof(std::uint64_t), "a key holds a double's bits");

// Bits needed for a unit index 0 .. n-1.
int unitBits(int n) {
    int bits = 0;
    while ((1L << bits) < n)
        bits++;
    return bits;
}

// Fills key[i] for the units in `seed` order (identity when seed is null),
// the lowest `bits` bits the unit; false when some distance is NaN or
// carries a sign bit.
bool distanceKeys(int n, int bits, const double *dist, const int *seed, std::uint64_t *key) {
    const std::uint64_t unitMask = (std::uint64_t(1) << bits) - 1;
    const std::uint64_t infinity = 0x7FF0000000000000u; // bits of +Inf
    std::uint64_t largest = 0;
    for (int i = 0; i < n; i++) {
        const int unit = seed == nullptr ? i : seed[i];
        std::uint64_t pattern;
        std::memcpy(&pattern, dist + unit, sizeof pattern);
        largest = std::max(largest, pattern);
        key[i] = (pattern & ~unitMask) | static_cast<std::uint64_t>(unit);
    }
    return largest <= infinity;
}

// Insertion sort of distinct keys that are nearly in order, as successive
// steps leave them. The four largest keys of the sorted prefix are held in
// locals, and a new key that belongs among them is merged by minima and
// maxima, without a branch; only a key that belongs deeper is inserted into
// memory, element by element. Returns false, with the keys some permutation
// of their input, once such insertions have moved more than `budget` keys.
bool insertionSort(std::uint64_t *key, int n, long budget) {
    const int window = 4;
    for (int i = 1; i < window && i < n; i++) {
        const std::uint64_t x = key[i];
        int j = i;
        for (; j > 0 && key[j - 1] > x; j--)
            key[j] = key[j - 1];
        key[j] = x;
    }
    if (n <= window)
        return true;
    // r0 < r1 < r2 < r3: the last four of the sorted prefix key[0 .. i-1].
    std::uint64_t r0 = key[0], r1 = key[1], r2 = key[2], r3 = key[3];
    for (int i = window; i < n; i++) {
        const std::uint64_t x = key[i];
        if (x < r0) {
            key[i - 4] = r0;
            key[i - 3] = r1;
            key[i - 2] = r2;
            key[i - 1] = r3;
            int j = i;
            for (; j > 0 && key[j - 1] > x; j--)
                key[j] = key[j - 1];
            key[j] = x;
            budget -= i - j;
            if (budget < 0)
                return false;
            r0 = key[i - 3];
            r1 = key[i - 2];
            r2 = key[i - 1];
            r3 = key[i];
            continue;
        }
        // x > r0: r0 is final; the other four, merged, are the new window.
        key[i - 4] = r0;
        const std::uint64_t below1 = std::min(r1, x), below2 = std::min(r2, x),
                            below3 = std::min(r3, x);
        r0 = below1;
        r1 = std::max(r1, below2);
        r2 = std::max(r2, below3);
        r3 = std::max(r3, x);
    }
    key[n - 4] = r0;
    key[n - 3] = r1;
    key[n - 2] = r2;
    key[n - 1] = r3;
    return true;
}

// The order of the units by distance, with exactly the result of
// rsort_with_index on dist and the identity order in the entries that the
// search reads again: the first `needed`.
//
// Where the needed smallest distances are all distinct, not NaN, and smaller
// than every other distance, those entries have one correct order, and any
// correct sort gives it. The fast path sorts one 64-bit key per unit: the
// distance's bit pattern, whose unsigned order is the order of non-negative
// doubles, with its lowest `bits` bits replaced by the unit index. The
// keys are distinct, and one array carries value and unit together. Keys
// whose distance parts differ order their distances the same way; so where
// the distance parts of the first needed + 1 sorted keys are strictly
// increasing, the needed smallest distances are distinct and below the
// rest, and the keys give their order. Otherwise (ties, NaNs or negative
// zeros anywhere, or distances closer than the truncated bits resolve)
// rsort_with_index decides, on the distances themselves.
//
// orderUnits sorts the keys of distanceKeys() and, where they decide the
// order, writes the units in that order into `sorted`, leaving dist as it
// was. Otherwise, or when `eligible` is false, the units come from
// rsort_with_index, which sorts dist in place. With sortValues set, dist ends
// sorted ascending either way. Returns whether dist is sorted.
bool orderUnits(int n, int bits, int needed, bool eligible, bool sortValues, double *dist,
                std::uint64_t *key, int *sorted) {
    bool decided = eligible;
    if (decided) {
        if (!insertionSort(key, n, 4L * n))
            std::sort(key, key + n);
        const int last = needed < n ? needed : n - 1;
        for (int k = 0; k < last && decided; k++)
            decided = (key[k] >> bits) < (key[k + 1] >> bits);
    }
    if (!decided) {
        for (int i = 0; i < n; i++)
            sorted[i] = i;
        rsort_with_index(dist, sorted, n);
        return true;
    }
    const std::uint64_t unitMask = (std::uint64_t(1) << bits) - 1;
    for (int k = 0; k < n; k++)
        sorted[k] = static_cast<int>(key[k] & unitMask);
    if (!sortValues)
        return false;
    // The keys are spent: their array takes the sorted distances, copied
    // as bytes since it holds them as integers.
    for (int k = 0; k < n; k++)
        std::memcpy(key + k, dist + sorted[k], sizeof(double));
    std::memcpy(dist, key, n * sizeof(double));
    return true;
}

} // namespace

// One forward search: from the m0 units in subset[0 .. m0-1], fit the subset
// mean and covariance at every subset size m = m0 .. n, compute the distance
// of every unit, store the monitored statistics at step t = m - m0, and take
// the m + 1 units of smallest distance as the next subset. T = n - m0 + 1.
//
//   x             in   n x p data, unit i and variable j at i + j n
//   n, p          in   number of units and of variables
//   subset        in   first m0 entries: the start, 0-based and distinct;
//                      then work array of n ints, alternating with order
//   m0            in   size of the start; p + 1 <= m0; m0 > n writes nothing
//   monitor       in   the nine flags selecting the outputs below
//   scaled        in   nonzero: distances under S / det(S)^(1/p)
//   distances     out  n x T, column t the distance of every unit
//   means         out  T x p, row t the subset mean
//   covariances   out  T x p(p+1)/2, row t the packed upper triangle of S
//   determinants  out  T, det S
//   membership    out  n x T ints; 1 in the rows of subset units, nothing else
//   maxInside     out  T, largest distance inside the subset
//   mthDistance   out  T, m-th smallest distance
//   minOutside    out  T, smallest distance outside; element T-1 not written
//   nextDistance  out  T, (m+1)-th smallest distance; element T-1 not written
//   subsetData    work n x p, the centred subset rows and their QR factors
//   centered      work n x p, every unit minus the subset mean, times R^-1;
//                      the leading p x p block R' once a covariance is stored
//   center        work p; the mean of all n units on return
//   dist          work n; the last step's distances, sorted, on return
//   scratch       work n, summation scratch, then the Householder scalars
//   qrWork        work n, work array of the QR factorisation, then of the sort
//   order         work n ints, the unit indices carried by the sort
// An output whose flag is 0 is never touched and may point anywhere.
void FStrelk(const double *x, const int *nPtr, const int *pPtr, int *subset, const int *m0Ptr,
             const MonitorFlags *monitor, const int *scaledPtr, double *distances, double *means,
             double *covariances, double *determinants, int *membership, double *maxInside,
             double *mthDistance, double *minOutside, double *nextDistance, double *subsetData,
             double *centered, double *center, double *dist, double *scratch, double *qrWork,
             int *order) {
    const int n = *nPtr;
    const int p = *pPtr;
    const int m0 = *m0Ptr;
    const int scaled = *scaledPtr;
    const MonitorFlags flags = *monitor;
    const int steps = n - m0 + 1; // T

    // The p x p product R'R, needed only for the covariances.
    double *covariance = nullptr;
    if (flags.covariances)
        covariance = reinterpret_cast<double *>(S_alloc(static_cast<long>(p) * p, sizeof(double)));
    if (m0 > n)
        return;

    const int one = 1;
    int *current = subset;        // the step's subset, m units
    int *sorted = order;          // receives the step's sorted unit indices
    const int bits = unitBits(n); // of each sort key, for the unit index

    for (int m = m0, t = 0; m <= n; m++, t++) {
        // The subset's fit, and every unit's distance under it.
        fitAndMeasure(x, n, p, current, m, scaled, flags.determinants ? determinants + t : nullptr,
                      subsetData, centered, center, dist, scratch, qrWork);

        if (flags.distances)
            F77_CALL(dcopy)(&n, dist, &one, distances + static_cast<std::ptrdiff_t>(t) * n, &one);
        if (flags.means)
            F77_CALL(dcopy)(&p, center, &one, means + t, &steps);
        if (flags.covariances)
            storeCovariance(n, p, m, t, steps, subsetData, centered, covariance, covariances);
        if (flags.membership)
            for (int k = 0; k < m; k++)
                membership[current[k] + static_cast<std::ptrdiff_t>(t) * n] = 1;
        if (flags.maxInside)
            storeMaxInside(m, t, current, dist, maxInside);

        if (flags.minOutside && m < n)
            storeMinOutside(n, m, t, current, dist, sorted, minOutside);

        // Sort keys in the previous step's order (any order at the first
        // step). The key array lives in qrWork, free until the next
        // factorisation.
        std::uint64_t *key = reinterpret_cast<std::uint64_t *>(qrWork);
        const bool eligible = distanceKeys(n, bits, dist, t == 0 ? nullptr : current, key);

        // The first m + 1 sorted units are the next subset. Only the last
        // step needs the sorted distances themselves, which stay in dist.
        const int needed = m < n ? m + 1 : n;
        const bool distSorted = orderUnits(n, bits, needed, eligible, m == n, dist, key, sorted);
        if (flags.mthDistance)
            mthDistance[t] = distSorted ? dist[m - 1] : dist[sorted[m - 1]];
        if (flags.nextDistance && m < n)
            nextDistance[t] = distSorted ? dist[m] : dist[sorted[m]];

        int *exchanged = current;
        current = sorted;
        sorted = exchanged;

        // Let the user stop a long search between steps; R's jump out of the
        // call loses nothing, since all working memory came from S_alloc.
        R_CheckUserInterrupt();
    }
}

// Forward searches from each of k starts on the same data, keeping the
// nextDistance series of every search. One set of workspaces, obtained once,
// serves all searches: memory O(n p) whatever k.
//
//   x              in   n x p data, passed to every search
//   n, p           in   number of units and of variables
//   starts         in   k x m0 ints, row j the start of search j (0-based),
//                       element (j, i) at j + i k, used in its own order
//   k              in   number of starts; k <= 0 runs no search
//   m0             in   size of every start, p + 1 <= m0 <= n
//   scaled         in   flag handed to every search
//   nextDistances  out  (n - m0) x k; column j the series of search j,
//                       element (m - m0, j) for m = m0 .. n-1
void FStrelkRandomStart(const double *x, const int *nPtr, const int *pPtr, const int *starts,
                        const int *kPtr, const int *m0Ptr, const int *scaledPtr,
                        double *nextDistances) {
    const int n = *nPtr;
    const int p = *pPtr;
    const int k = *kPtr;
    const int m0 = *m0Ptr;
    const int scaled = *scaledPtr;

    MonitorFlags flags = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    flags.nextDistance = 1;
    // Placeholders for the outputs that are not monitored: never written.
    double distances = 0.0, means = 0.0, covariances = 0.0, determinants = 0.0;
    double maxInside = 0.0, mthDistance = 0.0, minOutside = 0.0;
    int membership = 0;

    const long np = static_cast<long>(n) * p;
    double *subsetData = reinterpret_cast<double *>(S_alloc(np, sizeof(double)));
    double *centered = reinterpret_cast<double *>(S_alloc(np, sizeof(double)));
    double *center = reinterpret_cast<double *>(S_alloc(p, sizeof(double)));
    double *dist = reinterpret_cast<double *>(S_alloc(n, sizeof(double)));
    double *scratch = reinterpret_cast<double *>(S_alloc(n, sizeof(double)));
    double *qrWork = reinterpret_cast<double *>(S_alloc(n, sizeof(double)));
    int *subset = reinterpret_cast<int *>(S_alloc(n, sizeof(int)));
    int *order = reinterpret_cast<int *>(S_alloc(n, sizeof(int)));

    const std::ptrdiff_t seriesLength = n - m0;
    for (int j = 0; j < k; j++) {
        for (int i = 0; i < m0; i++)
            subset[i] = starts[j + static_cast<std::ptrdiff_t>(i) * k];
        FStrelk(x, &n, &p, subset, &m0, &flags, &scaled, &distances, &means, &covariances,
                &determinants, &membership, &maxInside, &mthDistance, &minOutside,
                nextDistances + j * seriesLength, subsetData, centered, center, dist, scratch,
                qrWork, order);
    }
}
