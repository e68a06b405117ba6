/*
 * Defines the public plane primitives for FPoint2d and TAcadPoint; most overloads forward to the
 * shared templates in point_algorithms.h, so both point types compute through one body and cannot
 * drift apart.
 */
#include "geometry/primitives.h"

#include <cmath>

#include "geometry/point_algorithms.h"

namespace zelm {

using namespace geometry_internal;

FPoint2d PolarPoint(const FPoint2d& base, double angle, double distance) { return PolarPointOf(base, angle, distance); }
TAcadPoint PolarPoint(const TAcadPoint& base, double angle, double distance) {
  return PolarPointOf(base, angle, distance);
}

// For the four exact axis angles, cos and sin stay at 1 and 0, but PolarStepOf tests the angle
// first and never reads them there.
Direction DirectionAt(double angle) {
  if (angle == 0.0 || angle == kHalfPi || angle == kPi || angle == kThreeHalfPi) return {angle, 1, 0};
  return {angle, std::cos(angle), std::sin(angle)};
}
// This matches PolarPoint(base, angle, distance) bit for bit, since PolarPointOf itself calls
// DirectionAt and then PolarStepOf.
FPoint2d PolarPoint(const FPoint2d& base, const Direction& direction, double distance) {
  return PolarStepOf(base, direction, distance);
}

double PlaneDistance(const FPoint2d& p, const FPoint2d& q) { return PlaneDistanceOf(p, q); }
double PlaneDistance(const TAcadPoint& p, const TAcadPoint& q) { return PlaneDistanceOf(p, q); }

double DirectionAngle(const FPoint2d& p, const FPoint2d& q) { return DirectionAngleOf(p, q); }
double DirectionAngle(const TAcadPoint& p, const TAcadPoint& q) { return DirectionAngleOf(p, q); }

double RadToDeg(double radians) { return radians * 180.0 / kPi; }
double DegToRad(double degrees) { return degrees * kPi / 180.0; }

// Strict on both axes: with tol 1, points exactly 1 apart in x are not near.
bool IsNear(const FPoint2d& p, const FPoint2d& q, double tol) {
  return std::abs(p[0] - q[0]) < tol && std::abs(p[1] - q[1]) < tol;
}

bool IsOnSegment(const FPoint2d& p, const FPoint2d& a, const FPoint2d& b, double tol) {
  return IsOnSegmentOf(p, a, b, tol);
}

double SweptAngle(const FPoint2d& p1, const FPoint2d& c, const FPoint2d& p2, bool reverse) {
  return SweptAngleOf(p1, c, p2, reverse);
}

}  // namespace zelm
