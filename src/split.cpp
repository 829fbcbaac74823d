// The best split in two of whitened data: along each direction the 1-D
// two-means cut of the projections, then reallocation of every unit by the
// linear rule of the pooled within-parts covariance until no unit moves,
// and the split with the least Wilks ratio det(W) / det(T). Each step is
// formed as the R reference two_split() forms it (%*% by dgemv, order,
// cumsum, colMeans, crossprod by dsyrk, solve by dgesv, det by dgetrf), so
// that both give the same sides and, with R's BLAS and LAPACK, the same
// ratio.
#include <R.h>
#include <R_ext/BLAS.h>
#include <R_ext/Lapack.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <new>
#include <numeric>
#include <vector>

namespace {

enum class Outcome { found, none, noMemory };

// The n x p data, column-major.
struct Data {
    int n, p;
    const double *z;
    double at(int i, int j) const { return z[i + static_cast<std::size_t>(j) * n]; }
};

// The units on side 'part' (1 or 2).
int partSize(const std::vector<int> &side, int part) {
    return static_cast<int>(std::count(side.begin(), side.end(), part));
}

// y = z b, as z %*% b forms it.
void project(const Data &d, const double *b, double *y) {
    const char transN[] = "N";
    const double one = 1.0, zero = 0.0;
    const int step = 1;
    F77_CALL(dgemv)(transN, &d.n, &d.p, &one, d.z, &d.n, b, &step, &zero, y, &step FCONE);
}

// One part of a split: its rows of z in order, gathered column by column
// into a size x p matrix, then centred on their means.
struct Part {
    int size = 0;
    std::vector<int> units;
    std::vector<double> centred, means;
    explicit Part(const Data &d)
        : units(d.n), centred(static_cast<std::size_t>(d.n) * d.p), means(d.p) {}
};

// Gathers the rows on side 'part' and centres them on their means, the
// means as colMeans() forms them: long double sums divided in long double.
void gather(const Data &d, const std::vector<int> &side, int part, Part &into) {
    int size = 0;
    for (int i = 0; i < d.n; ++i) {
        into.units[size] = i;
        size += side[i] == part;
    }
    into.size = size;
    for (int j = 0; j < d.p; ++j) {
        double *column = into.centred.data() + static_cast<std::size_t>(j) * size;
        long double sum = 0.0;
        for (int k = 0; k < size; ++k) {
            column[k] = d.at(into.units[k], j);
            sum += column[k];
        }
        sum /= size;
        into.means[j] = static_cast<double>(sum);
        for (int k = 0; k < size; ++k)
            column[k] -= into.means[j];
    }
}

// Adds to the p x p 'sscp' the sum of squares and products of one side of
// the split about its means, crossprod() (dsyrk) of its centred rows; 'product' holds p p
// values.
void addSSCP(int p, const Part &part, std::vector<double> &product, double *sscp) {
    const char upper[] = "U", transT[] = "T";
    const double one = 1.0, zero = 0.0;
    F77_CALL(dsyrk)
    (upper, transT, &p, &part.size, &one, part.centred.data(), &part.size, &zero, product.data(),
     &p FCONE FCONE);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < p; ++i) // dsyrk fills the upper triangle
            sscp[i + j * p] += product[i <= j ? i + j * p : j + i * p];
}

// The two parts of the split and W, their pooled within-parts sum of
// squares and products.
void within(const Data &d, const std::vector<int> &side, Part &one, Part &two,
            std::vector<double> &product, double *W) {
    gather(d, side, 1, one);
    gather(d, side, 2, two);
    std::fill(W, W + d.p * d.p, 0.0);
    addSSCP(d.p, one, product, W);
    addSSCP(d.p, two, product, W);
}

// det(a) of the p x p matrix a, as det() forms it: the sign and the sum of
// the logs of the LU factor's diagonal, then sign * exp(sum).
double determinant(int p, const double *a) {
    std::vector<double> lu(a, a + p * p);
    std::vector<int> pivots(p);
    int info = 0;
    F77_CALL(dgetrf)(&p, &p, lu.data(), &p, pivots.data(), &info);
    if (info > 0)
        return 0.0;
    double sign = 1.0, modulus = 0.0;
    for (int i = 0; i < p; ++i) {
        const double dii = lu[i * (p + 1)];
        if (pivots[i] != i + 1)
            sign = -sign;
        if (dii < 0)
            sign = -sign;
        modulus += std::log(dii < 0 ? -dii : dii);
    }
    return sign * std::exp(modulus);
}

// x = W^-1 b, as solve(W, b) forms it (dgesv); false where R's solve()
// would stop: W singular or its reciprocal condition below DBL_EPSILON.
bool solve(int p, const double *W, const double *b, double *x) {
    std::vector<double> lu(W, W + p * p), work(4 * p);
    std::vector<int> pivots(p);
    std::copy(b, b + p, x);
    const int columns = 1;
    int info = 0;
    F77_CALL(dgesv)(&p, &columns, lu.data(), &p, pivots.data(), x, &p, &info);
    if (info != 0)
        return false;
    const char norm[] = "1";
    const double anorm = F77_CALL(dlange)(norm, &p, &p, W, &p, work.data() FCONE);
    double rcond = 0.0;
    F77_CALL(dgecon)
    (norm, &p, lu.data(), &p, &anorm, &rcond, work.data(), pivots.data(), &info FCONE);
    return rcond >= DBL_EPSILON;
}

