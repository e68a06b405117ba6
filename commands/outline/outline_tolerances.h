#pragma once
// The fixed tolerances of OUTLINE-2, named by what they decide. Lengths are in the units of
// the reference frame (reference_frame.h), in which every drawing has the same size; the
// others are radians, degrees or plain numbers where the name says so.

namespace zelm {

// Points nearer than this on both axes are one point; a segment no longer than this is none.
// Every step of the command gets it.
inline constexpr double kOutlineTolerance = 1e-9;

// A point lies on a segment when the path through it is less than this longer.
inline constexpr double kOnSegmentExcess = 1e-5;

// Two segments are collinear when the ends of the second lie within this of the first's line.
inline constexpr double kCollinearDistance = 0.01;

// Lines whose direction vectors' cross product is no larger than this do not cross.
inline constexpr double kParallelCross = 1e-12;

// The smallest parameter along a segment at which a crossing counts: a crossing at a
// segment's start belongs to the segment that ends there.
inline constexpr double kCrossingStart = 1e-12;

// SplitAtCrossings lengthens a segment by at least this many times kCrossingStart of its
// length, so that the segment's own ends lie well past that threshold on the lengthened copy.
inline constexpr double kStartClearance = 4;

// The inside test turns its ray by this many degrees while an end of the contour lies in
// its direction.
inline constexpr double kRayStepDegrees = 0.5;

// MaxSpan times this is the span of the inside test, and its ray reaches span times this.
inline constexpr double kSpanFactor = 1000;

// The perpendicular through a point, for the foot test, runs this far.
inline constexpr double kFootLength = 100;

// A selected shape within this of a drawn contour counts as on it, and "delete" erases it.
// Merging collinear segments may move a contour edge by up to kCollinearDistance from the
// shape it came from.
inline constexpr double kCoverTolerance = 2 * kCollinearDistance;

}  // namespace zelm
