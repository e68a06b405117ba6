#pragma once
// Which of the selected shapes the drawn contours cover, so that "delete" erases those and
// no others: a shape outlined by nothing (an open line beside a square, letters that leave
// no closed contour) stays in the drawing.
//
// A shape is covered when all of it lies inside a contour or within a tolerance of one.
// Shapes the tessellation reads are tested by their own chords, the very segments the
// contours were traced from; other shapes by their bounding box.

#include <cstdint>
#include <vector>

#include "commands/outline/entity_reader.h"
#include "commands/outline/outline_records.h"
#include "geometry/box.h"
#include "geometry/box_tree.h"

namespace zelm {

// The traced contours as filled regions, with a tolerance band about their edges.
class ContourCover {
 public:
  ContourCover(const std::vector<std::vector<TLineEnt>>& contours, double tol);

  // Every point of the segment a-b lies inside a contour or within tol of an edge. Tested at
  // its ends, where edges cross it or come near it, and halfway between those places.
  bool Covers(const TAcadPoint& a, const TAcadPoint& b) const;
  // All four sides of the box.
  bool Covers(const Box& box) const;

 private:
  struct Edge {
    TAcadPoint a, b;
    std::uint32_t contour;
  };
  bool CoversPoint(const TAcadPoint& p, const std::vector<std::uint32_t>& nearEdges) const;
  bool Inside(const TAcadPoint& p) const;

  std::vector<Edge> edges_;
  BoxTree tree_;
  double tol_;
};

// The chords of one read entity alone at the division angle `deg`, made as the command's
// tessellation makes them (lines with their extrusion edges) with the tolerance `tol`.
std::vector<TLineEnt> ChordsOf(const OutlineLists& read, const ReadItem& item, double deg, double tol);

}  // namespace zelm
