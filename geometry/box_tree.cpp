/*
 * Builds the tree once from the non-empty boxes. Build partitions ids_ in place and stores nodes
 * in preorder, with the root at 0. The boxes are then copied in the final ids_ order, so a leaf's
 * range indexes both arrays. Collect walks the tree depth-first with an explicit stack.
 */
#include "geometry/box_tree.h"

#include <algorithm>

namespace zelm {
namespace {

constexpr std::uint32_t kLeaf = 8;

}  // namespace

BoxTree::BoxTree(const std::vector<Box>& boxes) {
  for (std::uint32_t a = 0; a < boxes.size(); ++a)
    if (!boxes[a].IsEmpty()) ids_.push_back(a);
  if (!ids_.empty()) Build(boxes, 0, static_cast<std::uint32_t>(ids_.size()));
  // This runs only after Build, which reorders ids_.
  boxes_.reserve(ids_.size());
  for (const std::uint32_t id : ids_) boxes_.push_back(boxes[id]);
}

void BoxTree::Collect(const Box& query, std::vector<std::uint32_t>& out, std::vector<std::uint32_t>& stack) const {
  if (nodes_.empty()) return;
  stack.assign(1, 0);
  while (!stack.empty()) {
    const Node& n = nodes_[stack.back()];
    stack.pop_back();
    if (!Overlaps(query, n.box)) continue;
    // A child is always stored after its parent, so no child has index 0.
    if (n.left != 0) {
      stack.push_back(n.left);
      stack.push_back(n.right);
      continue;
    }
    for (std::uint32_t k = n.begin; k < n.end; ++k)
      if (Overlaps(query, boxes_[k])) out.push_back(ids_[k]);
  }
}

std::uint32_t BoxTree::Build(const std::vector<Box>& boxes, std::uint32_t begin, std::uint32_t end) {
  const std::uint32_t id = static_cast<std::uint32_t>(nodes_.size());
  Node n{boxes[ids_[begin]], begin, end};
  for (std::uint32_t k = begin + 1; k < end; ++k) n.box.Add(boxes[ids_[k]]);
  nodes_.push_back(n);
  if (end - begin <= kLeaf) return id;
  // Split across the longer side, at the median of the centres.
  const bool byX = n.box.Width() >= n.box.Height();
  const std::uint32_t mid = begin + (end - begin) / 2;
  // Comparing min plus max gives the order of the centres without halving.
  std::nth_element(ids_.begin() + begin, ids_.begin() + mid, ids_.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
    const Box& x = boxes[a];
    const Box& y = boxes[b];
    return byX ? x.minX + x.maxX < y.minX + y.maxX : x.minY + x.maxY < y.minY + y.maxY;
  });
  const std::uint32_t left = Build(boxes, begin, mid);
  const std::uint32_t right = Build(boxes, mid, end);
  // Written through the index, since the recursion's push_back may have moved nodes_.
  nodes_[id].left = left;
  nodes_[id].right = right;
  return id;
}

}  // namespace zelm
