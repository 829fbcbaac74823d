// Per-column magnitudes for bringing data to a safe scale (see the R
// layer's to_safe_scale()): the column's shift, its largest magnitude and
// the lower median of its nonzero magnitudes after the shift. One pass of
// selections per column instead of R-level sorts on every call.
#include <R.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The lower median of v[0 .. len-1] (the ((len + 1) / 2)-th smallest, a
// value of v); reorders v.
double lower_median(double *v, R_xlen_t len) {
    double *kth = v + (len + 1) / 2 - 1;
    std::nth_element(v, kth, v + len);
    return *kth;
}

// The lower median of the nonzero |col[i] - c|, NA when there are none;
// buf holds at least n values.
double bulk_magnitude(const double *col, R_xlen_t n, double c, double *buf) {
    R_xlen_t len = 0;
    for (R_xlen_t i = 0; i < n; ++i) {
        const double d = col[i] - c;
        if (d != 0)
            buf[len++] = std::fabs(d);
    }
    return len ? lower_median(buf, len) : NA_REAL;
}

} // namespace

// x: an n x p double matrix of finite values; shift: whether to decide a
// shift; tolerance: a column is shifted by its lower median c when the
// lower median of its nonzero |x - c| is at most tolerance |c|. Returns a
// 3 x p matrix: the shift (0 for none), the largest |x - shift| and the
// lower median of the nonzero |x - shift| (NA when there are none).
extern "C" attribute_hidden SEXP fs_column_magnitudes(SEXP x, SEXP shift, SEXP tolerance) {
    const R_xlen_t n = Rf_nrows(x);
    const int p = Rf_ncols(x);
    const bool decide = Rf_asLogical(shift) == TRUE;
    const double tol = Rf_asReal(tolerance);
    const double *data = REAL(x);
    SEXP out = PROTECT(Rf_allocMatrix(REALSXP, 3, p));
    double *res = REAL(out);
    std::vector<double> buf(static_cast<size_t>(n));
    for (int j = 0; j < p; ++j) {
        const double *col = data + static_cast<R_xlen_t>(j) * n;
        double centre = 0;
        if (decide && n > 0) {
            std::copy(col, col + n, buf.begin());
            const double c0 = lower_median(buf.data(), n);
            if (c0 != 0) {
                const double r = bulk_magnitude(col, n, c0, buf.data());
                if (!ISNAN(r) && r <= tol * std::fabs(c0))
                    centre = c0;
            }
        }
        double largest = 0;
        for (R_xlen_t i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs(col[i] - centre));
        res[3 * j] = centre;
        res[3 * j + 1] = largest;
        res[3 * j + 2] = bulk_magnitude(col, n, centre, buf.data());
    }
    UNPROTECT(1);
    return out;
}
