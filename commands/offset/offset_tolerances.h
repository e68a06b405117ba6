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
// An arc's box takes in an axis point this far (radians) past its ends, beyond the exact test's 1e-12.
inline constexpr double kBoxSweepSlack = 1e-9;
// Least margin of the index boxes: ten times the 1e-5 within which a direction snaps to an axis.
inline constexpr double kIndexMargin = 1e-4;
// Margin across a ray per unit of scale: ten times the 1e-12 of angle at an arc's ends, far above rounding.
inline constexpr double kAcrossMarginPerScale = 1e-11;
// Margin along a ray per unit of scale: the point-on-segment test's 1e-9 and rounding over the ray.
inline constexpr double kAlongMarginPerScale = 4e-9;
// Slack of the cheap miss test per unit of size: above rounding and the point-on-segment test's 1e-9.
inline constexpr double kMissSlackPerSize = 1e-9;
// A shorter ray may snap to another axis (1e-5) in the exact test, so the cheap miss test leaves it alone.
inline constexpr double kShortestClearRay = 1e-4;

}  // namespace zelm::offset_tolerance
