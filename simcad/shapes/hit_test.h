#pragma once
// Picking and selection in world XY (the view from above), as the object model answers them.
// Each test comes with the drawing's BlockGeometry, which keeps what it learns of the blocks
// between calls, and without it, for one call. Block references are examined from their
// blocks, instance by instance, passing over instances whose box rules them out; one that
// would need more than the walk allows (see BlockGeometry::Walk) raises ExpansionLimit.

#include <cstdint>
#include <optional>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/block_geometry.h"
#include "simcad/shapes/shape_types.h"

namespace zelm::simcad {

// Distance in world XY from p to the entity's curves (texts: to their outline). Exact for
// lines, points and for circles, arcs and bulges that stay circles from above; other curves
// (ellipses, tilted circles) by their finest tessellation, within 3e-7 of their size.
// Infinite for an entity without extent.
double DistanceToPoint(const Entity& entity, BlockGeometry& geometry, Vec2 p);
double DistanceToPoint(const Entity& entity, const Drawing& drawing, Vec2 p);

// The model-space entity nearest to p within aperture; on a tie the one drawn later (on top).
std::optional<std::uint64_t> PickNearest(BlockGeometry& geometry, Vec2 p, double aperture);
std::optional<std::uint64_t> PickNearest(const Drawing& drawing, Vec2 p, double aperture);

// Window selection: the entity lies entirely inside (edges included). The window's corners
// may come in any order. An entity without extent is never inside.
bool InsideWindow(const Entity& entity, BlockGeometry& geometry, const Box2& window);
bool InsideWindow(const Entity& entity, const Drawing& drawing, const Box2& window);

// Crossing selection: some part of the entity lies inside the window or crosses its edge.
// Exact for every curve.
bool CrossesWindow(const Entity& entity, BlockGeometry& geometry, const Box2& window);
bool CrossesWindow(const Entity& entity, const Drawing& drawing, const Box2& window);

// Fence selection: the entity meets the open polyline through the fence points. Exact for
// every curve, but for a curve seen exactly edge-on along a fence leg; a fence of fewer than
// two points meets nothing.
bool CrossesFence(const Entity& entity, BlockGeometry& geometry, const std::vector<Vec2>& fence);
bool CrossesFence(const Entity& entity, const Drawing& drawing, const std::vector<Vec2>& fence);

}  // namespace zelm::simcad
