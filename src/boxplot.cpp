// Robust bivariate boxplots (Zani, Riani and Corbellini 1998) for the R
// layer: convex hulls peeled one at a time, the inner contour (a closed
// B-spline through one hull's vertices as controls), the outer contour
// scaled out from a robust centre, and the units inside or beyond each. The
// curves are sampled by b_spline and the units tested by outcor.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Convex hulls of planar points by Eddy's algorithm (ACM TOMS 523, 1977), in
// the double-precision form and with the output order of R's grDevices::chull
// (Ripley, 1999): the robust boxplots peel hulls that must be the ones chull
// gives, vertex for vertex, on ties and nearly collinear points as well, so
// the partitions and the comparisons below are kept exactly as in that
// algorithm.

namespace {

// Partitions the m points of xy whose 1-based subscripts are in[0 .. m-1] by
// the line through points ii and jj: the points strictly above go to above[],
// those strictly below to below[], with their counts and the 1-based position
// (in above[] or below[]) of the point farthest from the line, 0 when none.
// s = 2 keeps only the points above, s = -2 only those below; the sign of s
// says on which side of the first partitioning line the points lie, which
// orients a vertical line.
void split(int n, const double *xy, int m, const int *in, int ii, int jj, int s, int *above,
           int *nAbove, int *farAbove, int *below, int *nBelow, int *farBelow) {
    const double *x = xy - 1; // 1-based: x[k], y(k) = x[k + n]
    double a = 0, b = 0;
    bool negativeDirection = false;
    const double xt = x[ii];
    const bool vertical = (x[jj] == xt);
    const double d1 = x[jj + n] - x[ii + n];
    if (vertical) {
        negativeDirection = ((s > 0 && d1 < 0.) || (s < 0 && d1 > 0.));
    } else {
        a = d1 / (x[jj] - xt);
        b = x[ii + n] - a * xt;
    }
    double up = 0., down = 0.;
    *nAbove = 0;
    *farAbove = 0;
    *nBelow = 0;
    *farBelow = 0;
    for (int i = 0; i < m; ++i) {
        const int is = in[i];
        double z;
        if (vertical)
            z = negativeDirection ? xt - x[is] : x[is] - xt;
        else
            z = x[is + n] - a * x[is] - b;
        if (z > 0.) {
            if (s == -2)
                continue;
            above[*nAbove] = is;
            ++(*nAbove);
            if (z >= up) {
                up = z;
                *farAbove = *nAbove;
            }
        } else if (s != 2 && z < 0.) {
            below[*nBelow] = is;
            ++(*nBelow);
            if (z <= down) {
                down = z;
                *farBelow = *nBelow;
            }
        }
    }
}

// The vertices of the hull of the m points of xy (an n x 2 column-major
// matrix) whose 1-based subscripts are in in[0 .. m-1] (permuted on return):
// their subscripts in ih[0 .. nh-1], counterclockwise, nh returned. ia, ib
// and il are work arrays of m ints. A preorder traversal of the binary tree
// of partitions by lines joining two vertices; see Eddy (1977).
int eddyHull(int n, const double *xyData, int mPoints, int *inData, int *iaData, int *ibData,
             int *ihData, int *ilData) {
    const double *x = xyData - 1;
    int *in = inData - 1, *ia = iaData - 1, *ib = ibData - 1, *ih = ihData - 1, *il = ilData - 1;
    const int m = mPoints;
    auto y = [&](int k) { return x[k + n]; };
    bool mine, maxe;
    int i, j, ilinh, ma, mb, kn, mm, kx, mx, mp1, mbb, nia, nib, inh, min, mxa, mxb, mxbb, nh;
    double d1;

    if (m == 1)
        goto onePoint;
    il[1] = 2;
    il[2] = 1;
    kn = in[1];
    kx = in[2];
    if (m == 2)
        goto twoPoints;
    mp1 = m + 1;
    min = 1;
    mx = 1;
    kx = in[1];
    maxe = false;
    mine = false;
    // two vertices of the hull for the first partition: the points of least
    // and greatest first coordinate
    for (i = 2; i <= m; ++i) {
        j = in[i];
        if ((d1 = x[j] - x[kx]) < 0.) {
        } else if (d1 == 0) {
            maxe = true;
        } else {
            maxe = false;
            mx = i;
            kx = j;
        }
        if ((d1 = x[j] - x[kn]) < 0.) {
            mine = false;
            min = i;
            kn = j;
        } else if (d1 == 0) {
            mine = true;
        }
    }
    if (kx == kn)
        goto vertical; // all points on a vertical line
    if (maxe || mine) {
        // several points share the largest (or least) first coordinate
        if (maxe) {
            for (i = 1; i <= m; ++i) {
                j = in[i];
                if (x[j] != x[kx])
                    continue;
                if (y(j) <= y(kx))
                    continue;
                mx = i;
                kx = j;
            }
        }
        if (mine) {
            for (i = 1; i <= m; ++i) {
                j = in[i];
                if (x[j] != x[kn])
                    continue;
                if (y(j) >= y(kn))
                    continue;
                min = i;
                kn = j;
            }
        }
    }
    ih[1] = kx;
    ih[2] = kn;
    nh = 3;
    inh = 1;
    nib = 1;
    ma = m;
    in[mx] = in[m];
    in[m] = kx;
    mm = m - 2;
    if (min == m)
        min = mx;
    in[min] = in[m - 1];
    in[m - 1] = kn;
    // the root of the tree
    split(n, xyData, mm, &in[1], ih[1], ih[2], 0, &ia[1], &mb, &mxa, &ib[1], &ia[ma], &mxbb);

    // the left half of the tree, left sons first
leftSon:
    nib += ia[ma];
    --ma;
    for (;;) {
        if (mxa != 0) {
            il[nh] = il[inh];
            il[inh] = nh;
            ih[nh] = ia[mxa];
            ia[mxa] = ia[mb];
            --mb;
            ++nh;
            if (mb != 0) {
                ilinh = il[inh];
                split(n, xyData, mb, &ia[1], ih[inh], ih[ilinh], 1, &ia[1], &mbb, &mxa, &ib[nib],
                      &ia[ma], &mxb);
                mb = mbb;
                goto leftSon;
            }
            inh = il[inh];
        }
        do {
            inh = il[inh];
            ++ma;
            nib -= ia[ma];
            if (ma >= m)
                goto rightHalf;
        } while (ia[ma] == 0);
        ilinh = il[inh];
        // the right son of a right son lies in a triangle of hull vertices
        split(n, xyData, ia[ma], &ib[nib], ih[inh], ih[ilinh], 2, &ia[1], &mb, &mxa, &ib[nib], &mbb,
              &mxb);
        ia[ma] = mbb;
    }

rightHalf:
    mxb = mxbb;
    ma = m;
    mb = ia[ma];
    nia = 1;
    ia[ma] = 0;
rightSon:
    nia += ia[ma];
    --ma;
    for (;;) {
        if (mxb != 0) {
            il[nh] = il[inh];
            il[inh] = nh;
            ih[nh] = ib[mxb];
            ib[mxb] = ib[mb];
            --mb;
            ++nh;
            if (mb != 0) {
                ilinh = il[inh];
                split(n, xyData, mb, &ib[nib], ih[inh], ih[ilinh], -1, &ia[nia], &ia[ma], &mxa,
                      &ib[nib], &mbb, &mxb);
                mb = mbb;
                goto rightSon;
            }
            inh = il[inh];
        }
        do {
            inh = il[inh];
            ++ma;
            if (ma == mp1)
                goto finish;
            nia -= ia[ma];
        } while (ia[ma] == 0);
        ilinh = il[inh];
        // the left son of a left son lies in a triangle of hull vertices
        split(n, xyData, ia[ma], &ia[nia], ih[inh], ih[ilinh], -2, &ia[nia], &mbb, &mxa, &ib[nib],
              &mb, &mxb);
    }

vertical:
    kx = in[1];
    kn = in[1];
    for (i = 1; i <= m; ++i) {
        j = in[i];
        if (y(j) > y(kx)) {
            mx = i;
            kx = j;
        }
        if (y(j) < y(kn)) {
            min = i;
            kn = j;
        }
    }
    if (kx == kn)
        goto onePoint;

twoPoints:
    ih[1] = kx;
    ih[2] = kn;
    nh = (x[kn] == x[kx] && y(kn) == y(kx)) ? 2 : 3;
    goto finish;

onePoint:
    nh = 2;
    ih[1] = in[1];
    il[1] = 1;

finish:
    --nh;
    // the vertices in the order of the linked list
    for (i = 1; i <= nh; ++i)
        ia[i] = ih[i];
    j = il[1];
    for (i = 2; i <= nh; ++i) {
        ih[i] = ia[j];
        j = il[j];
    }
    return nh;
}

// Work arrays of the hull routine for up to 'capacity' points.
struct HullWork {
    double *xy;
    int *in, *ia, *ib, *ih, *il;
};

HullWork hullWork(int capacity) {
    HullWork w;
    const size_t c = static_cast<size_t>(capacity);
    w.xy = reinterpret_cast<double *>(R_alloc(2 * c, sizeof(double)));
    int *ints = reinterpret_cast<int *>(R_alloc(5 * c, sizeof(int)));
    w.in = ints;
    w.ia = ints + c;
    w.ib = ints + 2 * c;
    w.ih = ints + 3 * c;
    w.il = ints + 4 * c;
    return w;
}

// The vertices of the hull of the units[0 .. count-1] (indices into x and y)
// as units, in the order in which chull's routine reports them: the reverse
// of the counterclockwise list. Returns their number.
int hullOfUnits(int count, const int *units, const double *x, const double *y, HullWork &w,
                int *vertices) {
    if (count < 1)
        return 0;
    for (int i = 0; i < count; ++i) {
        w.xy[i] = x[units[i]];
        w.xy[count + i] = y[units[i]];
        w.in[i] = i + 1;
    }
    const int nh = eddyHull(count, w.xy, count, w.in, w.ia, w.ib, w.ih, w.il);
    for (int i = 0; i < nh; ++i)
        vertices[i] = units[w.ih[nh - 1 - i] - 1];
    return nh;
}

// Means as R's colMeans() and mean() form them: a long double sum divided in
// long double; mean() adds the mean residual in a second pass.
double columnMean(int count, const double *v) {
    long double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += v[i];
    sum /= count;
    return static_cast<double>(sum);
}

double twoPassMean(int count, const double *v, const int *which) {
    long double s = 0.0;
    for (int i = 0; i < count; ++i)
        s += v[which[i]];
    const bool finite = std::isfinite(static_cast<double>(s));
    if (finite) {
        s /= count;
    } else {
        s = 0.0;
        for (int i = 0; i < count; ++i)
            s += v[which[i]] / count;
    }
    if (std::isfinite(static_cast<double>(s))) {
        long double t = 0.0;
        for (int i = 0; i < count; ++i)
            t += finite ? (v[which[i]] - s) : (v[which[i]] - s) / count;
        s += finite ? t / count : t;
    }
    return static_cast<double>(s);
}

// Convex hulls peeled off the n units one at a time, each the hull of all
// units left, until fewer than 'target' are left: hull d has the units
// vertices[start[d] .. start[d+1]-1], in the routine's order, and was taken
// from size[d] units.
struct Peeling {
    int hulls;
    int *vertices, *start, *size;
    int used;          // vertices taken so far
    double sinceCheck; // units the hulls were taken from since Ctrl-C was checked
};

// Units of hull work between two checks for Ctrl-C: some milliseconds.
constexpr double interruptWork = 4e6;

// The peeling's next hull: h units at vertices + used, taken from 'count'.
// Ctrl-C stops a long peeling between hulls (all memory is R's).
void keepHull(Peeling &peel, int h, int count) {
    peel.used += h;
    peel.size[peel.hulls] = count;
    peel.start[++peel.hulls] = peel.used;
    peel.sinceCheck += count;
    if (peel.sinceCheck >= interruptWork) {
        peel.sinceCheck = 0;
        R_CheckUserInterrupt();
    }
}

// Continues the peeling from the 'count' units left[] (in increasing order;
// overwritten), each hull taken from all of them. isVertex[] is false for
// every unit left.
void peelAll(Peeling &peel, int count, int *left, const double *x, const double *y, double target,
             HullWork &work, bool *isVertex) {
    for (;;) {
        int *hull = peel.vertices + peel.used;
        const int h = count >= 3 ? hullOfUnits(count, left, x, y, work, hull) : 0;
        if (h < 3)
            return;
        keepHull(peel, h, count);
        if (count < target)
            return;
        // the units left keep their order
        for (int k = 0; k < h; ++k)
            isVertex[hull[k]] = true;
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (!isVertex[left[i]])
                left[kept++] = left[i];
        count = kept;
    }
}

// The lower median of v[0 .. count-1] (reordered).
double lowerMedian(int count, double *v) {
    const int h = (count + 1) / 2;
    rPsort(v, count, h - 1);
    return v[h - 1];
}

// A robust shape of the units: medians, median absolute deviations and the
// correlation of the standardised coordinates clipped at 2.5, from every
// unit (a sample would leave the shape a few per cent off, and the band
// would then have to hold a fixed share of the units).
struct Shape {
    double centerX, centerY, scaleX, scaleY, r;
};

// Every unit's squared distance under the robust shape; false where the
// scales or the correlation degenerate. Any central ranking serves: the
// banded peeling checks what it relies on.
bool robustDistance(int n, const double *x, const double *y, Shape &shape, double *d) {
    double *w = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    std::memcpy(w, x, n * sizeof(double));
    const double mx = lowerMedian(n, w);
    std::memcpy(w, y, n * sizeof(double));
    const double my = lowerMedian(n, w);
    for (int i = 0; i < n; ++i)
        w[i] = std::fabs(x[i] - mx);
    const double sx = lowerMedian(n, w);
    for (int i = 0; i < n; ++i)
        w[i] = std::fabs(y[i] - my);
    const double sy = lowerMedian(n, w);
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < n; ++i) {
        const double a = std::min(std::max((x[i] - mx) / sx, -2.5), 2.5);
        const double b = std::min(std::max((y[i] - my) / sy, -2.5), 2.5);
        sab += a * b;
        saa += a * a;
        sbb += b * b;
    }
    const double r = sab / std::sqrt(saa * sbb);
    if (!std::isfinite(r) || !(sx > 0) || !(sy > 0) || !std::isfinite(sx + sy) ||
        std::fabs(r) > 0.999)
        return false;
    for (int i = 0; i < n; ++i) {
        const double a = (x[i] - mx) / sx, b = (y[i] - my) / sy;
        d[i] = (a * a - 2 * r * a * b + b * b) / (1 - r * r);
    }
    shape = {mx, my, sx, sy, r};
    return true;
}

