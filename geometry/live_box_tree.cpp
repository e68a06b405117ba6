#include "geometry/live_box_tree.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelm {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kLeafSize = 8;

// The points within `reach` of the segment p-q, for tests of whole boxes against it. The
// margin covers the rounding of the projections of any box within `spread` of p on both
// axes; it lies far below any reach the callers use.
struct Band {
  double minX, minY, maxX, maxY;  // the segment's box widened by the reach
  double px, py, nx, ny, r;
  bool flat;  // a segment of no length: the box test is all

  Band(const TAcadPoint& p, const TAcadPoint& q, double reach, double spread) : px(p.x), py(p.y) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    r = reach * (1 + 1e-9) + 1e-12 * std::max({spread, std::abs(dx), std::abs(dy)});
    minX = std::min(p.x, q.x) - r;
    maxX = std::max(p.x, q.x) + r;
    minY = std::min(p.y, q.y) - r;
    maxY = std::max(p.y, q.y) + r;
    const double length = std::hypot(dx, dy);
    flat = !(length > 0);
    nx = flat ? 0 : -dy / length;
    ny = flat ? 0 : dx / length;
  }

  // Whether the box may hold a point of the band. Separating axes: the two of the box,
  // then the segment's normal (the box's corners all beyond the band on one side).
  bool MayMeet(const Box& b) const {
    if (b.minX > maxX || b.maxX < minX || b.minY > maxY || b.maxY < minY) return false;
    if (flat) return true;
    const double ax = nx * (b.minX - px), bx = nx * (b.maxX - px);
    const double ay = ny * (b.minY - py), by = ny * (b.maxY - py);
    return std::min(ax, bx) + std::min(ay, by) <= r && std::max(ax, bx) + std::max(ay, by) >= -r;
  }
};

}  // namespace

LiveBoxTree::LiveBoxTree(std::vector<Box> boxes)
    : boxes_(std::move(boxes)), leafOf_(boxes_.size(), kNone), live_(boxes_.size(), 0) {
  ids_.reserve(boxes_.size());
  for (std::uint32_t i = 0; i < boxes_.size(); ++i)
    if (IsFinite(boxes_[i])) ids_.push_back(i);
  nodes_.reserve(2 * (ids_.size() / kLeafSize + 1));
  if (!ids_.empty()) Build(0, static_cast<std::uint32_t>(ids_.size()), kNone);
}

std::uint32_t LiveBoxTree::Build(std::uint32_t begin, std::uint32_t end, std::uint32_t parent) {
  const std::uint32_t id = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node n;
  n.box = boxes_[ids_[begin]];
  for (std::uint32_t i = begin + 1; i < end; ++i) n.box.Add(boxes_[ids_[i]]);
  n.begin = begin;
  n.end = end;
  n.parent = parent;
  n.live = end - begin;
  if (end - begin > kLeafSize) {
    // Split at the median of the box centres along the wider side.
    const bool byX = n.box.maxX - n.box.minX >= n.box.maxY - n.box.minY;
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(ids_.begin() + begin, ids_.begin() + mid, ids_.begin() + end,
                     [&](std::uint32_t a, std::uint32_t b) {
                       const Box& x = boxes_[a];
                       const Box& y = boxes_[b];
                       return byX ? x.minX + x.maxX < y.minX + y.maxX : x.minY + x.maxY < y.minY + y.maxY;
                     });
    n.left = Build(begin, mid, id);
    n.right = Build(mid, end, id);
  } else {
    for (std::uint32_t i = begin; i < end; ++i) {
      leafOf_[ids_[i]] = id;
      live_[ids_[i]] = 1;
    }
  }
  nodes_[id] = n;
  return id;
}

void LiveBoxTree::SetLive(std::uint32_t id, bool live) {
  if (leafOf_[id] == kNone || (live_[id] != 0) == live) return;
  live_[id] = live ? 1 : 0;
  for (std::uint32_t n = leafOf_[id]; n != kNone; n = nodes_[n].parent) nodes_[n].live += live ? 1 : -1;
}

void LiveBoxTree::CollectNearSegment(const TAcadPoint& p, const TAcadPoint& q, double reach,
                                     std::vector<std::uint32_t>& out) const {
  if (nodes_.empty()) return;
  // Every box in the tree lies within the root's box: its spread from p bounds them all.
  const Box& all = nodes_[0].box;
  const Band band(p, q, reach,
                  std::max({std::abs(all.minX - p.x), std::abs(all.maxX - p.x), std::abs(all.minY - p.y),
                            std::abs(all.maxY - p.y)}));
  stack_.assign(1, 0);
  while (!stack_.empty()) {
    const Node& n = nodes_[stack_.back()];
    stack_.pop_back();
    if (n.live == 0 || !band.MayMeet(n.box)) continue;
    if (n.left != 0) {
      stack_.push_back(n.left);
      stack_.push_back(n.right);
      continue;
    }
    for (std::uint32_t i = n.begin; i < n.end; ++i) {
      const std::uint32_t id = ids_[i];
      if (live_[id] && band.MayMeet(boxes_[id])) out.push_back(id);
    }
  }
}

}  // namespace zelm
