#pragma once
// Affine maps between the coordinate systems of a drawing: an entity's object coordinate system
// (OCS) to world, and a block's own space to the space its reference sits in.

#include "simcad/drawing.h"

namespace zelm::simcad {

// The images of the unit axes and of the origin.
struct Affine {
  Vec3 x{1.0, 0.0, 0.0};
  Vec3 y{0.0, 1.0, 0.0};
  Vec3 z{0.0, 0.0, 1.0};
  Vec3 origin;
  friend bool operator==(const Affine&, const Affine&) = default;
};

Vec3 MapPoint(const Affine& map, Vec3 point);
Vec3 MapVector(const Affine& map, Vec3 vector);

// outer after inner.
Affine Compose(const Affine& outer, const Affine& inner);

// The DXF arbitrary-axis algorithm; a zero normal counts as world Z.
Affine OcsToWorld(Vec3 normal);

// A block's space to the space of the insert's parent (world, or the enclosing block):
// translate(-basePoint), scale, rotate about z, translate(position), then the insert's OCS.
Affine InsertToParent(const Insert& insert, Vec3 normal, Vec3 basePoint);

// A frame in a plane: turned by rotation about z, moved to origin.
Affine PlaneFrame(Vec3 origin, double rotation);

}  // namespace zelm::simcad