// The whitened coordinates of a robust shape: (a + b) / k1 and (a - b) / k2
// for the standardised a and b, k1 = sqrt(2 (1 + r)), k2 = sqrt(2 (1 - r)),
// so that a unit's squared whitened radius is its squared robust distance.
struct Whitening {
    Shape shape;
    double k1, k2;
    // an upper bound of the map's norm: a whitened distance over it is at
    // most the distance in the units' coordinates
    double norm;
};

Whitening whitening(const Shape &shape) {
    Whitening wt;
    wt.shape = shape;
    wt.k1 = std::sqrt(2 * (1 + shape.r));
    wt.k2 = std::sqrt(2 * (1 - shape.r));
    wt.norm = std::sqrt((1 / (shape.scaleX * shape.scaleX) + 1 / (shape.scaleY * shape.scaleY)) *
                        (1 / (wt.k1 * wt.k1) + 1 / (wt.k2 * wt.k2)));
    return wt;
}

void whiten(const Whitening &wt, double x, double y, double *u, double *v) {
    const double a = (x - wt.shape.centerX) / wt.shape.scaleX;
    const double b = (y - wt.shape.centerY) / wt.shape.scaleY;
    *u = (a + b) / wt.k1;
    *v = (a - b) / wt.k2;
}

// The number of sectors of whitened directions (of equal width in
// pseudo-angle) for n units: about half the cube root of n, a power of two
// from 16 to 64. A hull peeled near the median holds about n^(1/3) / 4
// vertices; fewer sectors leave each sector's kite far from the hull, more
// keep more units in the band (a few a sector) and cost more to test.
int sectorsFor(int n) {
    int sectors = 16;
    while (sectors < 64 && 2 * sectors < std::cbrt(static_cast<double>(n)))
        sectors *= 2;
    return sectors;
}

