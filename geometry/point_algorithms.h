#pragma once
// The plane algorithms behind the public overloads, written once over a point type: for the
// geometry sources and the automation-point adapter only, so that the variants of one
// operation cannot drift apart. A point type takes part through a PointOps specialisation.

#include <cmath>

#include "geometry/points.h"
#include "geometry/primitives.h"

namespace zelm::geometry_internal {

// X and Y read a point's plane coordinates; WithXY makes a point of the base's kind at
// (x, y); WriteXY, for the types that return crossings, moves a result point to (x, y).
template <class P>
struct PointOps;

template <>
struct PointOps<FPoint2d> {
  static double X(const FPoint2d& p) { return p[0]; }
  static double Y(const FPoint2d& p) { return p[1]; }
  static FPoint2d WithXY(const FPoint2d&, double x, double y) { return {x, y}; }
  static void WriteXY(FPoint2d& result, double x, double y) { result = {x, y}; }
};

template <>
struct PointOps<TAcadPoint> {
  static double X(const TAcadPoint& p) { return p.x; }
  static double Y(const TAcadPoint& p) { return p.y; }
  static TAcadPoint WithXY(const TAcadPoint& base, double x, double y) { return {x, y, base.z}; }
};

template <class P>
double X(const P& p) {
  return PointOps<P>::X(p);
}
template <class P>
double Y(const P& p) {
  return PointOps<P>::Y(p);
}

template <class P>
P PolarStepOf(const P& b, const Direction& dir, double d) {
  // Exact equality with the constants, in this order, so that axis steps carry none of the
  // rounding of sin and cos (DirectionAt takes neither for them). The angle is deliberately
  // not reduced.
  using Ops = PointOps<P>;
  const double a = dir.angle;
  if (a == 0.0) return Ops::WithXY(b, X(b) + d, Y(b));
  if (a == kHalfPi) return Ops::WithXY(b, X(b), Y(b) + d);
  if (a == kPi) return Ops::WithXY(b, X(b) - d, Y(b));
  if (a == kThreeHalfPi) return Ops::WithXY(b, X(b), Y(b) - d);
  return Ops::WithXY(b, X(b) + d * dir.cos, Y(b) + d * dir.sin);
}

template <class P>
P PolarPointOf(const P& b, double a, double d) {
  return PolarStepOf(b, DirectionAt(a), d);
}

template <class P>
double PlaneDistanceOf(const P& p, const P& q) {
  const double dx = X(p) - X(q);
  const double dy = Y(p) - Y(q);
  return std::sqrt(dx * dx + dy * dy);
}

template <class P>
double DirectionAngleOf(const P& p, const P& q) {
  // Near-vertical first: it also catches coincident points, and it guards the division.
  const double dx = X(q) - X(p);
  if (std::abs(dx) < 1e-5) return Y(p) < Y(q) ? kHalfPi : kThreeHalfPi;
  const double dy = Y(q) - Y(p);
  if (std::abs(dy) < 1e-5) return X(p) < X(q) ? 0.0 : kPi;
  const double a = std::abs(std::atan(dy / dx));
  if (dx < 0 && dy >= 0) return kPi - a;
  if (dx >= 0 && dy < 0) return kTwoPi - a;
  if (dx < 0 && dy < 0) return kPi + a;
  return a;
}

template <class P>
bool IsOnSegmentOf(const P& p, const P& a, const P& b, double tol) {
  return std::abs(PlaneDistanceOf(a, b) - PlaneDistanceOf(p, a) - PlaneDistanceOf(p, b)) <= tol;
}

template <class P>
double SweptAngleOf(const P& p1, const P& c, const P& p2, bool reverse) {
  double s = reverse ? DirectionAngleOf(c, p1) - DirectionAngleOf(c, p2)
                     : DirectionAngleOf(c, p2) - DirectionAngleOf(c, p1);
  while (s < 0) s += kTwoPi;
  while (s >= kTwoPi) s -= kTwoPi;
  return s;
}

template <class P>
bool LineIntersectionOf(const P& a1, const P& a2, const P& b1, const P& b2, bool segmentsOnly, P& result) {
  // Shared end points first, so segments meeting end to end always meet there, whatever
  // their directions (collinear ones included).
  if (PlaneDistanceOf(a1, b1) <= 1e-12 || PlaneDistanceOf(a1, b2) <= 1e-12) {
    result = a1;
    return true;
  }
  if (PlaneDistanceOf(a2, b1) <= 1e-12 || PlaneDistanceOf(a2, b2) <= 1e-12) {
    result = a2;
    return true;
  }
  const double ax = X(a2) - X(a1);
  const double ay = Y(a2) - Y(a1);
  const double bx = X(b2) - X(b1);
  const double by = Y(b2) - Y(b1);
  const double den = bx * ay - ax * by;
  if (std::abs(den) <= 1e-12) return false;
  const double t = (bx * (Y(b1) - Y(a1)) - by * (X(b1) - X(a1))) / den;
  const double u = (ax * (Y(b1) - Y(a1)) - ay * (X(b1) - X(a1))) / den;
  // Half-open segments: a ray through a vertex shared by two segments meets only one.
  const bool onBoth = 1e-12 <= u && u <= 1 && 1e-12 <= t && t <= 1;
  if (!onBoth && segmentsOnly) return false;
  // Both coordinates before writing: result may be one of the inputs.
  const double x = X(a1) + t * (X(a2) - X(a1));
  const double y = Y(a1) + t * (Y(a2) - Y(a1));
  PointOps<P>::WriteXY(result, x, y);
  return true;
}

template <class P>
bool PerpendicularFootOf(const P& p, const P& a, const P& b, bool onSegmentOnly, double tol, P& foot) {
  // The distance only fixes a second point of the perpendicular; both lines are unbounded.
  const P q = PolarPointOf(p, DirectionAngleOf(a, b) + kHalfPi, 1000);
  if (!LineIntersectionOf(p, q, a, b, false, foot)) return false;
  return onSegmentOnly ? IsOnSegmentOf(foot, a, b, tol) : true;
}

template <class P>
int CircleIntersectionOf(const P& c1, double r1, const P& c2, double r2, P& P1, P& P2) {
  const double d = PlaneDistanceOf(c1, c2);
  const double phi = DirectionAngleOf(c1, c2);
  // The touching point, should the circles only touch.
  P1 = PolarPointOf(c1, phi, r1);
  // Heron: squared area of the triangle c1, c2, crossing; an absolute threshold.
  const double s = (d + r1 + r2) / 2;
  if (s * (s - d) * (s - r1) * (s - r2) > 1e-5) {
    const double alpha = std::acos((r1 * r1 + d * d - r2 * r2) / (2 * r1 * d));
    P1 = PolarPointOf(c1, phi + alpha, r1);
    P2 = PolarPointOf(c1, phi - alpha, r1);
    return 2;
  }
  return std::abs(d - (r1 + r2)) < 1e-5 ? 1 : 0;
}

}  // namespace zelm::geometry_internal
