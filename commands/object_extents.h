#pragma once
// The extents of the CAD's objects as their GetBoundingBox reports them.

#include <cstddef>
#include <functional>
#include <vector>

#include "cadlink/variant.h"
#include "geometry/box.h"

namespace zelm {

// The box of the bounding boxes of `count` objects, the first one setting all four bounds;
// all four are 0 for no objects. Object i is taken by `item(i)` just before its box is asked
// for, so that a selection set can be walked item by item.
Box BoundingBoxOf(std::size_t count, const std::function<Variant(std::size_t)>& item);
Box BoundingBoxOf(const std::vector<Variant>& objects);

}  // namespace zelm