double pseudoAngle(double dx, double dy);

// The sector of the direction (u, v); the first for the centre itself,
// which lies in every one.
int sectorOf(double u, double v, int sectors) {
    const double angle = pseudoAngle(u, v);
    if (!(angle >= 0))
        return 0;
    const int s = static_cast<int>(angle * (sectors / 4.0));
    return std::min(s, sectors - 1);
}

// The unit vector of the direction whose pseudo-angle is a, 0 <= a <= 4.
void directionOf(double a, double *ux, double *uy) {
    const int quarter = std::min(3, static_cast<int>(a));
    const double f = a - quarter;
    double vx = 1 - f, vy = f;
    for (int q = 0; q < quarter; ++q) {
        const double t = vx;
        vx = -vy;
        vy = t;
    }
    const double len = std::sqrt(vx * vx + vy * vy);
    *ux = vx / len;
    *uy = vy / len;
}

// Work arrays of the sector test for hulls of up to 'capacity' vertices.
struct SectorWork {
    int sectors;
    int capacity;
    double *u, *v, *angle, *nx, *ny, *offset;
};

// For the convex polygon of the h units 'hull' (in cyclic order), seen in
// whitened coordinates, the largest radius each sector may hold below the
// band: a unit of sector s at whitened radius below allowed[s] lies in the
// kite of the sector's two bounding rays at that radius and their tangents,
// whose corners lie at least 'margin' (whitened) inside every edge's line.
// By convexity, a point at a fraction 1 - margin / inradius of the way from
// the centre to the boundary lies 'margin' inside it, with inradius the
// least distance of an edge's line from the centre. A ray leaves the
// polygon through the edge whose vertices' pseudo-angles enclose its own;
// every edge within 1e-12 of it (far above the rounding of the angles) is
// tried. False where the polygon does not hold the centre farther than
// twice the margin from each edge, or its angles do not wind once around.
bool sectorRadii(const Whitening &wt, int h, const int *hull, const double *x, const double *y,
                 double margin, SectorWork &work, double *allowed) {
    if (h > work.capacity) {
        work.capacity = 2 * h;
        const size_t c = static_cast<size_t>(work.capacity) + 1;
        double *w = reinterpret_cast<double *>(R_alloc(6 * c, sizeof(double)));
        work.u = w;
        work.v = w + c;
        work.angle = w + 2 * c;
        work.nx = w + 3 * c;
        work.ny = w + 4 * c;
        work.offset = w + 5 * c;
    }
    double *pu = work.u, *pv = work.v;
    double area = 0;
    for (int k = 0; k < h; ++k)
        whiten(wt, x[hull[k]], y[hull[k]], &pu[k], &pv[k]);
    for (int k = 0; k < h; ++k) {
        const int j = (k + 1) % h;
        area += pu[k] * pv[j] - pv[k] * pu[j];
    }
    if (area < 0) {
        // counterclockwise
        std::reverse(pu, pu + h);
        std::reverse(pv, pv + h);
    }
    // from the vertex of least pseudo-angle
    int least = 0;
    for (int k = 0; k < h; ++k) {
        work.angle[k] = pseudoAngle(pu[k], pv[k]);
        if (work.angle[k] < work.angle[least])
            least = k;
    }
    std::rotate(pu, pu + least, pu + h);
    std::rotate(pv, pv + least, pv + h);
    std::rotate(work.angle, work.angle + least, work.angle + h);
    double *angle = work.angle;
    angle[h] = angle[0] + 4;
    for (int k = 0; k < h; ++k)
        if (!(angle[k] < angle[k + 1]))
            return false;
    double inradius = INFINITY;
    for (int k = 0; k < h; ++k) {
        const int j = (k + 1) % h;
        const double eu = pu[j] - pu[k], ev = pv[j] - pv[k];
        const double len = std::sqrt(eu * eu + ev * ev);
        // the edge's outward unit normal and its line's distance from the centre
        work.nx[k] = ev / len;
        work.ny[k] = -eu / len;
        work.offset[k] = work.nx[k] * pu[k] + work.ny[k] * pv[k];
        inradius = std::min(inradius, work.offset[k]);
    }
    if (!(inradius > 2 * margin) || !std::isfinite(inradius))
        return false;
    const double shrink = 1 - margin / inradius;
    const double slop = 1e-12;
    // how far from the centre the ray along (du, dv) leaves the polygon:
    // edge k spans the pseudo-angles angle[k] .. angle[k + 1]
    auto exitAlong = [&](double du, double dv) {
        const double phi = pseudoAngle(du, dv);
        double t = INFINITY;
        for (int turns = -1; turns <= 1; ++turns) {
            const double at = phi + 4 * turns;
            // the first edge whose span ends at or after at - slop
            int lo = 0, hi = h;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (angle[mid + 1] < at - slop)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            for (int k = lo; k < h && angle[k] <= at + slop; ++k) {
                const double along = work.nx[k] * du + work.ny[k] * dv;
                if (along > 0)
                    t = std::min(t, work.offset[k] / along);
            }
        }
        if (!std::isfinite(t)) // no edge found: every edge then
            for (int k = 0; k < h; ++k) {
                const double along = work.nx[k] * du + work.ny[k] * dv;
                if (along > 0)
                    t = std::min(t, work.offset[k] / along);
            }
        return t;
    };
    double u0, v0;
    directionOf(0, &u0, &v0);
    double t0 = exitAlong(u0, v0);
    for (int s = 0; s < work.sectors; ++s) {
        double u1, v1;
        directionOf(4.0 * (s + 1) / work.sectors, &u1, &v1);
        const double t1 = exitAlong(u1, v1);
        // the tangents at radius 1 meet at (b0 + b1) / (1 + b0 . b1)
        const double cosine = 1 + u0 * u1 + v0 * v1;
        const double tApex = exitAlong((u0 + u1) / cosine, (v0 + v1) / cosine);
        allowed[s] = shrink * std::min(std::min(t0, t1), tApex);
        u0 = u1;
        v0 = v1;
        t0 = t1;
    }
    return true;
}

