// Plot support: a sampler of uniform cubic B-spline curves and the test that
// marks the points lying beyond a polyline as seen from a centre.
#include "forwardsearch.h"

#include <cmath>

namespace {

// Number of curve points sampled on each B-spline segment, both ends included.
constexpr int pointsPerSegment = 31;

// The cubic c0 + c1 u + c2 u^2 + c3 u^3 of one coordinate on one segment.
struct SegmentCubic {
    double c0, c1, c2, c3;
};

// Coefficients of segment i, controlled by P[i-1], P[i], P[i+1] and P[i+2].
// The expanded form and its order of operations fix the last bits of the
// curve, so the expressions are kept as they are.
SegmentCubic segmentCubic(const double *P, int i) {
    SegmentCubic c;
    c.c0 = (4.0 * P[i] + P[i - 1] + P[i + 1]) / 6.0;
    c.c1 = (P[i + 1] - P[i - 1]) * 0.5;
    c.c2 = (P[i - 1] - (P[i] + P[i]) + P[i + 1]) * 0.5;
    c.c3 = (3.0 * (P[i] - P[i + 1]) - P[i - 1] + P[i + 2]) / 6.0;
    return c;
}

double horner(const SegmentCubic &c, double u) { return c.c0 + u * (c.c1 + u * (c.c2 + u * c.c3)); }

double cross(double fx, double fy, double gx, double gy) { return fx * gy - fy * gx; }

} // namespace

// b_spline: samples the uniform cubic B-spline of control points P[0 .. L],
// 31 points on each of its L - 2 segments, both ends of a segment included,
// so every joint appears twice in a row. Nothing is written when L <= 2.
//   ctrlX        in   L + 1      first coordinates of the control points
//   curveX       out  >= N + 1   first coordinates of the curve, positions 1 .. N;
//                                position 0 is never written
//   ctrlY        in   L + 1      second coordinates of the control points
//   curveY       out  >= N + 1   second coordinates of the curve, as curveX
//   lastPoint    out  1          N = 31 (L - 2), updated after each segment
//   lastControl  in   1          L, the number of control points minus one
extern "C" void b_spline(const double *ctrlX, double *curveX, const double *ctrlY, double *curveY,
                         int *lastPoint, const int *lastControlPtr) {
    const int lastControl = *lastControlPtr;
    if (lastControl <= 2)
        return;

    int position = 1;
    for (int segment = 1; segment <= lastControl - 2; ++segment) {
        const SegmentCubic cx = segmentCubic(ctrlX, segment);
        const SegmentCubic cy = segmentCubic(ctrlY, segment);
        for (int k = 0; k < pointsPerSegment; ++k) {
            const double u = static_cast<double>(k) / static_cast<double>(pointsPerSegment - 1);
            curveX[position] = horner(cx, u);
            curveY[position] = horner(cy, u);
            ++position;
        }
        *lastPoint = position - 1;
    }
}

// outcor: for each point p, looks along the segment from the centre c to p
// and, at every crossing with a segment of the polyline, sets beyond to 1.0
// when p lies more than tolerance past the crossing (measured along the
// line from c) and to 0.0 otherwise. Every segment is tested, so the last
// crossing decides the value; the count is of crossings past the tolerance.
//   beyond          in/out  nPoints    set at crossed points only; others keep
//                                      the caller's value
//   beyondCount     out     1          the count of crossings, as a double
//   tolerance       in      1          largest gap that still gives 0.0
//   pointX, pointY  in      nPoints    coordinates of the points
//   vertexX,        in      nVertices  the polyline's vertices in order; open,
//   vertexY                            so a closed curve repeats its first vertex
//   centerX,        in      1          coordinates of the centre
//   centerY
//   nPoints         in      1          number of points
//   nVertices       in      1          number of vertices (nVertices - 1 segments)
//   beyondCountInt  out     1          the count of crossings, as an int
extern "C" void outcor(double *beyond, double *beyondCount, const double *tolerancePtr,
                       const double *pointX, const double *pointY, const double *vertexX,
                       const double *vertexY, const double *centerXPtr, const double *centerYPtr,
                       const int *nPointsPtr, const int *nVerticesPtr, int *beyondCountInt) {
    const double tolerance = *tolerancePtr;
    const double centerX = *centerXPtr;
    const double centerY = *centerYPtr;
    const int nPoints = *nPointsPtr;
    const int nVertices = *nVerticesPtr;

    int count = 0;
    for (int i = 0; i < nPoints; ++i) {
        const double dx = pointX[i] - centerX;
        const double dy = pointY[i] - centerY;
        for (int j = 1; j < nVertices; ++j) {
            const double ex = vertexX[j] - vertexX[j - 1];
            const double ey = vertexY[j] - vertexY[j - 1];
            const double wx = centerX - vertexX[j - 1];
            const double wy = centerY - vertexY[j - 1];
            const double den = cross(dx, dy, ex, ey);
            // s locates the crossing on the segment, t on the line from the
            // centre; a zero den (parallel, degenerate) gives a NaN or an
            // infinity, which fails the range tests.
            const double s = cross(dx, dy, wx, wy) / den;
            const double t = cross(ex, ey, wx, wy) / den;
            if (!(s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0))
                continue;
            const double qx = centerX + t * dx;
            const double qy = centerY + t * dy;
            const double toCrossing =
                std::sqrt((qx - centerX) * (qx - centerX) + (qy - centerY) * (qy - centerY));
            const double toPoint = std::sqrt(dx * dx + dy * dy);
            const double gap = std::fabs(toCrossing - toPoint);
            if (gap > tolerance) {
                beyond[i] = 1.0;
                ++count;
            } else {
                beyond[i] = 0.0;
            }
        }
    }
    *beyondCountInt = count;
    *beyondCount = static_cast<double>(count);
}
