#pragma once
// Every distance and angle within which the stand-in's region finding and its JOIN command take
// curves to meet, each with the reason for its size. Distances are in drawing units unless they
// say they are relative.

#include <limits>

namespace zelm::simcad::tolerance {

inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// ---- the boundary's arrangement

// Ends, crossings and touches closer than this are one vertex: drawings place ends that should
// meet to about 1e-10, and a crossing computed near a tangency strays by more than rounding.
inline constexpr double kGap = 1e-9;

// Far from the origin the coordinates' own rounding exceeds kGap: the gap grows to this many
// units in the last place of the largest coordinate, so that rounded ends still meet.
inline constexpr double kGapUlps = 8.0;

// Ellipses and elliptical arcs become chords that stray from the curve by at most this part of
// the drawing's extent: below what a boundary's area shows, few enough chords to stay fast.
inline constexpr double kChordTolerance = 1e-6;

// Two directions leaving a vertex closer than this are tested as one direction, by where the
// edges run beyond the vertex: an arc's tangent and that of a line touching it, computed along
// different roads, differ by more than the rounding of either alone.
inline constexpr double kAngleTie = 1e-9;

// Crossings and touches within this many gaps of a vertex are part of it, so an edge may turn
// by its curvature over that reach before it leaves the vertex: the directions' doubt allows
// for it.
inline constexpr double kMergeReach = 16.0;

// A circle's sweep that is a whole number of half turns up to this rounding is cut into that
// many halves, not one more sliver.
inline constexpr double kHalfTurnSlack = 1e-12;

// Segments whose directions' cross product is below this part of their lengths' product are
// parallel: a crossing computed from them would be mostly rounding. Only their ends can meet
// the other segment then, and those are split on separately.
inline constexpr double kParallel = 1e-14;

// ---- JOIN

// Ends of two pieces meet when they lie closer than this part of the larger piece's size (a
// line's length, an arc's length up to its diameter, a polyline's extent): the CAD's usual
// fuzz. It closes the gaps that crossings computed at tangent joints leave (about 2e-7 on a
// part 100 units across) and never a gap one can see.
inline constexpr double kJoinFuzz = 1e-6;

// Never below the rounding of the coordinates: this many units in their last place.
inline constexpr double kJoinUlps = 64.0;

}  // namespace zelm::simcad::tolerance
