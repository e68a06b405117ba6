#pragma once
// Stage 1 of Z_ELMAR: the user picks a closed polyline; its vertices and bulges become the
// segment, line and arc lists, with the outline's orientation and extent.

#include <optional>
#include <vector>

#include "commands/command_context.h"
#include "commands/offset/offset_records.h"
#include "geometry/points.h"

namespace zelm {

// The picked polyline as the CAD gives it.
struct PolylineReading {
  std::vector<FPoint2d> vertices;
  std::vector<double> bulges;  // one per vertex
  bool closed = false;
};

// Two vertices or more, and closed or ending where it starts (within 1e-9).
bool IsAcceptedPolyline(const std::vector<FPoint2d>& vertices, bool closed);

// Area enclosed, arcs included: positive when the outline runs counter-clockwise.
double SignedArea(const PolylineReading& polyline);

// Decided at the lowest vertex (the first of equally low ones), from the directions to its
// neighbours; a neighbour on the very same spot is stepped over once. Where both neighbours
// lie in one direction (a polyline of two vertices), by the sign of the area instead.
bool RunsCounterClockwise(const PolylineReading& polyline);

// Diagonal of the vertices' bounding box.
double OutlineDiagonal(const std::vector<FPoint2d>& vertices);

// The segment, line and arc lists of an accepted polyline; zero-length segments are left
// out, bulges of at most 1e-12 are straight.
PickedOutline BuildSegmentLists(const PolylineReading& polyline);

// Prompts for the polyline and reads it. Nothing when the command ends here: the pick was
// cancelled or hit something else, the polyline was refused (with a warning), or the CAD gave
// a coordinate or bulge that is not a finite number.
std::optional<PickedOutline> AcquirePolyline(CommandContext& ctx);

}  // namespace zelm
