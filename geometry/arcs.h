#pragma once
// Intersections of lines, segments, circles and arcs, and polyline bulges as arcs.
// Arcs run counter-clockwise from their start angle to their end angle (radians); the end
// may be smaller than the start, the arc then passing through direction 0.
// Operations that may find nothing write their result points only where stated; a result
// point not written keeps whatever the caller had in it.

#include "geometry/points.h"

namespace zelm {

// The arc a bulge describes, stored counter-clockwise.
struct Arc2d {
  FPoint2d centre{};
  double radius = 0;
  double start = 0;
  double end = 0;
};
struct AcadArc {
  TAcadPoint centre;
  double radius = 0;
  double start = 0;
  double end = 0;
};

// Crossing of the lines a1-a2 and b1-b2. An end point of a within 1e-12 of an end point of b
// is returned as it is, before anything else. With segmentsOnly both segments are half-open:
// a crossing at a segment's start does not count, one at its end does. Returns false and
// leaves result alone for parallel lines or a crossing off the segments.
bool LineIntersection(const FPoint2d& a1, const FPoint2d& a2, const FPoint2d& b1, const FPoint2d& b2, bool segmentsOnly,
                      FPoint2d& result);

// Foot of the perpendicular from p on the line a-b. Once the foot is written, the result is
// true unless onSegmentOnly and the foot lies off the segment (tolerance 1e-9). False without writing when a and b do
// not fix a direction.
bool PerpendicularFoot(const FPoint2d& p, const FPoint2d& a, const FPoint2d& b, bool onSegmentOnly, FPoint2d& foot);

// Whether the direction `angle` (not reduced) lies on the arc from start to end. start and
// end are brought below 2pi; negative values are left as they are.
bool AngleInArc(double angle, double start, double end);

// The arc of a polyline segment p-q with a non-zero bulge. A positive bulge starts the arc
// at p, a negative one at q. The TAcadPoint centre takes p's z.
Arc2d BulgeToArc(const FPoint2d& p, const FPoint2d& q, double bulge);
AcadArc BulgeToArc(const TAcadPoint& p, const TAcadPoint& q, double bulge);

double ArcLength(double radius, double start, double end);

// Crossings of two circles: returns 2 with P1 counter-clockwise of the line of centres as
// seen from c1 and P2 clockwise; 1 when they touch from outside (P1); otherwise 0. P1 is
// always written, P2 only for 2.
int CircleIntersection(const FPoint2d& c1, double r1, const FPoint2d& c2, double r2, FPoint2d& P1, FPoint2d& P2);

// Crossings of two arcs, those on both arcs first-found first: P1 for a count of 1 or 2,
// P2 for 2; nothing written for 0.
int ArcIntersection(const FPoint2d& c1, double r1, double start1, double end1, const FPoint2d& c2, double r2,
                    double start2, double end2, FPoint2d& P1, FPoint2d& P2);

// Crossings of the segment s1-s2 with an arc. With two, P1 is the one nearer s2; a tangent
// segment gives the touching point twice.
int SegmentArcIntersection(const FPoint2d& s1, const FPoint2d& s2, const FPoint2d& centre, double radius, double start,
                           double end, FPoint2d& P1, FPoint2d& P2);

}  // namespace zelm
