#pragma once
// Plane geometry primitives: one overload per point type that the commands use (those of the
// automation point are in geometry/automation_points.h). All are pure; z never takes part in
// a computation.

#include "geometry/points.h"

namespace zelm {

// The point at `distance` from `base` in direction `angle`. The angles 0, pi/2, pi and
// 3pi/2 (the exact constants, unreduced) give exact axis-parallel steps.
FPoint2d PolarPoint(const FPoint2d& base, double angle, double distance);
// Keeps the base's z.
TAcadPoint PolarPoint(const TAcadPoint& base, double angle, double distance);

// An angle with its cosine and sine taken once, for several PolarPoint steps in one
// direction: the same points to the bit, the exact axis angles included.
struct Direction {
  double angle = 0;
  double cos = 1, sin = 0;  // of the angle, where it is not one of the four exact ones
};
Direction DirectionAt(double angle);
FPoint2d PolarPoint(const FPoint2d& base, const Direction& direction, double distance);

double PlaneDistance(const FPoint2d& p, const FPoint2d& q);
double PlaneDistance(const TAcadPoint& p, const TAcadPoint& q);

// Angle of the vector p -> q in [0, 2pi). Within 1e-5 of an axis it snaps to the exact axis
// angle; coincident points give 3pi/2.
double DirectionAngle(const FPoint2d& p, const FPoint2d& q);
double DirectionAngle(const TAcadPoint& p, const TAcadPoint& q);

double RadToDeg(double radians);
double DegToRad(double degrees);

// A square neighbourhood, strict on both axes.
bool IsNear(const FPoint2d& p, const FPoint2d& q, double tol);

// True when the path a-p-b is at most tol longer than the segment a-b.
bool IsOnSegment(const FPoint2d& p, const FPoint2d& a, const FPoint2d& b, double tol);

// Counter-clockwise angle at c from the ray to p1 to the ray to p2, in [0, 2pi); with
// reverse, from the ray to p2 to the ray to p1.
double SweptAngle(const FPoint2d& p1, const FPoint2d& c, const FPoint2d& p2, bool reverse);

}  // namespace zelm
