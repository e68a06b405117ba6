#pragma once
// OUTLINE-2's tolerances are fixed numbers (outline_tolerances.h) that suit a drawing of a
// certain size and no other: in a drawing a thousand times larger a T-junction goes unseen,
// in one a thousand times smaller whole arcs count as collinear. So the graph steps never
// see the drawing's own coordinates: the read entities are moved and scaled so that their
// box is centred on the origin and its larger side is kReferenceSize, and the contours are
// mapped back. The outline then depends on the drawing's shape alone, not on its size or
// its place.

#include "commands/outline/outline_records.h"
#include "commands/outline/outline_tolerances.h"

namespace zelm {

// The larger side of the drawing's box in the units the graph steps work in.
inline constexpr double kReferenceSize = 1000;

// The rounding of a drawing's coordinates, in units in the last place, that the tolerance
// of a frame covers: two ends meant to meet (an arc's end on a line's end) are worked out
// apart and differ by a few units.
inline constexpr double kRoundingUlps = 32;

// reference = (drawing - origin) / scale in the plane; lengths and z are divided by scale.
struct ReferenceFrame {
  double originX = 0, originY = 0;
  double scale = 1;  // drawing units per reference unit
  // The tolerance of the graph steps in the frame: kOutlineTolerance, or more for a drawing
  // that lies so far from the origin of its coordinates, for its size, that their rounding
  // (kRoundingUlps of the largest) is coarser.
  double tolerance = kOutlineTolerance;
};

// The frame of the read entities: the box of their finite extents (lines with their
// extrusion, circles and ellipses whole, arcs and bulged polyline pieces by the part of
// their circle they pass). A drawing without extent, or one too large to measure, keeps
// scale 1.
ReferenceFrame ReferenceFrameOf(const OutlineLists& lists);

// Moves and scales every read entity into the frame.
void ToReference(OutlineLists& lists, const ReferenceFrame& frame);

// Both in one: the read entities moved into their own frame, which is returned.
ReferenceFrame MoveToReference(OutlineLists& lists);

// A point of the drawing in the frame, and back (z scaled, not moved).
TAcadPoint ToReference(const TAcadPoint& p, const ReferenceFrame& frame);
TAcadPoint FromReference(const TAcadPoint& p, const ReferenceFrame& frame);

}  // namespace zelm
