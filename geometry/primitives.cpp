#include "geometry/primitives.h"

#include <cmath>

#include "geometry/point_access.h"

namespace zelm {
namespace {

using geometry_internal::X;
using geometry_internal::Y;

// A point of the base's type at plane position (x, y).
FPoint2d WithXY(const FPoint2d&, double x, double y) { return {x, y}; }
TAcadPoint WithXY(const TAcadPoint& base, double x, double y) { return {x, y, base.z}; }
Variant WithXY(const Variant&, double x, double y) {
  // A fresh point rather than a copy of the base: its z stays 0.
  Variant p = AutomationPoint();
  p[0] = x;
  p[1] = y;
  return p;
}

template <class P>
P PolarPointOf(const P& b, double a, double d) {
  // Exact equality with the constants, in this order, so that axis steps carry none of the
  // rounding of sin and cos. The angle is deliberately not reduced.
  if (a == 0.0) return WithXY(b, X(b) + d, Y(b));
  if (a == kHalfPi) return WithXY(b, X(b), Y(b) + d);
  if (a == kPi) return WithXY(b, X(b) - d, Y(b));
  if (a == kThreeHalfPi) return WithXY(b, X(b), Y(b) - d);
  return WithXY(b, X(b) + d * std::cos(a), Y(b) + d * std::sin(a));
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

}  // namespace

FPoint2d PolarPoint(const FPoint2d& base, double angle, double distance) {
  return PolarPointOf(base, angle, distance);
}
TAcadPoint PolarPoint(const TAcadPoint& base, double angle, double distance) {
  return PolarPointOf(base, angle, distance);
}
Variant PolarPoint(const Variant& base, double angle, double distance) {
  return PolarPointOf(base, angle, distance);
}

double PlaneDistance(const FPoint2d& p, const FPoint2d& q) { return PlaneDistanceOf(p, q); }
double PlaneDistance(const TAcadPoint& p, const TAcadPoint& q) { return PlaneDistanceOf(p, q); }
double PlaneDistance(const Variant& p, const Variant& q) { return PlaneDistanceOf(p, q); }

double DirectionAngle(const FPoint2d& p, const FPoint2d& q) { return DirectionAngleOf(p, q); }
double DirectionAngle(const TAcadPoint& p, const TAcadPoint& q) { return DirectionAngleOf(p, q); }
double DirectionAngle(const Variant& p, const Variant& q) { return DirectionAngleOf(p, q); }

double RadToDeg(double radians) { return radians * 180.0 / kPi; }
double DegToRad(double degrees) { return degrees * kPi / 180.0; }

bool IsNear(const FPoint2d& p, const FPoint2d& q, double tol) {
  return std::abs(p[0] - q[0]) < tol && std::abs(p[1] - q[1]) < tol;
}

bool IsOnSegment(const FPoint2d& p, const FPoint2d& a, const FPoint2d& b, double tol) {
  return IsOnSegmentOf(p, a, b, tol);
}
bool IsOnSegment(const Variant& p, const Variant& a, const Variant& b, double tol) {
  return IsOnSegmentOf(p, a, b, tol);
}

Variant MidPoint(const Variant& p, const Variant& q) {
  Variant m = AutomationPoint();
  for (int i = 0; i <= 2; ++i) m[i] = (p[i].ToDouble() + q[i].ToDouble()) / 2;
  return m;
}

double SweptAngle(const FPoint2d& p1, const FPoint2d& c, const FPoint2d& p2, bool reverse) {
  return SweptAngleOf(p1, c, p2, reverse);
}
double SweptAngle(const Variant& p1, const Variant& c, const Variant& p2, bool reverse) {
  return SweptAngleOf(p1, c, p2, reverse);
}

}  // namespace zelm
