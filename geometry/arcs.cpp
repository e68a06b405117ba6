#include "geometry/arcs.h"

#include <cmath>

#include "geometry/point_access.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

using geometry_internal::X;
using geometry_internal::Y;

void WriteXY(FPoint2d& result, double x, double y) { result = {x, y}; }
void WriteXY(Variant& result, double x, double y) {
  // Into the caller's array, so its z survives.
  result[0] = x;
  result[1] = y;
}

template <class P>
bool LineIntersectionOf(const P& a1, const P& a2, const P& b1, const P& b2, bool segmentsOnly,
                        P& result) {
  // Shared end points first, so segments meeting end to end always meet there, whatever
  // their directions (collinear ones included).
  if (PlaneDistance(a1, b1) <= 1e-12 || PlaneDistance(a1, b2) <= 1e-12) {
    result = a1;
    return true;
  }
  if (PlaneDistance(a2, b1) <= 1e-12 || PlaneDistance(a2, b2) <= 1e-12) {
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
  WriteXY(result, x, y);
  return true;
}

template <class P>
bool PerpendicularFootOf(const P& p, const P& a, const P& b, bool onSegmentOnly, double tol,
                         P& foot) {
  // The distance only fixes a second point of the perpendicular; both lines are unbounded.
  const P q = PolarPoint(p, DirectionAngle(a, b) + kHalfPi, 1000);
  if (!LineIntersectionOf(p, q, a, b, false, foot)) return false;
  return onSegmentOnly ? IsOnSegment(foot, a, b, tol) : true;
}

template <class P>
int CircleIntersectionOf(const P& c1, double r1, const P& c2, double r2, P& P1, P& P2) {
  const double d = PlaneDistance(c1, c2);
  const double phi = DirectionAngle(c1, c2);
  // The touching point, should the circles only touch.
  P1 = PolarPoint(c1, phi, r1);
  // Heron: squared area of the triangle c1, c2, crossing; an absolute threshold.
  const double s = (d + r1 + r2) / 2;
  if (s * (s - d) * (s - r1) * (s - r2) > 1e-5) {
    const double alpha = std::acos((r1 * r1 + d * d - r2 * r2) / (2 * r1 * d));
    P1 = PolarPoint(c1, phi + alpha, r1);
    P2 = PolarPoint(c1, phi - alpha, r1);
    return 2;
  }
  return std::abs(d - (r1 + r2)) < 1e-5 ? 1 : 0;
}

template <class Arc, class P>
Arc BulgeToArcOf(const P& p, const P& q, double bulge) {
  const double theta = 4 * std::atan(bulge);
  // Signed: negative for a clockwise bulge, which puts the centre right of p->q.
  const double s = (PlaneDistance(p, q) / 2) / std::sin(theta / 2);
  Arc arc;
  arc.radius = std::abs(s);
  arc.centre = PolarPoint(p, (kHalfPi - theta / 2) + DirectionAngle(p, q), s);
  // Stored counter-clockwise whichever way the segment runs.
  if (bulge < 0) {
    arc.start = DirectionAngle(arc.centre, q);
    arc.end = DirectionAngle(arc.centre, p);
  } else {
    arc.start = DirectionAngle(arc.centre, p);
    arc.end = DirectionAngle(arc.centre, q);
  }
  return arc;
}

}  // namespace

bool LineIntersection(const FPoint2d& a1, const FPoint2d& a2, const FPoint2d& b1,
                      const FPoint2d& b2, bool segmentsOnly, FPoint2d& result) {
  return LineIntersectionOf(a1, a2, b1, b2, segmentsOnly, result);
}
bool LineIntersection(const Variant& a1, const Variant& a2, const Variant& b1, const Variant& b2,
                      bool segmentsOnly, Variant& result) {
  return LineIntersectionOf(a1, a2, b1, b2, segmentsOnly, result);
}

