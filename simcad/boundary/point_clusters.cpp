/*
 * Gives each point the number of its cluster, where points within eps of each other, directly or
 * through a chain, share one number. A k-d tree permutes the point indices so that each node owns
 * a contiguous range of them, with nodes stored in preorder and the root at index 0. ClusterPoints
 * walks pairs of nodes from an explicit stack, starting with the root paired with itself, and
 * records every join in a union-find. A last pass over the points turns each union-find root into
 * a dense vertex number.
 */
#include "simcad/boundary/point_clusters.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "simcad/boundary/union_find.h"

namespace zelm::simcad::boundary {

namespace {

// Marks a leaf's missing children and, in vertex_of, a set that has no number yet.
constexpr std::uint32_t kNone = ~0U;
// A node with more than this many points is split: 20 points become two nodes of 10, then four
// leaves of 5.
constexpr std::uint32_t kLeafSize = 8;

// The squared distances between the nearest and between the farthest points of two boxes. Both
// round the way the points' own distances do, so a bound that holds for the boxes holds exactly
// for every pair of points in them.
double NearestDistance2(const Box2& a, const Box2& b) {
  // The gap on each axis is zero where the ranges overlap: x ranges [0,1] and [3,4] give dx = 2.
  const double dx = std::max({0.0, a.min.x - b.max.x, b.min.x - a.max.x});
  const double dy = std::max({0.0, a.min.y - b.max.y, b.min.y - a.max.y});
  return dx * dx + dy * dy;
}

double FarthestDistance2(const Box2& a, const Box2& b) {
  const double dx = std::max(a.max.x - b.min.x, b.max.x - a.min.x);
  const double dy = std::max(a.max.y - b.min.y, b.max.y - a.min.y);
  return dx * dx + dy * dy;
}

double Distance2(Vec2 a, Vec2 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

class PointTree {
 public:
  struct Node {
    Box2 box;
    std::uint32_t begin = 0;  // into order()
    std::uint32_t end = 0;
    std::uint32_t low = kNone;  // children, kNone for a leaf
    std::uint32_t high = kNone;
  };

  // points_ is held by reference, so the caller's vector must outlive the tree.
  explicit PointTree(const std::vector<Vec2>& points) : points_(points), order_(points.size()) {
    std::iota(order_.begin(), order_.end(), 0U);
    nodes_.reserve(2 * points.size() / kLeafSize + 1);
    if (!points.empty()) Build(0, static_cast<std::uint32_t>(points.size()));
  }

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<std::uint32_t>& order() const { return order_; }

 private:
  // Splits at the median across the box's longer side; the root is node 0.
  std::uint32_t Build(std::uint32_t begin, std::uint32_t end) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({});
    Box2 box{points_[order_[begin]], points_[order_[begin]]};
    for (std::uint32_t i = begin + 1; i < end; ++i) {
      const Vec2 p = points_[order_[i]];
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    Node node{box, begin, end, kNone, kNone};
    if (end - begin > kLeafSize) {
      // On a tie the split runs across x.
      const bool across_x = box.max.x - box.min.x >= box.max.y - box.min.y;
      const std::uint32_t middle = begin + (end - begin) / 2;
      // Moves the median to middle, with smaller coordinates before it, so the low child gets the
      // lower half (rounded down).
      std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                       [&](std::uint32_t a, std::uint32_t b) {
                         return across_x ? points_[a].x < points_[b].x : points_[a].y < points_[b].y;
                       });
      node.low = Build(begin, middle);
      node.high = Build(middle, end);
    }
    // Assigned by index, because the recursive push_back calls may have reallocated nodes_ since
    // it was read.
    nodes_[index] = node;
    return index;
  }

  const std::vector<Vec2>& points_;
  std::vector<std::uint32_t> order_;
  std::vector<Node> nodes_;
};

// Passing a box against itself gives its squared diagonal.
double Diagonal2(const Box2& box) { return FarthestDistance2(box, box); }

}  // namespace

Clusters ClusterPoints(const std::vector<Vec2>& points, double eps) {
  Clusters clusters;
  if (points.empty()) return clusters;
  const double eps2 = eps * eps;
  const PointTree tree(points);
  const auto& nodes = tree.nodes();
  const auto& order = tree.order();
  UnionFind sets(points.size());

  // Nodes whose points are all joined already.
  std::vector<bool> joined(nodes.size(), false);
  // Chains each point of a node to its first point, and does this at most once per node even when
  // the node appears in several pairs.
  auto join_all = [&](std::uint32_t n) {
    if (joined[n]) return;
    const PointTree::Node& node = nodes[n];
    for (std::uint32_t i = node.begin + 1; i < node.end; ++i) sets.Join(order[node.begin], order[i]);
    joined[n] = true;
  };

  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{0U, 0U}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    const PointTree::Node& na = nodes[a];
    const PointTree::Node& nb = nodes[b];
    // A node paired with itself always has a nearest distance of zero, so the gap test is skipped
    // for it.
    if (a != b && NearestDistance2(na.box, nb.box) > eps2) continue;
    // Each node is already a single set, and both sets share a root, so every pair between them is
    // joined already.
    if (joined[a] && joined[b] && sets.Find(order[na.begin]) == sets.Find(order[nb.begin])) continue;
    if (FarthestDistance2(na.box, nb.box) <= eps2) {
      join_all(a);
      join_all(b);
      sets.Join(order[na.begin], order[nb.begin]);
      continue;
    }
    const bool leaf_a = na.low == kNone;
    const bool leaf_b = nb.low == kNone;
    if (leaf_a && leaf_b) {
      for (std::uint32_t i = na.begin; i < na.end; ++i) {
        // When a node is paired with itself, j starts after i so that each pair of points is
        // tested once.
        for (std::uint32_t j = a == b ? i + 1 : nb.begin; j < nb.end; ++j) {
          if (Distance2(points[order[i]], points[order[j]]) <= eps2) sets.Join(order[i], order[j]);
        }
      }
    } else if (a == b) {
      // The (high, low) pair is left out because it would repeat (low, high).
      pending.push_back({na.low, na.low});
      pending.push_back({na.low, na.high});
      pending.push_back({na.high, na.high});
    } else if (leaf_b || (!leaf_a && Diagonal2(na.box) >= Diagonal2(nb.box))) {
      pending.push_back({na.low, b});
      pending.push_back({na.high, b});
    } else {
      pending.push_back({a, nb.low});
      pending.push_back({a, nb.high});
    }
  }

  clusters.vertex_of.assign(points.size(), kNone);
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const std::uint32_t root = sets.Find(i);
    // i rises, so each set is numbered at its lowest point: if points 0 and 3 are joined,
    // vertex_of becomes 0,1,2,0 and count is 3.
    if (clusters.vertex_of[root] == kNone) clusters.vertex_of[root] = clusters.count++;
    clusters.vertex_of[i] = clusters.vertex_of[root];
  }
  return clusters;
}

}  // namespace zelm::simcad::boundary
