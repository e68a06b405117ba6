#pragma once
// Plane points and axis-aligned boxes: world XY for picking and selection, world XYZ for extents.

#include "simcad/drawing.h"

namespace zelm::simcad {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Box2 {
  Vec2 min;
  Vec2 max;
  friend bool operator==(const Box2&, const Box2&) = default;
};

struct Box3 {
  Vec3 min;
  Vec3 max;
  friend bool operator==(const Box3&, const Box3&) = default;
};

}  // namespace zelm::simcad
