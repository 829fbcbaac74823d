// The searches of the outlier rule's simulated envelopes: the minimum
// distance outside the subset along one search, with nothing else stored.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include <cstddef>

// The minOutside series (n - m0 values, subset sizes m0 .. n - 1) of the
// search of the n x p double matrix x from the 1-based units 'start'
// (m0 distinct units, p < m0 <= n), on distances scaled when 'scaled' is
// TRUE: the series FStrelk gives. The R caller checks every argument.
extern "C" attribute_hidden SEXP fs_min_outside(SEXP xs, SEXP startS, SEXP scaledS) {
    const int n = Rf_nrows(xs), p = Rf_ncols(xs);
    const int m0 = Rf_length(startS);
    const int scaled = Rf_asLogical(scaledS);
    MonitorFlags flags = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    flags.minOutside = 1;
    // placeholders for the statistics not stored: never written
    double distances = 0.0, means = 0.0, covariances = 0.0, determinants = 0.0;
    double maxInside = 0.0, mthDistance = 0.0, nextDistance = 0.0;
    int membership = 0;

    const std::size_t np = static_cast<std::size_t>(n) * p;
    double *subsetData = reinterpret_cast<double *>(S_alloc(np, sizeof(double)));
    double *centered = reinterpret_cast<double *>(S_alloc(np, sizeof(double)));
    double *center = reinterpret_cast<double *>(S_alloc(p, sizeof(double)));
    double *dist = reinterpret_cast<double *>(S_alloc(n, sizeof(double)));
    double *scratch = reinterpret_cast<double *>(S_alloc(n, sizeof(double)));
    double *qrWork = reinterpret_cast<double *>(S_alloc(n, sizeof(double)));
    int *subset = reinterpret_cast<int *>(S_alloc(n, sizeof(int)));
    int *order = reinterpret_cast<int *>(S_alloc(n, sizeof(int)));
    const int *start = INTEGER(startS);
    for (int i = 0; i < m0; ++i)
        subset[i] = start[i] - 1;

    // one value per step t = m - m0 of the search, the last unused
    SEXP minOutside = PROTECT(Rf_allocVector(REALSXP, n - m0 + 1));
    FStrelk(REAL(xs), &n, &p, subset, &m0, &flags, &scaled, &distances, &means, &covariances,
            &determinants, &membership, &maxInside, &mthDistance, REAL(minOutside), &nextDistance,
            subsetData, centered, center, dist, scratch, qrWork, order);
    SEXP series = Rf_lengthgets(minOutside, n - m0);
    UNPROTECT(1);
    return series;
}
