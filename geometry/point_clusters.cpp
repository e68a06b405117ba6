#include "geometry/point_clusters.h"

#include <algorithm>
#include <cmath>

#include "geometry/box.h"
#include "geometry/radix_sort.h"

namespace zelm {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Cells over the box of the points, at most 2^16 on a side and never narrower than the
// reach of a nearness test, so that near points lie in the same or in neighbouring cells.
struct Cells {
  double minX = 0, minY = 0, w = 1, h = 1;

  Cells(const Box& box, double reach) : minX(box.minX), minY(box.minY) {
    w = std::max((box.maxX - box.minX) / 65535, 2 * reach);
    h = std::max((box.maxY - box.minY) / 65535, 2 * reach);
    if (!(w > 0) || !std::isfinite(w)) w = 1;
    if (!(h > 0) || !std::isfinite(h)) h = 1;
  }
  static std::uint32_t Clamp(double c) { return c > 0 ? static_cast<std::uint32_t>(std::min(c, 65535.0)) : 0; }
  std::uint32_t Column(double x) const { return Clamp(std::floor((x - minX) / w)); }
  std::uint32_t Row(double y) const { return Clamp(std::floor((y - minY) / h)); }
};

using PointOf = std::function<TAcadPoint(std::uint32_t)>;
using Curve = std::vector<KeyedId<std::uint32_t>>;  // points by the key of their cell

std::uint32_t Find(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The box of the finite points, and how many there are.
std::pair<Box, std::size_t> FiniteBox(std::size_t count, const PointOf& pointOf) {
  Box box;
  std::size_t finite = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const TAcadPoint p = pointOf(i);
    if (!IsFinite(p)) continue;
    box.Add(p);
    ++finite;
  }
  return {box, finite};
}

// The finite points in the order of their cells along the curve.
Curve AlongCurve(std::size_t count, const PointOf& pointOf, const Cells& cells, std::size_t finite) {
  Curve sorted;
  sorted.reserve(finite);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TAcadPoint p = pointOf(i);
    if (IsFinite(p)) sorted.push_back({MortonKey(cells.Column(p.x), cells.Row(p.y)), i});
  }
  RadixSort(sorted);
  return sorted;
}

// Joins in `parent` every two points nearer than tol: those of one cell, and a point near the
// border of its cell with those of the neighbouring cells within reach.
void JoinNearPoints(const Curve& sorted, const PointOf& pointOf, const Cells& cells, double tol, double reach,
                    std::vector<std::uint32_t>& parent) {
  const auto near = [&](const TAcadPoint& p, const TAcadPoint& q) {
    return std::abs(p.x - q.x) < tol && std::abs(p.y - q.y) < tol;
  };
  const auto join = [&](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ra = Find(parent, a), rb = Find(parent, b);
    if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
  };
  // The run of points in the cell of key k.
  const auto runOf = [&](std::uint32_t k) {
    const auto lo =
        std::lower_bound(sorted.begin(), sorted.end(), k,
                         [](const KeyedId<std::uint32_t>& item, std::uint32_t key) { return item.key < key; });
    auto hi = lo;
    while (hi != sorted.end() && hi->key == k) ++hi;
    return std::pair(lo, hi);
  };
  for (std::size_t begin = 0; begin < sorted.size();) {
    std::size_t end = begin + 1;
    while (end < sorted.size() && sorted[end].key == sorted[begin].key) ++end;
    for (std::size_t a = begin; a < end; ++a) {
      const TAcadPoint p = pointOf(sorted[a].id);
      for (std::size_t b = a + 1; b < end; ++b)
        if (near(p, pointOf(sorted[b].id))) join(sorted[a].id, sorted[b].id);
      const std::uint32_t c0 = cells.Column(p.x - reach), c1 = cells.Column(p.x + reach);
      const std::uint32_t r0 = cells.Row(p.y - reach), r1 = cells.Row(p.y + reach);
      if (c0 == c1 && r0 == r1) continue;
      for (std::uint32_t c = c0; c <= c1; ++c) {
        for (std::uint32_t r = r0; r <= r1; ++r) {
          const std::uint32_t k = MortonKey(c, r);
          if (k == sorted[begin].key) continue;
          const auto [lo, hi] = runOf(k);
          for (auto it = lo; it != hi; ++it)
            if (near(p, pointOf(it->id))) join(sorted[a].id, it->id);
        }
      }
    }
    begin = end;
  }
}

}  // namespace

PointClusters::PointClusters(std::size_t count, const PointOf& pointOf, double tol) : clusterOf_(count, kNone) {
  const auto [box, finite] = FiniteBox(count, pointOf);
  Curve sorted;
  std::vector<std::uint32_t> parent(count);
  for (std::uint32_t i = 0; i < count; ++i) parent[i] = i;
  if (finite > 0 && tol > 0) {
    // Points near p differ by less than tol, rounding of the difference included: they lie
    // within this reach of it on both axes.
    const double largest = std::max({std::abs(box.minX), std::abs(box.maxX), std::abs(box.minY), std::abs(box.maxY)});
    const double reach = tol * 1.001 + largest * 0x1p-50;
    const Cells cells(box, reach);
    sorted = AlongCurve(count, pointOf, cells, finite);
    JoinNearPoints(sorted, pointOf, cells, tol, reach, parent);
  }
  // Clusters numbered as the curve first meets them; points left out of the curve (not
  // finite, or all of them when nothing can be near) each alone after them, in id order.
  const bool curved = !sorted.empty();
  const auto onCurve = [&](std::uint32_t i) { return curved && IsFinite(pointOf(i)); };
  std::uint32_t clusters = 0;
  std::vector<std::uint32_t> next;  // per cluster: its size, later the next free place
  const auto number = [&](std::uint32_t i) {
    const std::uint32_t root = Find(parent, i);
    if (clusterOf_[root] == kNone) {
      clusterOf_[root] = clusters++;
      next.push_back(0);
    }
    clusterOf_[i] = clusterOf_[root];
    ++next[clusterOf_[i]];
  };
  for (const KeyedId<std::uint32_t>& item : sorted) number(item.id);
  for (std::uint32_t i = 0; i < count; ++i)
    if (!onCurve(i)) number(i);
  parent = {};
  start_.assign(clusters + 1, 0);
  for (std::uint32_t c = 0; c < clusters; ++c) start_[c + 1] = start_[c] + next[c];
  next.assign(start_.begin(), start_.end() - 1);
  members_.resize(count);
  for (const KeyedId<std::uint32_t>& item : sorted) members_[next[clusterOf_[item.id]]++] = item.id;
  for (std::uint32_t i = 0; i < count; ++i)
    if (!onCurve(i)) members_[next[clusterOf_[i]]++] = i;
}

}  // namespace zelm
