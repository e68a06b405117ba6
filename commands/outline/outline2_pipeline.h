#pragma once
// OUTLINE-2's geometry from the read entities to the traced contours, in the literal and
// in the fast form. The command uses the fast one; the literal one is its reference.

#include <functional>
#include <vector>

#include "commands/outline/outline_records.h"

namespace zelm {

// The tolerance of every step of OUTLINE-2's geometry.
inline constexpr double kOutlineTolerance = 1e-9;

using DrawContour = std::function<void(const std::vector<TLineEnt>& contour)>;

namespace literal {
// Tessellates at `deg` degrees and builds the clean graph in WorkLines; returns the span
// that the inside test reaches with (MaxSpan times 1000).
double BuildSegmentGraph(OutlineLists& lists, double deg);
// Traces one outer contour after the other, hands each to `draw` (LineEnts), and removes
// what it encloses. Returns true when the loop ended on a trace that failed, false when
// fewer than three segments were left.
bool TraceOutlines(OutlineLists& lists, double span, const DrawContour& draw);
}  // namespace literal

namespace fast {
double BuildSegmentGraph(OutlineLists& lists, double deg);
bool TraceOutlines(OutlineLists& lists, double span, const DrawContour& draw);
}  // namespace fast

}  // namespace zelm
