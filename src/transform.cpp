// The profile log-likelihood of power transformations to multivariate
// normality on a subset of units, with its gradient and Hessian in the
// powers: the native form of transform_loglik() in the R layer, which
// documents the formulas and is the reference this code is tested against.
#include <R.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include <cmath>

namespace {

const int seriesTerms = 16;

// expm1(t) / t and its scaled derivatives f1, f2 (see power_kernels() in R):
// series below |t| = 0.5, where the closed forms cancel, closed forms above.
void powerKernels(double t, int order, const double *c0, const double *c1, const double *c2,
                  double *f0, double *f1, double *f2) {
    if (std::fabs(t) < 0.5) {
        double s0 = 0, s1 = 0, s2 = 0;
        for (int k = seriesTerms - 1; k >= 0; --k) {
            s0 = s0 * t + c0[k];
            s1 = s1 * t + c1[k];
            s2 = s2 * t + c2[k];
        }
        *f0 = s0;
        *f1 = s1;
        *f2 = s2;
        return;
    }
    const double em1 = std::expm1(t);
    const double e = em1 + 1; // |t| >= 0.5: no digits lost
    *f0 = em1 / t;
    if (order >= 1)
        *f1 = (t * e - em1) / (t * t);
    if (order >= 2)
        *f2 = (t * t * e - 2 * t * e + 2 * em1) / (t * t * t);
}

// In place Cholesky factor (upper, a' a = q) of the p x p matrix q; false
// where q is not numerically positive definite.
bool cholesky(double *q, int p) {
    for (int j = 0; j < p; ++j) {
        double diag = q[j + j * p];
        for (int k = 0; k < j; ++k)
            diag -= q[k + j * p] * q[k + j * p];
        if (!(diag > 0))
            return false;
        diag = std::sqrt(diag);
        q[j + j * p] = diag;
        for (int i = j + 1; i < p; ++i) {
            double v = q[j + i * p];
            for (int k = 0; k < j; ++k)
                v -= q[k + j * p] * q[k + i * p];
            q[j + i * p] = v / diag;
        }
    }
    return true;
}

// The inverse r (p x p, full) of u' u from its upper Cholesky factor u;
// work holds p * p values.
void choleskyInverse(const double *u, int p, double *r, double *work) {
    // work = u^-1, upper triangular, column by column.
    for (int j = 0; j < p; ++j) {
        for (int i = 0; i < p; ++i)
            work[i + j * p] = 0;
        work[j + j * p] = 1 / u[j + j * p];
        for (int i = j - 1; i >= 0; --i) {
            double v = 0;
            for (int k = i + 1; k <= j; ++k)
                v += u[i + k * p] * work[k + j * p];
            work[i + j * p] = -v / u[i + i * p];
        }
    }
    for (int i = 0; i < p; ++i)
        for (int j = i; j < p; ++j) {
            double v = 0;
            for (int k = j; k < p; ++k)
                v += work[i + k * p] * work[j + k * p];
            r[i + j * p] = r[j + i * p] = v;
        }
}

// a' b for the m x p column-major a and b, into the p x p out.
void crossProduct(const double *a, const double *b, int m, int p, double *out) {
    for (int j = 0; j < p; ++j)
        for (int k = 0; k < p; ++k) {
            double v = 0;
            for (int i = 0; i < m; ++i)
                v += a[i + j * m] * b[i + k * m];
            out[j + k * p] = v;
        }
}

} // namespace

