#pragma once
// Every tolerance of Z_ELMAR, in absolute drawing units unless it says otherwise, each with why.

namespace zelm::offset_tolerance {

// An open polyline whose last vertex repeats its first this closely (per coordinate) is closed.
inline constexpr double kClosingGap = 1e-9;
// A bulge this small is straight: its arc would bend beyond the drawing's precision.
inline constexpr double kStraightBulge = 1e-12;
// A segment this short is a repeated vertex and is left out of the lists.
inline constexpr double kZeroLength = 1e-10;
// Picked vertices this close are one: the lowest vertex's neighbours, arcs' shared ends, a join's centre.
inline constexpr double kSameVertex = 1e-9;
// Offset points this close meet: no trim, no join, and one vertex of the offset polyline.
inline constexpr double kEndsMeet = 1e-9;

// The concavity test point lies this far outside its arc: clear of it, too close for a segment between.
inline constexpr double kTestPointOutside = 0.001;

// The batched concavity test decides by the plane geometry wherever a ray passes its segments
// by more than these margins, and leaves the rest to the exact tests; "scale" bounds every
// coordinate (an arc's by its centre's and its radius), radius and ray length, so each
// relative margin lies far above rounding.
// Along a ray, beside its ends: the point-on-segment test's 1e-9 (absolute) and rounding.
inline constexpr double kAlongRayMargin = 1e-8;
inline constexpr double kAlongRayMarginPerScale = 1e-9;
// Across a ray, at a line's ends and an arc's turns: the 1e-12 at shared ends, the 1e-12 of a
// line's parameter and, divided by the ray's length, the 1e-12 below which lines count as
// parallel; and rounding.
inline constexpr double kAcrossRayMargin = 1e-11;
inline constexpr double kAcrossRayMarginPerScale = 1e-9;
// Across a ray, at an arc's ends, in addition: the arc test takes a crossing's direction
// from the centre, which snaps to an axis within 1e-5 and so moves up to 1.5e-5 along the arc.
inline constexpr double kArcEndMargin = 5e-5;
// Two pieces computed this far apart (per unit of scale) where they meet still meet.
inline constexpr double kTouchMarginPerScale = 1e-14;
// On longer rays the point-on-segment test's 1e-9 drowns in the rounding of the ray's length
// (about 4e-16 of it), so every arc a ray meets is tried by the exact test.
inline constexpr double kLongestArcRay = 1e6;
// A shorter ray may snap to another axis (1e-5) in the exact test: all rays try all segments.
inline constexpr double kShortestClearRay = 1e-4;

}  // namespace zelm::offset_tolerance