// The 1-D two-means cut of the projections: side 1 for the units of the
// first i in increasing order, the i of 1 .. n-1 maximising
// sums[i]^2 / i + (sums[n] - sums[i])^2 / (n - i) (the first on ties).
void twoMeansCut(int n, const std::vector<double> &projection, std::vector<int> &side) {
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return projection[a] < projection[b]; });
    // cumsum(): a long double running sum, each value rounded to double
    std::vector<double> sums(n);
    long double running = 0.0;
    for (int k = 0; k < n; ++k) {
        running += projection[order[k]];
        sums[k] = static_cast<double>(running);
    }
    int cut = 0;
    double most = 0.0;
    for (int i = 1; i < n; ++i) {
        const double rest = sums[n - 1] - sums[i - 1];
        const double between = sums[i - 1] * sums[i - 1] / i + rest * rest / (n - i);
        if (!std::isnan(between) && (cut == 0 || between > most)) {
            most = between;
            cut = i;
        }
    }
    std::fill(side.begin(), side.end(), 2);
    for (int k = 0; k < cut; ++k)
        side[order[k]] = 1;
}

// Reallocates every unit to side 1 iff z_i . w >= sum((m1 + m2) w) / 2,
// w = W^-1 (m1 - m2), until no unit moves (at most 100 passes) or a part
// holds p + 1 units or fewer. Returns false where W is singular.
bool reallocate(const Data &d, std::vector<int> &side, Part &one, Part &two,
                std::vector<double> &product) {
    const int p = d.p;
    std::vector<double> W(p * p), difference(p), w(p), score(d.n);
    for (int pass = 0; pass < 100; ++pass) {
        if (std::min(partSize(side, 1), partSize(side, 2)) <= p + 1)
            return true;
        within(d, side, one, two, product, W.data());
        const std::vector<double> &m1 = one.means, &m2 = two.means;
        for (int j = 0; j < p; ++j)
            difference[j] = m1[j] - m2[j];
        if (!solve(p, W.data(), difference.data(), w.data()))
            return false;
        project(d, w.data(), score.data());
        long double midpoint = 0.0; // sum(), in long double
        for (int j = 0; j < p; ++j)
            midpoint += (m1[j] + m2[j]) * w[j];
        const double threshold = static_cast<double>(midpoint) / 2;
        bool moved = false;
        for (int i = 0; i < d.n; ++i) {
            const int to = score[i] >= threshold ? 1 : 2;
            moved = moved || to != side[i];
            side[i] = to;
        }
        if (!moved)
            return true;
    }
    return true;
}

// The split of least lambda = det(W) / det(T) over the q directions (the
// first on ties): its sides into 'best' and its lambda.
Outcome bestSplit(const Data &d, int q, const double *directions, int *best, double *lambda) {
    const int n = d.n, p = d.p;
    if (n < 2)
        return Outcome::none;
    Part one(d), two(d);
    std::vector<double> product(p * p), W(p * p), total(p * p, 0.0), projection(n);
    std::vector<int> side(n, 1);
    gather(d, side, 1, one);
    addSSCP(p, one, product, total.data());
    const double totalDet = determinant(p, total.data());
    Outcome outcome = Outcome::none;
    for (int j = 0; j < q; ++j) {
        project(d, directions + static_cast<std::size_t>(j) * p, projection.data());
        twoMeansCut(n, projection, side);
        if (!reallocate(d, side, one, two, product))
            continue;
        if (std::min(partSize(side, 1), partSize(side, 2)) <= p + 1)
            continue;
        within(d, side, one, two, product, W.data());
        const double ratio = determinant(p, W.data()) / totalDet;
        if (outcome == Outcome::none || ratio < *lambda) {
            outcome = Outcome::found;
            *lambda = ratio;
            std::copy(side.begin(), side.end(), best);
        }
    }
    return outcome;
}

} // namespace

// z: the n x p whitened data (double); directions: a p x q double matrix.
// Returns NULL where no direction leaves both parts more than p + 1 units,
// else list(side = the integer sides 1, 2 of the n units, lambda =
// det(W) / det(T)) of the best split. A direction whose within-parts matrix
// turns singular (solve() would stop) is passed over.
extern "C" attribute_hidden SEXP fs_two_split(SEXP z, SEXP directions) {
    const Data d = {Rf_nrows(z), Rf_ncols(z), REAL(z)};
    const int q = Rf_ncols(directions);
    SEXP side = PROTECT(Rf_allocVector(INTSXP, d.n));
    double lambda = 0.0;
    Outcome outcome = Outcome::noMemory;
    try {
        outcome = bestSplit(d, q, REAL(directions), INTEGER(side), &lambda);
    } catch (const std::bad_alloc &) {
    }
    if (outcome == Outcome::noMemory)
        Rf_error("not enough memory for the split");
    if (outcome == Outcome::none) {
        UNPROTECT(1);
        return R_NilValue;
    }
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_VECTOR_ELT(out, 0, side);
    SET_VECTOR_ELT(out, 1, Rf_ScalarReal(lambda));
    SET_STRING_ELT(names, 0, Rf_mkChar("side"));
    SET_STRING_ELT(names, 1, Rf_mkChar("lambda"));
    Rf_setAttrib(out, R_NamesSymbol, names);
    UNPROTECT(3);
    return out;
}
