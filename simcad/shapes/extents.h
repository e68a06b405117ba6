#pragma once
// Exact extents, as the object model's GetBoundingBox reports them.

#include <optional>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/block_geometry.h"
#include "simcad/shapes/pieces.h"
#include "simcad/shapes/shape_types.h"

namespace zelm::simcad {

// World-coordinate box of the entity; nullopt when it has no extent (an entity of another
// kind, a block reference to an empty or missing block, a polyline without vertices).
// Texts count by their outline (see TextOutline). Block references are sized from their
// blocks (see BlockGeometry) on every copy of an array, exactly while the directions their
// nesting turns them to stay within kMaxKeptReaches, and from the nested blocks' boxes past
// that (larger, never smaller), and with their visible attributes.
std::optional<Box3> BoundingBox(const Entity& entity, BlockGeometry& geometry);
std::optional<Box3> BoundingBox(const Entity& entity, const Drawing& drawing);

// The box of all model-space entities; nullopt when none has an extent.
std::optional<Box3> DrawingExtents(const Drawing& drawing);
std::optional<Box3> DrawingExtents(BlockGeometry& geometry);

// The box of the paths' pieces; nullopt when there are none.
std::optional<Box3> PathsExtents(const std::vector<Path>& paths);

}  // namespace zelm::simcad
