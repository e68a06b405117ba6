/*
 * Wraps the templated routines of point_algorithms for FPoint2d and builds arc geometry on top of
 * them. It converts a polyline bulge to a centre, a radius and counter-clockwise angles, tests
 * whether a direction lies within an arc, measures arc length, and intersects circles, arcs and
 * segments. ArcIntersection and SegmentArcIntersection first find the points on the full circle or
 * full line, then keep those whose direction from each centre passes AngleInArc (and, for
 * segments, IsOnSegment). Both therefore share AngleInArc's tolerances and its handling of arcs
 * that run through direction 0.
 */
#include "geometry/arcs.h"

#include <cmath>

#include "geometry/point_algorithms.h"
#include "geometry/primitives.h"

namespace zelm {

using namespace geometry_internal;

namespace {

template <class Arc, class P>
Arc BulgeToArcOf(const P& p, const P& q, double bulge) {
  // theta is the included angle, and s is half the chord divided by sin(theta / 2). Example: p =
  // (0, 0), q = (2, 0), bulge 1 gives theta = pi and s = 1, so the centre is (1, 0) with radius 1,
  // start = DirectionAngle to p = pi, and end = DirectionAngle to q.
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

bool LineIntersection(const FPoint2d& a1, const FPoint2d& a2, const FPoint2d& b1, const FPoint2d& b2, bool segmentsOnly,
                      FPoint2d& result) {
  return LineIntersectionOf(a1, a2, b1, b2, segmentsOnly, result);
}

bool PerpendicularFoot(const FPoint2d& p, const FPoint2d& a, const FPoint2d& b, bool onSegmentOnly, FPoint2d& foot) {
  return PerpendicularFootOf(p, a, b, onSegmentOnly, 1e-9, foot);
}

// Only values of 2pi or more are reduced. Negative start or end values, and the angle itself, are
// used as given.
bool AngleInArc(double angle, double start, double end) {
  while (start >= kTwoPi) start -= kTwoPi;
  while (end >= kTwoPi) end -= kTwoPi;
  if (start > end) {
    // Through direction 0: the upper bound is 2pi + 1e-12, the lower margin only 1e-13.
    return (start - 1e-13 <= angle && angle <= 6.283185307180586) || (-1e-12 <= angle && angle <= end + 1e-12);
  }
  // Without a wrap through direction 0, this is a plain range test with a margin of 1e-12 on both
  // sides.
  return start - 1e-12 <= angle && angle <= end + 1e-12;
}

Arc2d BulgeToArc(const FPoint2d& p, const FPoint2d& q, double bulge) { return BulgeToArcOf<Arc2d>(p, q, bulge); }
AcadArc BulgeToArc(const TAcadPoint& p, const TAcadPoint& q, double bulge) {
  return BulgeToArcOf<AcadArc>(p, q, bulge);
}

double ArcLength(double radius, double start, double end) {
  // When start > end, the arc passes direction 0, so 2pi is added. For example, radius 10 from 350
  // to 10 degrees gives 10 × 20 degrees ≈ 3.491. Equal start and end give 0.
  return start > end ? radius * (end - start + kTwoPi) : radius * (end - start);
}

int CircleIntersection(const FPoint2d& c1, double r1, const FPoint2d& c2, double r2, FPoint2d& P1, FPoint2d& P2) {
  return CircleIntersectionOf(c1, r1, c2, r2, P1, P2);
}

int ArcIntersection(const FPoint2d& c1, double r1, double start1, double end1, const FPoint2d& c2, double r2,
                    double start2, double end2, FPoint2d& P1, FPoint2d& P2) {
  FPoint2d q1{};
  FPoint2d q2{};
  // k is the number of circle intersections. q2 is examined only when k == 2.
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
  // When only one point lies on both arcs, it is returned in P1, and P2 is left untouched.
  if (in1 || in2) {
    P1 = in1 ? q1 : q2;
    return 1;
  }
  return 0;
}

int SegmentArcIntersection(const FPoint2d& s1, const FPoint2d& s2, const FPoint2d& centre, double radius, double start,
                           double end, FPoint2d& P1, FPoint2d& P2) {
  FPoint2d foot{};
  // The foot is taken on the infinite line through s1 and s2. Whether the points lie on the
  // segment is checked afterwards for each point.
  if (!PerpendicularFoot(centre, s1, s2, false, foot)) return 0;
  const double d = PlaneDistance(centre, foot);
  if (radius < d) return 0;
  // When radius equals d, g is 0 and q1 coincides with q2. Both can pass, so a tangent is returned
  // as two equal points.
  const double g = std::sqrt(radius * radius - d * d);
  const double phi = DirectionAngle(s1, s2);
  // q1 lies towards s2, q2 towards s1.
  const FPoint2d q1 = PolarPoint(foot, phi, g);
  const bool in1 = IsOnSegment(q1, s1, s2, 1e-9) && AngleInArc(DirectionAngle(centre, q1), start, end);
  const FPoint2d q2 = PolarPoint(foot, phi, -g);
  const bool in2 = IsOnSegment(q2, s1, s2, 1e-9) && AngleInArc(DirectionAngle(centre, q2), start, end);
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