bool PerpendicularFoot(const FPoint2d& p, const FPoint2d& a, const FPoint2d& b, bool onSegmentOnly,
                       FPoint2d& foot) {
  return PerpendicularFootOf(p, a, b, onSegmentOnly, 1e-9, foot);
}
bool PerpendicularFoot(const Variant& p, const Variant& a, const Variant& b, bool onSegmentOnly,
                       Variant& foot) {
  return PerpendicularFootOf(p, a, b, onSegmentOnly, 1e-7, foot);
}

bool AngleInArc(double angle, double start, double end) {
  while (start >= kTwoPi) start -= kTwoPi;
  while (end >= kTwoPi) end -= kTwoPi;
  if (start > end) {
    // Through direction 0: the upper bound is 2pi + 1e-12, the lower margin only 1e-13.
    return (start - 1e-13 <= angle && angle <= 6.283185307180586) ||
           (-1e-12 <= angle && angle <= end + 1e-12);
  }
  return start - 1e-12 <= angle && angle <= end + 1e-12;
}

Arc2d BulgeToArc(const FPoint2d& p, const FPoint2d& q, double bulge) {
  return BulgeToArcOf<Arc2d>(p, q, bulge);
}
AcadArc BulgeToArc(const TAcadPoint& p, const TAcadPoint& q, double bulge) {
  return BulgeToArcOf<AcadArc>(p, q, bulge);
}

double ArcLength(double radius, double start, double end) {
  return start > end ? radius * (end - start + kTwoPi) : radius * (end - start);
}

int CircleIntersection(const FPoint2d& c1, double r1, const FPoint2d& c2, double r2, FPoint2d& P1,
                       FPoint2d& P2) {
  return CircleIntersectionOf(c1, r1, c2, r2, P1, P2);
}
int CircleIntersection(const Variant& c1, double r1, const Variant& c2, double r2, Variant& P1,
                       Variant& P2) {
  return CircleIntersectionOf(c1, r1, c2, r2, P1, P2);
}

int ArcIntersection(const FPoint2d& c1, double r1, double start1, double end1, const FPoint2d& c2,
                    double r2, double start2, double end2, FPoint2d& P1, FPoint2d& P2) {
  FPoint2d q1{};
  FPoint2d q2{};
  const int k = CircleIntersection(c1, r1, c2, r2, q1, q2);
  const bool in1 = k >= 1 && AngleInArc(DirectionAngle(c1, q1), start1, end1) &&
                   AngleInArc(DirectionAngle(c2, q1), start2, end2);
  const bool in2 = k == 2 && AngleInArc(DirectionAngle(c2, q2), start2, end2) &&
                   AngleInArc(DirectionAngle(c1, q2), start1, end1);
  if (in1 && in2) {
    P1 = q1;
    P2 = q2;
    return 2;
  }
  if (in1 || in2) {
    P1 = in1 ? q1 : q2;
    return 1;
  }
  return 0;
}

int SegmentArcIntersection(const FPoint2d& s1, const FPoint2d& s2, const FPoint2d& centre,
                           double radius, double start, double end, FPoint2d& P1, FPoint2d& P2) {
  FPoint2d foot{};
  if (!PerpendicularFoot(centre, s1, s2, false, foot)) return 0;
  const double d = PlaneDistance(centre, foot);
  if (radius < d) return 0;
  const double g = std::sqrt(radius * radius - d * d);
  const double phi = DirectionAngle(s1, s2);
  // q1 lies towards s2, q2 towards s1.
  const FPoint2d q1 = PolarPoint(foot, phi, g);
  const bool in1 =
      IsOnSegment(q1, s1, s2, 1e-9) && AngleInArc(DirectionAngle(centre, q1), start, end);
  const FPoint2d q2 = PolarPoint(foot, phi, -g);
  const bool in2 =
      IsOnSegment(q2, s1, s2, 1e-9) && AngleInArc(DirectionAngle(centre, q2), start, end);
  if (in1 && in2) {
    P1 = q1;
    P2 = q2;
    return 2;
  }
  if (in1 || in2) {
    P1 = in1 ? q1 : q2;
    return 1;
  }
  return 0;
}

}  // namespace zelm
