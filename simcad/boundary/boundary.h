#pragma once
// The region finding behind the boundary command: which closed region of a drawing's curves
// holds a picked point, as closed polylines with bulges.

#include <optional>
#include <vector>

#include "simcad/shapes/pieces.h"

namespace zelm::simcad {

struct BulgeVertex {
  Vec2 point;
  double bulge = 0.0;  // of the edge to the next vertex
};
using BoundaryLoop = std::vector<BulgeVertex>;  // closed: the last vertex joins the first

struct TracedBoundary {
  BoundaryLoop outer;
  std::vector<BoundaryLoop> islands;
};

// The region of the planar arrangement of `pieces` that contains `point`: its outer boundary, and
// the outer outline of each island inside it (island detection on). nullopt when no closed region
// surrounds the point.
//
// - Lines and circular arcs stay exact (an edge along an arc is one bulge); ellipses and
//   elliptical arcs become chords within 1e-6 of the drawing's extent. Lone points bound nothing.
// - Pieces that cross, touch or overlap meet at shared vertices; ends closer than 1e-9 (or the
//   rounding of the drawing's coordinates, when larger) to each other or to another piece join
//   it; duplicates count once.
// - Lines that bound nothing (dangling, or a bridge that only connects two figures) are left out.
// - An island is a connected figure inside the region that does not touch its boundary; its
//   outline is the figure's outer edge, whatever lies inside the figure.
// - Every loop runs counter-clockwise, starts at its lowest-left vertex (least x, then least y),
//   and has no vertex between two edges of one line, nor between two arcs of one circle that
//   together turn at most 270° (a whole circle stays two half-circle bulges). Islands come
//   ordered by the lowest-left corner of their extents.
// - Work: O(n log n) for n pieces plus the crossings found (a box tree proposes the pairs).
// - A point on an edge (within the tolerance above) picks the smallest region that the edge or
//   vertex touches (every edge left has a bounded region on at least one side).
// - Pieces with coordinates that are not finite are ignored; such a point finds no region.
std::optional<TracedBoundary> TraceBoundary(const std::vector<Piece2>& pieces, Vec2 point);

}  // namespace zelm::simcad