// Whether the polygon of the h units 'hull' (in cyclic order) turns the same
// way at every vertex by a clear margin, so that no three of them lie nearly
// on a line.
bool strictlyConvex(int h, const int *hull, const double *x, const double *y) {
    double sign = 0, scale = 0;
    for (int k = 0; k < h; ++k) {
        const int a = hull[k], b = hull[(k + 1) % h];
        scale = std::max(scale, std::max(std::fabs(x[b] - x[a]), std::fabs(y[b] - y[a])));
    }
    for (int k = 0; k < h; ++k) {
        const int a = hull[k], b = hull[(k + 1) % h], c = hull[(k + 2) % h];
        const double turn = (x[b] - x[a]) * (y[c] - y[b]) - (y[b] - y[a]) * (x[c] - x[b]);
        if (k == 0)
            sign = turn > 0 ? 1 : -1;
        if (!(sign * turn > 1e-9 * scale * scale))
            return false;
    }
    return true;
}

// Whether two of the n values are equal.
bool anyEqual(int n, const double *v) {
    double *sorted = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    std::memcpy(sorted, v, n * sizeof(double));
    std::sort(sorted, sorted + n);
    for (int i = 1; i < n; ++i)
        if (sorted[i] == sorted[i - 1])
            return true;
    return false;
}

// Below this many units peeling all of them costs no more than banding them.
constexpr int bandMinUnits = 1000;

