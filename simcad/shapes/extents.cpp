/*
 * Folds piece and entity boxes with Union, starting from an empty optional, so when nothing has an
 * extent the result stays nullopt instead of a zero box. An entity's box joins the outline of its
 * own shape with the extents of the block it places, on every grid copy. The Drawing overloads
 * build a new BlockGeometry per call; passing one geometry lets its resolved blocks and kept
 * reaches serve many entities.
 */
#include "simcad/shapes/extents.h"

#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {

std::optional<Box3> PathsExtents(const std::vector<Path>& paths) {
  std::optional<Box3> box;
  for (const Path& path : paths) {
    for (const Piece& piece : path.pieces) {
      const Box3 extents = PieceExtents(piece);
      box = box ? Union(*box, extents) : extents;
    }
  }
  return box;
}

std::optional<Box3> BoundingBox(const Entity& entity, BlockGeometry& geometry) {
  WorldShape shape;
  AddOwnShape(entity, Affine{}, shape);  // a reference's attributes
  std::optional<Box3> box = PathsExtents(Outline(shape));
  if (const auto placed = geometry.PlacementOf(entity)) {
    if (const auto block = geometry.Extents(placed->block, placed->toParent, placed->grid)) {
      box = box ? Union(*box, *block) : *block;
    }
  }
  return box;
}

std::optional<Box3> BoundingBox(const Entity& entity, const Drawing& drawing) {
  BlockGeometry geometry(drawing);
  return BoundingBox(entity, geometry);
}

std::optional<Box3> DrawingExtents(BlockGeometry& geometry) {
  std::optional<Box3> box;
  for (const Entity& entity : geometry.drawing().modelSpace) {
    if (const auto extents = BoundingBox(entity, geometry)) {
      box = box ? Union(*box, *extents) : *extents;
    }
  }
  return box;
}

std::optional<Box3> DrawingExtents(const Drawing& drawing) {
  BlockGeometry geometry(drawing);
  return DrawingExtents(geometry);
}

}  // namespace zelm::simcad
