#pragma once
// Items (points or segments, by their boxes) in a tree of boxes; items can be switched off
// and on again. A search looks only into the subtrees that still hold live items and whose
// boxes come within reach of a segment, so a long segment over a stretch whose items are
// all off costs next to nothing. Items whose box is not finite are left out (a point with
// such a coordinate is near nothing).

#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "geometry/points.h"

namespace zelm {

class LiveBoxTree {
 public:
  // Item i has boxes[i]; every item starts live.
  explicit LiveBoxTree(std::vector<Box> boxes);

  void SetLive(std::uint32_t id, bool live);
  // Ids of the live items whose boxes may come within `reach` of the segment p-q, appended.
  void CollectNearSegment(const TAcadPoint& p, const TAcadPoint& q, double reach,
                          std::vector<std::uint32_t>& out) const;

 private:
  struct Node {
    Box box;
    std::uint32_t begin = 0, end = 0;   // in ids_
    std::uint32_t left = 0, right = 0;  // 0: a leaf
    std::uint32_t parent = 0;
    std::uint32_t live = 0;
  };
  std::uint32_t Build(std::uint32_t begin, std::uint32_t end, std::uint32_t parent);

  std::vector<Box> boxes_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> ids_;     // grouped by leaf
  std::vector<std::uint32_t> leafOf_;  // per item; kNone when left out
  std::vector<char> live_;
  mutable std::vector<std::uint32_t> stack_;
};

}  // namespace zelm