// The peeling with most hulls taken from a band of the outermost units left.
// The units are whitened by their robust shape and split by the direction
// they lie in from its centre into sectors; in each sector the band holds
// the units left of largest radius, the deep units are the others. Where in
// every sector the largest radius among the deep units is below what the
// band's hull allows there (sectorRadii), every deep unit lies inside that
// hull, farther from each edge than the rounding of the hull routine's
// arithmetic could reach: no deep unit is a vertex of the hull of all units
// left, nor ever the farthest from a line, and the routine picks the same
// vertices from the band. Where a sector fails, its band takes the deep
// units the hull does not clear and a few more, and the hull is taken
// again. Once the band would hold half the units left, where the hull does
// not hold the centre clear, or where two units share a coordinate (the
// answer could then depend on the units inside), every further hull is
// taken from all units left. Where three vertices of the band's hull lie
// nearly on a line, that one hull is taken from all units left. The band
// follows the shape of the layers sector by sector, so that it holds some
// layers' units whatever that shape.
void peelBanded(Peeling &peel, int n, const double *x, const double *y, double target, bool tied,
                HullWork &work, bool *isVertex) {
    int *left = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    Shape shape;
    double *d = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    if (n < bandMinUnits || tied || !robustDistance(n, x, y, shape, d)) {
        for (int i = 0; i < n; ++i)
            left[i] = i;
        peelAll(peel, n, left, x, y, target, work, isVertex);
        return;
    }
    const Whitening wt = whitening(shape);
    double margin = 0;
    for (int i = 0; i < n; ++i)
        margin = std::max(margin, std::max(std::fabs(x[i]), std::fabs(y[i])));
    // twice the margin of the units' coordinates, in whitened ones
    margin *= 2e-9 * wt.norm;
    // the units by sector, then by decreasing radius, ties by index
    const int sectors = sectorsFor(n);
    int *sector = left; // until the sectors are sorted
    int *sectorStart = reinterpret_cast<int *>(R_alloc(sectors + 1, sizeof(int)));
    int *next = reinterpret_cast<int *>(R_alloc(sectors, sizeof(int)));
    for (int s = 0; s <= sectors; ++s)
        sectorStart[s] = 0;
    for (int i = 0; i < n; ++i) {
        double u, v;
        whiten(wt, x[i], y[i], &u, &v);
        sector[i] = sectorOf(u, v, sectors);
        ++sectorStart[sector[i] + 1];
    }
    for (int s = 0; s < sectors; ++s) {
        sectorStart[s + 1] += sectorStart[s];
        next[s] = sectorStart[s];
    }
    int *ranked = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    for (int i = 0; i < n; ++i)
        ranked[next[sector[i]]++] = i;
    for (int s = 0; s < sectors; ++s) {
        std::sort(ranked + sectorStart[s], ranked + sectorStart[s + 1],
                  [d](int a, int b) { return d[a] > d[b] || (d[a] == d[b] && a < b); });
        next[s] = sectorStart[s]; // the sector's deep units are those left from here
    }
    // where each unit is: among the deep units, in the band, or peeled
    enum : unsigned char { deep, inBand, peeled };
    unsigned char *state = reinterpret_cast<unsigned char *>(R_alloc(n, 1));
    for (int i = 0; i < n; ++i)
        state[i] = deep;
    int *band = reinterpret_cast<int *>(R_alloc(n, sizeof(int))); // in increasing order
    int *merged = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    int *added = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    double *allowed = reinterpret_cast<double *>(R_alloc(sectors, sizeof(double)));
    SectorWork sectorWork = {sectors, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    int bandSize = 0;
    int count = n; // units left
    int k = 0;     // units added[0 .. k-1] to merge into the band
    // the first deep unit left of sector s, or -1
    auto deepest = [&](int s) {
        while (next[s] < sectorStart[s + 1] && state[ranked[next[s]]] == peeled)
            ++next[s];
        return next[s] < sectorStart[s + 1] ? ranked[next[s]] : -1;
    };
    // moves the deep units of sector s of squared radius at least 'level',
    // and 'more' others, into added[]
    auto take = [&](int s, double level, int more) {
        for (int u = deepest(s); u >= 0 && (d[u] >= level || more-- > 0); u = deepest(s)) {
            state[u] = inBand;
            added[k++] = u;
            ++next[s];
        }
    };
    auto merge = [&]() {
        std::sort(added, added + k);
        int a = 0, b = 0, out = 0;
        while (a < bandSize || b < k)
            merged[out++] =
                (b >= k || (a < bandSize && band[a] < added[b])) ? band[a++] : added[b++];
        std::memcpy(band, merged, out * sizeof(int));
        bandSize = out;
        k = 0;
    };
    // the hull's units peeled: out of the band, and out of the deep units
    // where the hull was taken from all units left
    auto peelHull = [&](int h, const int *hull) {
        for (int j = 0; j < h; ++j)
            state[hull[j]] = peeled;
        int kept = 0;
        for (int j = 0; j < bandSize; ++j)
            if (state[band[j]] != peeled)
                band[kept++] = band[j];
        bandSize = kept;
        count -= h;
    };
    // the units left, in increasing order, into left[]
    auto gatherLeft = [&]() {
        int total = 0;
        for (int i = 0; i < n; ++i)
            if (state[i] != peeled)
                left[total++] = i;
        return total;
    };
    // a few units of each sector beyond what a hull needs, so that the band
    // serves some hulls before a sector fails again
    const int slack = 8;
    for (int s = 0; s < sectors; ++s)
        take(s, INFINITY, slack);
    merge();
    bool banded = true;
    while (banded) {
        if (2 * bandSize >= count)
            break;
        int *hull = peel.vertices + peel.used;
        int h = hullOfUnits(bandSize, band, x, y, work, hull);
        if (h < 3 || !sectorRadii(wt, h, hull, x, y, margin, sectorWork, allowed))
            break;
        if (!strictlyConvex(h, hull, x, y)) {
            // this hull from all units left
            h = hullOfUnits(gatherLeft(), left, x, y, work, hull);
            if (h < 3)
                return;
        } else {
            bool clear = true;
            for (int s = 0; s < sectors; ++s) {
                const int u = deepest(s);
                if (u >= 0 && !(std::sqrt(d[u]) < allowed[s])) {
                    clear = false;
                    take(s, allowed[s] * allowed[s] * (1 - 1e-9), slack);
                }
            }
            if (!clear) {
                merge();
                continue;
            }
        }
        keepHull(peel, h, count);
        if (count < target)
            return;
        peelHull(h, hull);
    }
    // every further hull from all units left
    peelAll(peel, gatherLeft(), left, x, y, target, work, isVertex);
}

// 'tied': whether two units share a first or a second coordinate.
Peeling peelHulls(int n, const double *x, const double *y, double target, bool tied) {
    Peeling peel;
    peel.hulls = 0;
    peel.used = 0;
    peel.sinceCheck = 0;
    peel.vertices = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    peel.start = reinterpret_cast<int *>(R_alloc(n / 3 + 2, sizeof(int)));
    peel.size = reinterpret_cast<int *>(R_alloc(n / 3 + 2, sizeof(int)));
    peel.start[0] = 0;
    bool *isVertex = reinterpret_cast<bool *>(R_alloc(n, sizeof(bool)));
    for (int i = 0; i < n; ++i)
        isVertex[i] = false;
    HullWork work = hullWork(n);
    peelBanded(peel, n, x, y, target, tied, work, isVertex);
    return peel;
}

// A closed curve of 'points' vertices, the last repeating the first.
struct Curve {
    int points;
    double *x, *y;
};

// Hull d of the peeling in chull's order (by the angle atan2(y, -x) about
// the mean of its vertices; ties in the routine's order), smoothed by the
// closed B-spline with the hull's vertices as controls: the controls wrapped
// (last vertex first, first two last) give one segment per vertex, and the
// first point is repeated at the end.
Curve smoothedHull(const Peeling &peel, int d, const double *x, const double *y) {
    const int h = peel.start[d + 1] - peel.start[d];
    const int *units = peel.vertices + peel.start[d];
    double *hx = reinterpret_cast<double *>(R_alloc(h, sizeof(double)));
    double *hy = reinterpret_cast<double *>(R_alloc(h, sizeof(double)));
    for (int k = 0; k < h; ++k) {
        hx[k] = x[units[k]];
        hy[k] = y[units[k]];
    }
    const double meanX = columnMean(h, hx);
    const double meanY = columnMean(h, hy);
    double *angle = reinterpret_cast<double *>(R_alloc(h, sizeof(double)));
    int *order = reinterpret_cast<int *>(R_alloc(h, sizeof(int)));
    for (int k = 0; k < h; ++k) {
        angle[k] = std::atan2(hy[k] - meanY, -(hx[k] - meanX));
        order[k] = k;
    }
    // a stable insertion sort: hulls have few vertices
    for (int k = 1; k < h; ++k) {
        const int v = order[k];
        int j = k;
        for (; j > 0 && angle[order[j - 1]] > angle[v]; --j)
            order[j] = order[j - 1];
        order[j] = v;
    }
    const int controls = h + 3;
    double *cx = reinterpret_cast<double *>(R_alloc(controls, sizeof(double)));
    double *cy = reinterpret_cast<double *>(R_alloc(controls, sizeof(double)));
    for (int k = 0; k < controls; ++k) {
        const int at = k == 0 ? h - 1 : (k - 1) % h; // wrap: h, 1 .. h, 1, 2
        cx[k] = hx[order[at]];
        cy[k] = hy[order[at]];
    }
    const int sampled = 31 * h;
    Curve curve;
    curve.points = sampled + 1;
    // b_spline writes from position 1: the curve's point k at position k + 1
    double *bx = reinterpret_cast<double *>(R_alloc(sampled + 2, sizeof(double)));
    double *by = reinterpret_cast<double *>(R_alloc(sampled + 2, sizeof(double)));
    int lastPoint = 0;
    const int lastControl = controls - 1;
    b_spline(cx, bx, cy, by, &lastPoint, &lastControl);
    curve.x = bx + 1;
    curve.y = by + 1;
    curve.x[sampled] = curve.x[0];
    curve.y[sampled] = curve.y[0];
    return curve;
}

// A monotone stand-in for the angle of (dx, dy) in [0, 4): a quarter turn
// per unit, with a slope between 1/2 and 1 per radian, so that directions
// more than w apart in it are more than w radians apart.
double pseudoAngle(double dx, double dy) {
    const double p = dy / (std::fabs(dx) + std::fabs(dy));
    return dx < 0 ? 2 - p : (dy < 0 ? 4 + p : p);
}

// Seen from 'center', whether the closed curve winds once around it with its
// vertex angles increasing (but for joints whose two copies differ in the
// last bits), every segment's line keeping well clear of the centre: then the
// line from the centre to a unit can meet a segment only where the segment's
// angles come near the unit's direction. theta[k] gets the vertices'
// pseudo-angles, unwrapped and nondecreasing in the direction of the curve
// (sigma: +1 counterclockwise, -1 clockwise, in which case the angles are
// those of the mirror image), radius the farthest vertex's distance and
// nearest the least distance of a segment's line.
bool starShaped(const Curve &c, double centerX, double centerY, double *theta, double *sigmaOut,
                double *radiusOut, double *nearestOut) {
    const double tiny = 1e-10; // in pseudo-angle, at most 2e-10 radians
    const int m = c.points;
    double radius2 = 0.0;
    double previous = pseudoAngle(c.x[0] - centerX, c.y[0] - centerY);
    double total = 0.0;
    for (int k = 1; k < m; ++k) {
        const double ax = c.x[k] - centerX, ay = c.y[k] - centerY;
        const double angle = pseudoAngle(ax, ay);
        double step = angle - previous;
        if (step > 2)
            step -= 4;
        else if (step <= -2)
            step += 4;
        theta[k] = step;
        total += step;
        previous = angle;
        radius2 = std::max(radius2, ax * ax + ay * ay);
    }
    if (!(std::fabs(std::fabs(total) - 4) < 1e-6))
        return false;
    const double sigma = total > 0 ? 1.0 : -1.0;
    const double radius = std::sqrt(radius2);
    double backward = 0.0;
    double nearest = INFINITY;
    for (int k = 0; k + 1 < m; ++k) {
        const double step = sigma * theta[k + 1];
        if (step < 0)
            backward -= step;
        if (std::fabs(step) < tiny)
            continue;
        const double ax = c.x[k] - centerX, ay = c.y[k] - centerY;
        const double ex = c.x[k + 1] - c.x[k], ey = c.y[k + 1] - c.y[k];
        // the squared distance of the segment's line from the centre
        const double cross = ex * ay - ey * ax;
        const double offset2 = cross * cross / (ex * ex + ey * ey);
        // a step the other way, or a line too near the centre
        if (step <= 0 || !(offset2 >= 1e-12 * radius2))
            return false;
        nearest = std::min(nearest, offset2);
    }
    if (backward >= tiny)
        return false;
    // the cumulative angle, made nondecreasing over the tiny backward steps
    double angle = pseudoAngle(c.x[0] - centerX, sigma * (c.y[0] - centerY));
    theta[0] = angle;
    for (int k = 1; k < m; ++k) {
        angle += sigma * theta[k];
        theta[k] = std::max(theta[k - 1], angle);
    }
    *sigmaOut = sigma;
    *radiusOut = radius;
    *nearestOut = std::sqrt(nearest);
    return true;
}

// outcor on the units 'which' against the segments first .. last of the
// curve (vertices first .. last + 1), in that order.
void crossSegments(const Curve &c, int first, int last, double *beyond, const double *x,
                   const double *y, int unit, double centerX, double centerY) {
    if (last < first)
        return;
    const double tolerance = 0.0;
    const int one = 1;
    const int vertices = last - first + 2;
    double count;
    int countInt;
    outcor(beyond + unit, &count, &tolerance, x + unit, y + unit, c.x + first, c.y + first,
           &centerX, &centerY, &one, &vertices, &countInt);
}

// First k in [lo, hi) with v[k] >= value, v nondecreasing; hi when none.
int lowerBound(const double *v, int lo, int hi, double value) {
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (v[mid] < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// For every unit, the value outcor gives it against the whole curve seen from
// the centre (beyond[] holds the initial values): 1 beyond, 0 inside or on
// it. Where the curve is star shaped about the centre, each unit meets only
// the segments whose angles lie within 0.01 of its direction (the others it
// misses by a margin far above the rounding of outcor's cross products:
// their crossing would lie behind the centre or off the segment by a
// hundredth of a radian or more), so outcor runs on those, in the curve's
// order.
// Units at the centre or very far from it, and every unit of another
// curve, meet the whole curve.
void curveBeyond(const Curve &c, int n, const double *x, const double *y, double centerX,
                 double centerY, double *beyond) {
    const int m = c.points;
    const int segments = m - 1;
    double *theta = reinterpret_cast<double *>(R_alloc(m, sizeof(double)));
    double sigma = 1, radius = 0, nearest = 0;
    if (!starShaped(c, centerX, centerY, theta, &sigma, &radius, &nearest)) {
        for (int i = 0; i < n; ++i)
            crossSegments(c, 0, segments - 1, beyond, x, y, i, centerX, centerY);
        return;
    }
    const double window = 0.01; // in pseudo-angle: at least 0.01 radians
    const double turn = 4;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - centerX, dy = y[i] - centerY;
        const double dist = std::sqrt(dx * dx + dy * dy);
        if (!(dist >= 1e-9 * radius && dist <= 1e6 * radius)) {
            crossSegments(c, 0, segments - 1, beyond, x, y, i, centerX, centerY);
            continue;
        }
        // Nearer the centre than the line of any segment: no crossing ahead
        // of the centre reaches the unit, inside.
        if (dist < (1 - 1e-9) * nearest)
            continue;
        double phi = pseudoAngle(dx, sigma * dy);
        if (phi < theta[0])
            phi += turn;
        // Segment k runs from vertex k to vertex k + 1; it may be met where
        // theta[k + 1] >= a and theta[k] <= b for a window [a, b] about phi,
        // which wraps across the first vertex near either end.
        int first[3], last[3], ranges = 0;
        auto window_of = [&](double a) {
            const double b = a + 2 * window;
            const int from = std::max(0, lowerBound(theta, 1, m, a) - 1);
            int to = from;
            while (to + 1 < segments && theta[to + 1] <= b)
                ++to;
            if (from < segments && theta[from] <= b) {
                first[ranges] = from;
                last[ranges] = to;
                ++ranges;
            }
        };
        if (phi + window - turn >= theta[0])
            window_of(phi - window - turn);
        window_of(phi - window);
        if (phi - window + turn <= theta[m - 1])
            window_of(phi - window + turn);
        // the ranges in the curve's order, each segment once
        int done = -1;
        for (int r = 0; r < ranges; ++r) {
            crossSegments(c, std::max(first[r], done + 1), last[r], beyond, x, y, i, centerX,
                          centerY);
            done = std::max(done, last[r]);
        }
    }
}

// The inner contour of the pair (x, y): the smoothed hull whose curve holds
// the number of units closest to inner * n, among the depths around the one
// where the peeled set first holds fewer than inner * n units (ties to the
// outer hull). Starting from the deepest hull whose set still holds that
// many, it steps outward while the curve holds too few. 'inside' gets, for
// each unit, whether it lies inside or on the curve; false when no hull
// exists (the units lie on a line).
struct Contour {
    bool found;
    Curve curve;
    int *inside;
    int count;
};

Contour innerContour(int n, const double *x, const double *y, double inner, bool tied) {
    const double target = inner * n;
    const Peeling peel = peelHulls(n, x, y, target, tied);
    Contour best;
    best.found = false;
    if (peel.hulls == 0)
        return best;
    Contour *held = reinterpret_cast<Contour *>(R_alloc(peel.hulls, sizeof(Contour)));
    for (int d = 0; d < peel.hulls; ++d)
        held[d].found = false;
    double *beyond = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    auto count = [&](int d) {
        if (!held[d].found) {
            Contour &c = held[d];
            c.found = true;
            c.curve = smoothedHull(peel, d, x, y);
            const double centerX = columnMean(c.curve.points - 1, c.curve.x + 1);
            const double centerY = columnMean(c.curve.points - 1, c.curve.y + 1);
            for (int i = 0; i < n; ++i)
                beyond[i] = 0.0;
            curveBeyond(c.curve, n, x, y, centerX, centerY, beyond);
            c.inside = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
            c.count = 0;
            for (int i = 0; i < n; ++i) {
                c.inside[i] = beyond[i] == 0.0;
                c.count += c.inside[i];
            }
        }
        return held[d].count;
    };
    int reaching = 0;
    for (int d = 0; d < peel.hulls; ++d)
        reaching += peel.size[d] >= target;
    int d = std::max(1, reaching) - 1;
    while (d > 0 && count(d) < target)
        --d;
    int chosen = d;
    if (d + 1 < peel.hulls && std::fabs(count(d + 1) - target) < std::fabs(count(d) - target))
        chosen = d + 1;
    count(chosen);
    return held[chosen];
}

// Copies of a curve's coordinates into an R matrix with columns x and y.
SEXP curveMatrix(int points, const double *cx, const double *cy) {
    SEXP m = PROTECT(Rf_allocMatrix(REALSXP, points, 2));
    std::memcpy(REAL(m), cx, points * sizeof(double));
    std::memcpy(REAL(m) + points, cy, points * sizeof(double));
    UNPROTECT(1);
    return m;
}

} // namespace

// The robust bivariate boxplot of the pair (x, y), each of n finite doubles:
// the inner contour (a matrix of its points, the first repeated last), the
// units inside it (logical), the robust centre (the mean of the units inside,
// else of the curve's points), the outer contour (the inner scaled out from
// the centre by 'factor') and the units beyond it (logical). NULL where the
// units lie on a line. The R caller checks every argument.
extern "C" attribute_hidden SEXP fs_pair_boxplot(SEXP xs, SEXP ys, SEXP innerS, SEXP factorS) {
    const int n = Rf_length(xs);
    const double *x = REAL(xs), *y = REAL(ys);
    const double inner = Rf_asReal(innerS), factor = Rf_asReal(factorS);
    const bool tied = n >= bandMinUnits && (anyEqual(n, x) || anyEqual(n, y));
    const Contour contour = innerContour(n, x, y, inner, tied);
    if (!contour.found)
        return R_NilValue;
    const Curve &c = contour.curve;
    int *inside = reinterpret_cast<int *>(R_alloc(n, sizeof(int)));
    int insideCount = 0;
    for (int i = 0; i < n; ++i)
        if (contour.inside[i])
            inside[insideCount++] = i;
    double centerX, centerY;
    if (insideCount > 0) {
        centerX = twoPassMean(insideCount, x, inside);
        centerY = twoPassMean(insideCount, y, inside);
    } else {
        centerX = columnMean(c.points - 1, c.x + 1);
        centerY = columnMean(c.points - 1, c.y + 1);
    }
    Curve outer;
    outer.points = c.points;
    outer.x = reinterpret_cast<double *>(R_alloc(c.points, sizeof(double)));
    outer.y = reinterpret_cast<double *>(R_alloc(c.points, sizeof(double)));
    for (int k = 0; k < c.points; ++k) {
        outer.x[k] = (c.x[k] - centerX) * factor + centerX;
        outer.y[k] = (c.y[k] - centerY) * factor + centerY;
    }
    double *beyond = reinterpret_cast<double *>(R_alloc(n, sizeof(double)));
    for (int i = 0; i < n; ++i)
        beyond[i] = 0.0;
    curveBeyond(outer, n, x, y, centerX, centerY, beyond);

    SEXP res = PROTECT(Rf_allocVector(VECSXP, 5));
    SET_VECTOR_ELT(res, 0, curveMatrix(c.points, c.x, c.y));
    SEXP insideS = Rf_allocVector(LGLSXP, n);
    SET_VECTOR_ELT(res, 1, insideS);
    for (int i = 0; i < n; ++i)
        LOGICAL(insideS)[i] = contour.inside[i];
    SEXP centerS = Rf_allocVector(REALSXP, 2);
    SET_VECTOR_ELT(res, 2, centerS);
    REAL(centerS)[0] = centerX;
    REAL(centerS)[1] = centerY;
    SET_VECTOR_ELT(res, 3, curveMatrix(outer.points, outer.x, outer.y));
    SEXP beyondS = Rf_allocVector(LGLSXP, n);
    SET_VECTOR_ELT(res, 4, beyondS);
    for (int i = 0; i < n; ++i)
        LOGICAL(beyondS)[i] = beyond[i] == 1.0;
    UNPROTECT(1);
    return res;
}

// For the units (x, y), the value the crossing routine gives each against
// the closed curve (curveX, curveY) seen from 'center', starting from 0: 1
// beyond, 0 inside or on it; as curveBeyond() finds it.
extern "C" attribute_hidden SEXP fs_curve_beyond(SEXP xs, SEXP ys, SEXP curveXs, SEXP curveYs,
                                                 SEXP centerS) {
    const int n = Rf_length(xs);
    Curve c;
    c.points = Rf_length(curveXs);
    c.x = REAL(curveXs);
    c.y = REAL(curveYs);
    SEXP res = PROTECT(Rf_allocVector(REALSXP, n));
    for (int i = 0; i < n; ++i)
        REAL(res)[i] = 0.0;
    curveBeyond(c, n, REAL(xs), REAL(ys), REAL(centerS)[0], REAL(centerS)[1], REAL(res));
    UNPROTECT(1);
    return res;
}

// The convex hulls peeled off the units (x, y), each n finite doubles, as
// the inner contour peels them with inner = 'inner': a list of the hulls
// (integer vectors of 1-based units, in the hull routine's order, which
// chull turns into that of their angles about their mean) and an integer
// vector of the number of units each was taken from.
extern "C" attribute_hidden SEXP fs_peeled_hulls(SEXP xs, SEXP ys, SEXP innerS) {
    const int n = Rf_length(xs);
    const double *x = REAL(xs), *y = REAL(ys);
    const double inner = Rf_asReal(innerS);
    const bool tied = n >= bandMinUnits && (anyEqual(n, x) || anyEqual(n, y));
    const Peeling peel = peelHulls(n, x, y, inner * n, tied);
    SEXP res = PROTECT(Rf_allocVector(VECSXP, 2));
    SEXP hulls = Rf_allocVector(VECSXP, peel.hulls);
    SET_VECTOR_ELT(res, 0, hulls);
    SEXP sizes = Rf_allocVector(INTSXP, peel.hulls);
    SET_VECTOR_ELT(res, 1, sizes);
    for (int d = 0; d < peel.hulls; ++d) {
        const int h = peel.start[d + 1] - peel.start[d];
        SEXP hull = Rf_allocVector(INTSXP, h);
        SET_VECTOR_ELT(hulls, d, hull);
        for (int k = 0; k < h; ++k)
            INTEGER(hull)[k] = peel.vertices[peel.start[d] + k] + 1;
        INTEGER(sizes)[d] = peel.size[d];
    }
    UNPROTECT(1);
    return res;
}

// Whether each unit of the n x p matrix x lies inside the inner contour of
// each pair of variables (j, k), j < k, in the order of combn(p, 2): an
// n x p (p - 1) / 2 logical matrix; an integer vector (j, k), 1-based, of the
// first pair whose units lie on a line instead.
extern "C" attribute_hidden SEXP fs_inner_contours(SEXP xs, SEXP innerS) {
    const int n = Rf_nrows(xs), p = Rf_ncols(xs);
    const double *x = REAL(xs);
    const double inner = Rf_asReal(innerS);
    const int pairs = p * (p - 1) / 2;
    SEXP res = PROTECT(Rf_allocMatrix(LGLSXP, n, pairs));
    int *out = LOGICAL(res);
    // whether two units share a value of each variable, where it matters
    bool *tied = reinterpret_cast<bool *>(R_alloc(p, sizeof(bool)));
    for (int j = 0; j < p; ++j)
        tied[j] = n >= bandMinUnits && anyEqual(n, x + static_cast<size_t>(j) * n);
    int pair = 0;
    for (int j = 0; j < p; ++j)
        for (int k = j + 1; k < p; ++k, ++pair) {
            const void *mark = vmaxget();
            const Contour contour =
                innerContour(n, x + static_cast<size_t>(j) * n, x + static_cast<size_t>(k) * n,
                             inner, tied[j] || tied[k]);
            if (!contour.found) {
                SEXP failed = Rf_allocVector(INTSXP, 2);
                INTEGER(failed)[0] = j + 1;
                INTEGER(failed)[1] = k + 1;
                UNPROTECT(1);
                return failed;
            }
            std::memcpy(out + static_cast<size_t>(pair) * n, contour.inside, n * sizeof(int));
            vmaxset(mark);
        }
    UNPROTECT(1);
    return res;
}
