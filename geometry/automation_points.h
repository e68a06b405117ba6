#pragma once
// The geometry on the object model's automation points: zelm::Variant arrays of three doubles
// (see AutomationPoint in cadlink/variant.h). The same operations as geometry/primitives.h and
// geometry/arcs.h, to the bit, for the callers that work on the CAD's own point values.

#include "cadlink/variant.h"

namespace zelm {

// A new automation point; its z is 0 whatever the base's z.
Variant PolarPoint(const Variant& base, double angle, double distance);

double PlaneDistance(const Variant& p, const Variant& q);

// In [0, 2pi), as DirectionAngle of plane points.
double DirectionAngle(const Variant& p, const Variant& q);

bool IsOnSegment(const Variant& p, const Variant& a, const Variant& b, double tol);

// A new automation point halfway between p and q, z included.
Variant MidPoint(const Variant& p, const Variant& q);

double SweptAngle(const Variant& p1, const Variant& c, const Variant& p2, bool reverse);

// result must hold an automation point: a crossing writes its elements 0 and 1, an end point
// replaces it by a copy of that end point, z included.
bool LineIntersection(const Variant& a1, const Variant& a2, const Variant& b1, const Variant& b2, bool segmentsOnly,
                      Variant& result);

// foot must hold an automation point, as for LineIntersection; the foot counts as on the
// segment within 1e-7.
bool PerpendicularFoot(const Variant& p, const Variant& a, const Variant& b, bool onSegmentOnly, Variant& foot);

int CircleIntersection(const Variant& c1, double r1, const Variant& c2, double r2, Variant& P1, Variant& P2);

}  // namespace zelm
