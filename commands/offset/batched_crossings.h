#pragma once
// How many times each of many rays crosses a picked outline's lines and arcs, counted as the
// exact tests count them: LineIntersection (segments only) for a line, the count of
// SegmentArcIntersection for an arc. Two forms with the very same counts: one by one, every
// ray against every segment; and batched, the rays along one axis together in a counting tree
// (crossing_count_tree.h), with the exact tests only for the segments that end, turn back or
// pass so close to a ray that the plane geometry cannot decide.

#include <vector>

#include "commands/offset/offset_records.h"
#include "geometry/points.h"

namespace zelm {

// Whose segment the line test takes first: the picked line's, or the ray's.
enum class LineTestOrder { SegmentFirst, RayFirst };

// From each start one ray at each angle, ending at PolarPoint(start, angle, length).
struct RayFan {
  std::vector<FPoint2d> starts;
  std::vector<double> angles;
  double length = 0;
};

// Crossings of the ray from start i at angle a with the picked segments (fields ending in 0),
// at i * angles.size() + a.
std::vector<int> CountCrossingsOneByOne(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                        const RayFan& rays, LineTestOrder order);
// O((n + rays) log^2 n) for an outline that does not cross itself. The rays along different
// axes are counted on up to `threads` threads (0: one for a small batch, else one per core);
// the counts do not depend on it.
std::vector<int> CountCrossingsBatched(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                       const RayFan& rays, LineTestOrder order, int threads = 0);

}  // namespace zelm
