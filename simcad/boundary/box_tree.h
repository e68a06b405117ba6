#pragma once
// A static bounding-box tree over the edges of an arrangement: built once by sorting (sort-tile
// packing), then asked which boxes meet a box, or which pairs of boxes meet. Packing keeps the
// build at O(n log n) and each query near O(log n + hits), whatever the mix of long and short
// edges.

#include <cstdint>
#include <vector>

#include "simcad/shapes/shape_types.h"

namespace zelm::simcad::boundary {

class BoxTree {
 public:
  explicit BoxTree(const std::vector<Box2>& boxes);

  // Calls visit(item) for every item whose box meets `box` (touching counts).
  template <class Visit>
  void Query(const Box2& box, Visit&& visit) const;

  // Calls visit(a, b) once for every pair of distinct items whose boxes meet. Each leaf asks the
  // tree once for its own box, which costs far less than one question per item.
  template <class Visit>
  void ForEachPair(Visit&& visit) const;

 private:
  struct Node {
    Box2 box;
    std::uint32_t first = 0;  // into nodes_, or into items_ for a leaf
    std::uint32_t count = 0;
    bool leaf = false;
  };

  static bool Meets(const Box2& a, const Box2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
  }

  std::vector<Box2> boxes_;
  std::vector<std::uint32_t> items_;
  std::vector<Node> nodes_;  // level by level: the leaves first, the root last
};

template <class Visit>
void BoxTree::Query(const Box2& box, Visit&& visit) const {
  if (nodes_.empty()) return;
  std::vector<std::uint32_t> stack{static_cast<std::uint32_t>(nodes_.size() - 1)};
  while (!stack.empty()) {
    const Node& node = nodes_[stack.back()];
    stack.pop_back();
    if (!Meets(node.box, box)) continue;
    for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
      if (!node.leaf) {
        stack.push_back(i);
      } else if (Meets(boxes_[items_[i]], box)) {
        visit(static_cast<std::int64_t>(items_[i]));
      }
    }
  }
}

template <class Visit>
void BoxTree::ForEachPair(Visit&& visit) const {
  std::vector<std::uint32_t> stack;
  for (std::uint32_t leaf = 0; leaf < nodes_.size() && nodes_[leaf].leaf; ++leaf) {
    const Node& mine = nodes_[leaf];
    stack.assign(1, static_cast<std::uint32_t>(nodes_.size() - 1));
    while (!stack.empty()) {
      const std::uint32_t index = stack.back();
      const Node& node = nodes_[index];
      stack.pop_back();
      if (!Meets(node.box, mine.box)) continue;
      if (!node.leaf) {
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) stack.push_back(i);
        continue;
      }
      if (index < leaf) continue;  // that pair of leaves was handled from the other side
      for (std::uint32_t a = mine.first; a < mine.first + mine.count; ++a) {
        const std::uint32_t from = index == leaf ? a + 1 : node.first;
        for (std::uint32_t b = from; b < node.first + node.count; ++b) {
          if (Meets(boxes_[items_[a]], boxes_[items_[b]])) {
            visit(static_cast<std::int64_t>(items_[a]), static_cast<std::int64_t>(items_[b]));
          }
        }
      }
    }
  }
}

}  // namespace zelm::simcad::boundary
