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

std::optional<Box3> BoundingBox(const Entity& entity, const Drawing& drawing) {
  return PathsExtents(Outline(ToWorld(entity, drawing)));
}

std::optional<Box3> DrawingExtents(const Drawing& drawing) {
  std::optional<Box3> box;
  for (const Entity& entity : drawing.modelSpace) {
    if (const auto extents = BoundingBox(entity, drawing)) {
      box = box ? Union(*box, *extents) : *extents;
    }
  }
  return box;
}

}  // namespace zelm::simcad
