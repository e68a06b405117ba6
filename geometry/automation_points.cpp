/*
 * Lets the shared point templates run on automation points through a PointOps specialization: X
 * and Y read elements 0 and 1 as doubles, WithXY makes a new point, and WriteXY writes into one
 * the caller holds. Every function here but MidPoint forwards to its template with Variant as the
 * point type. MidPoint averages all three elements itself.
 */
#include "geometry/automation_points.h"

#include "geometry/point_algorithms.h"

namespace zelm {
namespace geometry_internal {

template <>
struct PointOps<Variant> {
  static double X(const Variant& p) { return p[0].ToDouble(); }
  static double Y(const Variant& p) { return p[1].ToDouble(); }
  // A fresh point rather than a copy of the base: its z stays 0.
  static Variant WithXY(const Variant&, double x, double y) {
    Variant p = AutomationPoint();
    p[0] = x;
    p[1] = y;
    return p;
  }
  // Into the caller's array, so its z survives.
  static void WriteXY(Variant& result, double x, double y) {
    result[0] = x;
    result[1] = y;
  }
};

}  // namespace geometry_internal

using namespace geometry_internal;

Variant PolarPoint(const Variant& base, double angle, double distance) { return PolarPointOf(base, angle, distance); }

double PlaneDistance(const Variant& p, const Variant& q) { return PlaneDistanceOf(p, q); }

double DirectionAngle(const Variant& p, const Variant& q) { return DirectionAngleOf(p, q); }

bool IsOnSegment(const Variant& p, const Variant& a, const Variant& b, double tol) {
  return IsOnSegmentOf(p, a, b, tol);
}

Variant MidPoint(const Variant& p, const Variant& q) {
  Variant m = AutomationPoint();
  // Unlike the templated operations, this includes element 2: a z of 2 and a z of 4 give a z of 3.
  for (int i = 0; i <= 2; ++i) m[i] = (p[i].ToDouble() + q[i].ToDouble()) / 2;
  return m;
}

double SweptAngle(const Variant& p1, const Variant& c, const Variant& p2, bool reverse) {
  return SweptAngleOf(p1, c, p2, reverse);
}

bool LineIntersection(const Variant& a1, const Variant& a2, const Variant& b1, const Variant& b2, bool segmentsOnly,
                      Variant& result) {
  return LineIntersectionOf(a1, a2, b1, b2, segmentsOnly, result);
}

bool PerpendicularFoot(const Variant& p, const Variant& a, const Variant& b, bool onSegmentOnly, Variant& foot) {
  // The plane PerpendicularFoot documents a tolerance of 1e-9; automation points are given the
  // looser 1e-7 here.
  return PerpendicularFootOf(p, a, b, onSegmentOnly, 1e-7, foot);
}

int CircleIntersection(const Variant& c1, double r1, const Variant& c2, double r2, Variant& P1, Variant& P2) {
  return CircleIntersectionOf(c1, r1, c2, r2, P1, P2);
}

}  // namespace zelm
