/*
 * Builds the packed tree's node array from the bottom up. Items are tile-ordered and cut into
 * leaves of up to kFanout. Each level of nodes is then tile-ordered in place and grouped into
 * parents, until a single root is pushed last. Query and ForEachPair rely on that layout: the root
 * is the final node and the leaves form a prefix of nodes_.
 */
#include "simcad/boundary/box_tree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zelm::simcad::boundary {

namespace {

// Children per node and items per leaf, so a level of m nodes yields ceil(m / 16) parents.
constexpr std::size_t kFanout = 16;

Box2 Enclosing(const Box2& a, const Box2& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// Gives twice the centre, which orders boxes exactly as the centre would.
double CenterX(const Box2& b) { return b.min.x + b.max.x; }
double CenterY(const Box2& b) { return b.min.y + b.max.y; }

// Sort-tile order: vertical slices by x, each sorted by y, so that runs of kFanout are compact.
template <class BoxOf>
void TileOrder(std::vector<std::uint32_t>& order, BoxOf box_of) {
  const std::size_t n = order.size();
  // Example: n = 100 gives groups = 7, slices = 3 and per_slice = 16 · 3 = 48, so slices of 48, 48
  // and 4 are each sorted by y. With n = 0, slices is 0 and per_slice falls back to n, so no zero
  // step occurs.
  const auto groups = static_cast<std::size_t>(std::ceil(static_cast<double>(n) / kFanout));
  const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const std::size_t per_slice = slices == 0 ? n : kFanout * ((groups + slices - 1) / slices);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return CenterX(box_of(a)) < CenterX(box_of(b)); });
  for (std::size_t from = 0; from < n; from += per_slice) {
    const auto to = order.begin() + static_cast<std::ptrdiff_t>(std::min(n, from + per_slice));
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(from), to,
              [&](std::uint32_t a, std::uint32_t b) { return CenterY(box_of(a)) < CenterY(box_of(b)); });
  }
}

}  // namespace

BoxTree::BoxTree(const std::vector<Box2>& boxes) : boxes_(boxes), items_(boxes.size()) {
  // With no boxes nodes_ stays empty, and Query then returns at once.
  if (boxes_.empty()) return;
  std::iota(items_.begin(), items_.end(), 0U);
  TileOrder(items_, [&](std::uint32_t i) -> const Box2& { return boxes_[i]; });

  // Leaves over runs of items, then levels of parents over runs of tile-ordered children until
  // one root remains. Each level lies contiguous in nodes_, the leaves first.
  for (std::size_t from = 0; from < items_.size(); from += kFanout) {
    // Seeded with the first item's box so that Enclosing only ever grows it.
    Node node{boxes_[items_[from]], static_cast<std::uint32_t>(from),
              static_cast<std::uint32_t>(std::min(kFanout, items_.size() - from)), true};
    for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
      node.box = Enclosing(node.box, boxes_[items_[i]]);
    }
    nodes_.push_back(node);
  }
  std::size_t begin = 0;
  std::size_t end = nodes_.size();
  // A single leaf is already the root, so the loop runs zero times.
  while (end - begin > 1) {
    std::vector<std::uint32_t> order(end - begin);
    std::iota(order.begin(), order.end(), static_cast<std::uint32_t>(begin));
    TileOrder(order, [&](std::uint32_t i) -> const Box2& { return nodes_[i].box; });
    std::vector<Node> level;
    level.reserve(order.size());
    for (const std::uint32_t i : order) level.push_back(nodes_[i]);
    // No node points into this level yet, and each moved node keeps its own child range, so
    // reordering in place breaks no link.
    std::copy(level.begin(), level.end(), nodes_.begin() + static_cast<std::ptrdiff_t>(begin));
    for (std::size_t from = begin; from < end; from += kFanout) {
      Node node{nodes_[from].box, static_cast<std::uint32_t>(from),
                static_cast<std::uint32_t>(std::min(kFanout, end - from)), false};
      for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
        node.box = Enclosing(node.box, nodes_[i].box);
      }
      nodes_.push_back(node);
    }
    begin = end;
    end = nodes_.size();
  }
}

}  // namespace zelm::simcad::boundary
