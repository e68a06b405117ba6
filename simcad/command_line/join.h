#pragma once
// What the JOIN command makes of the chosen entities: collinear lines become one line, arcs of
// one circle one arc (or the circle when they close it), and lines, arcs and open lightweight
// polylines that meet end to end one lightweight polyline with bulges.

#include <cstddef>
#include <vector>

#include "simcad/drawing.h"

namespace zelm::simcad {

struct JoinedGroup {
  std::vector<std::size_t> members;  // indices into the joined shapes, in chain order
  Shape shape;
};

// Groups of two or more shapes and what each becomes; shapes in no group stay as they are.
// Shapes of other kinds, closed polylines and curves off the world XY plane join nothing.
std::vector<JoinedGroup> JoinShapes(const std::vector<Entity>& entities);

}  // namespace zelm::simcad
