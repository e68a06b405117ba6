#pragma once
// OUTLINE-2's segments as the geometry indexes take them, for the fast forms. Each index
// answers with a superset of what the literal scan would accept; the caller then applies the
// literal test to the candidates, in the literal order, so that results stay identical to
// the bit.

#include <cstdint>
#include <vector>

#include "commands/outline/outline_records.h"
#include "geometry/band_grid.h"
#include "geometry/box.h"
#include "geometry/live_box_tree.h"
#include "geometry/near_point_index.h"

namespace zelm::outline_index {

// Both ends of every segment: end 2i is the start of segment i, 2i + 1 its end.
std::vector<TAcadPoint> EndsOf(const std::vector<TLineEnt>& lines);
std::vector<TAcadPoint> EndsOf(const std::vector<SegmentEnds>& segments);

// Every item starts live. Item 2i is the start of segment i, 2i + 1 its end.
LiveBoxTree TreeOfEnds(const std::vector<TLineEnt>& segments);
// Item i is segment i.
LiveBoxTree TreeOfSegments(const std::vector<TLineEnt>& segments);

// Sorts and removes repeats: candidates in the literal's index order.
void SortUnique(std::vector<std::uint32_t>& ids);

}  // namespace zelm::outline_index
