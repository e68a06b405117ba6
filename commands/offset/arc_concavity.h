#pragma once
// Whether an arc of the picked outline bulges into it: four axis-parallel rays from a point
// just outside the arc's middle, each counted as inside when it crosses the outline an odd
// number of times. Two forms with the very same counts (batched_crossings.h): the literal one
// tries every ray against every segment; the batched one counts the rays along one axis
// together.

#include <array>
#include <vector>

#include "commands/offset/offset_records.h"
#include "geometry/points.h"

namespace zelm {

// Crossings of the rays towards +x, +y, -x and -y, in that order.
using RayCrossings = std::array<int, 4>;

// 0.001 outside the arc's circle, in the direction of the arc's middle.
FPoint2d ConcavityTestPoint(const FArcEnt& arc);

// At least three of the four rays find the test point inside.
bool BulgesInward(const RayCrossings& crossings);

// Per arc, in list order; only the picked segments (fields ending in 0) take part.
std::vector<RayCrossings> CountRayCrossingsLiteral(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                                   double diagonal);
// O(n log^2 n) for an outline that does not cross itself; `threads` as CountCrossingsBatched.
std::vector<RayCrossings> CountRayCrossings(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                            double diagonal, int threads = 0);

}  // namespace zelm