// logBase:  in, n x p, log of the base of each power;
// negative: in, n x p integer (1 where the power is 2 - lambda and the
//           column's sign is minus), or of length 0 for none;
// jacobian: in, n x p, the log-Jacobian's coefficients;
// rows:     in, the m 1-based units of the subset;
// lambda:   in, the p powers;
// order:    0 for the value only, 2 for the gradient and Hessian too.
// Returns 1 + p + p^2 values: the log-likelihood (-Inf where the transformed
// data's covariance is singular), the gradient and the Hessian, column-major.
extern "C" attribute_hidden SEXP fs_transform_loglik(SEXP logBase, SEXP negative, SEXP jacobian,
                                                     SEXP rows, SEXP lambda, SEXP order) {
    const R_xlen_t n = Rf_nrows(logBase);
    const int p = Rf_ncols(logBase);
    const int m = Rf_length(rows);
    const int derivatives = Rf_asInteger(order);
    const double *L = REAL(logBase);
    const int *neg = Rf_length(negative) > 0 ? INTEGER(negative) : nullptr;
    const double *jac = REAL(jacobian);
    const int *unit = INTEGER(rows);
    const double *lam = REAL(lambda);

    SEXP result = PROTECT(Rf_allocVector(REALSXP, 1 + p + p * p));
    double *out = REAL(result);
    for (int i = 0; i < 1 + p + p * p; ++i)
        out[i] = 0;

    double c0[seriesTerms], c1[seriesTerms], c2[seriesTerms];
    double factorial = 1; // (k + 1)!
    for (int k = 0; k < seriesTerms; ++k) {
        factorial *= k + 1;
        c0[k] = 1 / factorial;
    }
    for (int k = 0; k < seriesTerms; ++k) {
        c1[k] = k + 1 < seriesTerms ? (k + 1) * c0[k + 1] : 0;
        c2[k] = k + 2 < seriesTerms ? (k + 2) * (k + 1) * c0[k + 2] : 0;
    }

    const R_xlen_t cells = static_cast<R_xlen_t>(m) * p;
    double *W = reinterpret_cast<double *>(R_alloc(cells, sizeof(double)));
    double *D = derivatives ? reinterpret_cast<double *>(R_alloc(cells, sizeof(double))) : nullptr;
    double *E = derivatives ? reinterpret_cast<double *>(R_alloc(cells, sizeof(double))) : nullptr;
    double *square = reinterpret_cast<double *>(R_alloc(5 * p * p + 2 * p, sizeof(double)));
    double *Q = square, *R = square + p * p, *A = square + 2 * p * p, *B = square + 3 * p * p;
    double *work = square + 4 * p * p, *scale = square + 5 * p * p, *J = scale + p;

    // The transformed columns and their derivatives, centred (E needs no
    // centring: it meets only the centred W), scaled to unit sums of squares.
    for (int j = 0; j < p; ++j) {
        double *w = W + static_cast<R_xlen_t>(j) * m;
        double *d = D ? D + static_cast<R_xlen_t>(j) * m : nullptr;
        double *e = E ? E + static_cast<R_xlen_t>(j) * m : nullptr;
        double sumW = 0, sumD = 0, sumJ = 0;
        for (int i = 0; i < m; ++i) {
            const R_xlen_t at = static_cast<R_xlen_t>(unit[i] - 1) + j * n;
            const bool minus = neg && neg[at];
            const double power = minus ? 2 - lam[j] : lam[j];
            const double sign = minus ? -1 : 1;
            const double l = L[at];
            double f0, f1 = 0, f2 = 0;
            powerKernels(power * l, derivatives, c0, c1, c2, &f0, &f1, &f2);
            w[i] = sign * l * f0;
            sumW += w[i];
            if (d) {
                d[i] = l * l * f1;
                e[i] = sign * l * l * l * f2;
                sumD += d[i];
            }
            sumJ += jac[at];
        }
        J[j] = sumJ;
        const double meanW = sumW / m, meanD = sumD / m;
        double ss = 0;
        for (int i = 0; i < m; ++i) {
            w[i] -= meanW;
            ss += w[i] * w[i];
            if (d)
                d[i] -= meanD;
        }
        if (!(ss > 0) || !std::isfinite(ss)) {
            out[0] = R_NegInf;
            UNPROTECT(1);
            return result;
        }
        scale[j] = 1 / std::sqrt(ss);
        double logss = std::log(ss);
        for (int i = 0; i < m; ++i) {
            w[i] *= scale[j];
            if (d) {
                d[i] *= scale[j];
                e[i] *= scale[j];
            }
        }
        out[0] -= m / 2.0 * logss;
        out[0] += lam[j] * sumJ;
    }
    crossProduct(W, W, m, p, Q);
    if (!cholesky(Q, p)) {
        out[0] = R_NegInf;
        UNPROTECT(1);
        return result;
    }
    for (int j = 0; j < p; ++j)
        out[0] -= m * std::log(Q[j + j * p]);
    if (!derivatives) {
        UNPROTECT(1);
        return result;
    }

    double *gradient = out + 1, *hessian = out + 1 + p;
    choleskyInverse(Q, p, R, work);
    crossProduct(W, D, m, p, A); // column k: W' d_k
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < p; ++k) {
            double v = 0;
            for (int l = 0; l < p; ++l)
                v += R[i + l * p] * A[l + k * p];
            B[i + k * p] = v;
        }
    for (int j = 0; j < p; ++j)
        gradient[j] = -m * B[j + j * p] + J[j];
    // Hessian of log det: -2 (B_jk B_kj + C_jk R_jk) + 2 (D'D)_jk R_jk, plus
    // 2 (R W'E)_jj on the diagonal; C = A' B.
    crossProduct(D, D, m, p, work);
    for (int j = 0; j < p; ++j)
        for (int k = 0; k < p; ++k) {
            double c = 0;
            for (int l = 0; l < p; ++l)
                c += A[l + j * p] * B[l + k * p];
            const double h = -2 * (B[j + k * p] * B[k + j * p] + c * R[j + k * p]) +
                             2 * work[j + k * p] * R[j + k * p];
            hessian[j + k * p] = -m / 2.0 * h;
        }
    crossProduct(W, E, m, p, A); // column k: W' e_k
    for (int j = 0; j < p; ++j) {
        double v = 0;
        for (int l = 0; l < p; ++l)
            v += R[j + l * p] * A[l + j * p];
        hessian[j + j * p] += -m / 2.0 * 2 * v;
    }
    UNPROTECT(1);
    return result;
}
