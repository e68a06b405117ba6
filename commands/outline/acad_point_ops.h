#pragma once
// The plane predicates of the outline graph on TAcadPoint. They differ from their FPoint2d
// namesakes in the kernel: IsOnSegment has a fixed strict tolerance, SweptAngle has no
// reverse mode, and LineIntersection has no end-point shortcut. z is carried, never compared.

#include <array>

#include "geometry/points.h"

namespace zelm {

// A square neighbourhood, strict on both axes.
bool IsNear(const TAcadPoint& p, const TAcadPoint& q, double tol);

// Segments a1-a2 and b1-b2 have near ends, in either direction.
bool IsSameSegment(const TAcadPoint& a1, const TAcadPoint& a2, const TAcadPoint& b1, const TAcadPoint& b2, double tol);

// The path a-p-b is less than 1e-5 longer than the segment a-b.
bool IsOnSegment(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b);

// p2 and p3 both lie within 0.01 of the line through p0 and p1.
bool IsCollinear(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2, const TAcadPoint& p3);

// Counter-clockwise angle at c from the ray to p1 to the ray to p2, in [0, 2pi).
double SweptAngle(const TAcadPoint& p1, const TAcadPoint& c, const TAcadPoint& p2);

// Crossing of the lines a1-a2 and b1-b2, without the kernel's shared-end shortcut. With
// segmentsOnly both are half-open (a crossing at a start does not count). The result takes
// a1's z. Returns false and leaves result alone when nothing is found.
bool LineIntersection(const TAcadPoint& a1, const TAcadPoint& a2, const TAcadPoint& b1, const TAcadPoint& b2,
                      bool segmentsOnly, TAcadPoint& result);

// The distance in the plane from p to the nearest point of the segment a-b.
double SegmentDistance(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b);

// MergeOverlaps' test of whether segment a1-a2 (of length e) folds into the later segment
// b1-b2: an end of b lies on a, b is collinear with a, the two share a stretch longer than
// tol, and the two ends that the merged segment leaves out lie within tol of it. Ends that
// merely touch share no stretch: neighbouring chords of one curve stay. Nearly collinear
// segments whose merge would leave an end off to the side stay too: a polyline folding back
// a little along itself, an arc's chord across a line it touches.
bool MergesInto(const TAcadPoint& a1, const TAcadPoint& a2, double e, const TAcadPoint& b1, const TAcadPoint& b2,
                double tol);

// The two of the four points farthest apart: over the pairs (0,1) (0,2) (0,3) (1,2) (1,3)
// (2,3), the first whose distance beats every earlier one. With all distances 0, r1 and
// r2 keep what they held.
void FarthestPair(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2, const TAcadPoint& p3,
                  TAcadPoint& r1, TAcadPoint& r2);
// Which pair FarthestPair takes: its two positions among p0 to p3, or {-1, -1} for none.
std::array<int, 2> FarthestPairOf(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2,
                                  const TAcadPoint& p3);

}  // namespace zelm
