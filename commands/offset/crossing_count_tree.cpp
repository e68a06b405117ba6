#include "commands/offset/crossing_count_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace zelm {
namespace {

// Convex in v: a line, or the half of a circle on the low side of u.
bool BendsUp(const RayPiece& p) { return !p.circle || p.side < 0; }
// Concave in v: a line, or the half of a circle on the high side of u.
bool BendsDown(const RayPiece& p) { return !p.circle || p.side > 0; }

// Whether the point (u, v) of p's circle lies on p's half; near the ends of the half, both.
bool OnHalf(const RayPiece& p, double u) {
  const double beside = u - p.cu;
  return beside * p.side >= -1e-9 * p.r;
}

// The v of the points where straight piece s meets the circle of piece c on c's half.
int LineMeetsCircle(const RayPiece& s, const RayPiece& c, double v[2]) {
  // Along s: (u0, v0) + t (du, dv), 0 <= t <= 1.
  const double du = s.u1 - s.u0, dv = s.v1 - s.v0;
  const double fu = s.u0 - c.cu, fv = s.v0 - c.cv;
  const double a = du * du + dv * dv;
  const double b = 2 * (du * fu + dv * fv);
  const double k = fu * fu + fv * fv - c.r * c.r;
  const double disc = b * b - 4 * a * k;
  if (!(disc >= 0) || !(a > 0)) return 0;
  int n = 0;
  for (const double sign : {-1.0, 1.0}) {
    const double t = (-b + sign * std::sqrt(disc)) / (2 * a);
    if (OnHalf(c, s.u0 + t * du)) v[n++] = s.v0 + t * dv;
  }
  return n;
}

// The v of the points where the circles of p and q meet on both their halves.
int CirclesMeet(const RayPiece& p, const RayPiece& q, double v[2]) {
  const double du = q.cu - p.cu, dv = q.cv - p.cv;
  const double d = std::hypot(du, dv);
  // One circle (the same half of it, or opposite halves that meet only at their ends), or
  // circles apart.
  if (!(d > 0) || d > p.r + q.r || d < std::abs(p.r - q.r)) return 0;
  const double a = (p.r * p.r - q.r * q.r + d * d) / (2 * d);
  const double h = std::sqrt(std::max(0.0, p.r * p.r - a * a));
  int n = 0;
  for (const double sign : {-1.0, 1.0}) {
    const double u = p.cu + (a * du - sign * h * dv) / d;
    const double w = p.cv + (a * dv + sign * h * du) / d;
    if (OnHalf(p, u) && OnHalf(q, u)) v[n++] = w;
  }
  return n;
}

// p sorted before q in the slab [va, vb] (by u at its middle): whether p stays at or below q
// throughout, within `touch`. Where the two curves do not meet inside the slab, the difference
// keeps its sign between the slab's ends; where they do, it keeps it between their meeting
// points, so the middle of each stretch between them tells. A meeting point that rounding
// moves just inside the slab's end leaves a stretch too short to open a gap.
bool KeepOrder(const RayPiece& p, const RayPiece& q, double va, double vb, double touch) {
  const auto above = [&](double v) { return UAcross(p, v) - UAcross(q, v) > touch; };
  if (above(va) || above(vb)) return false;
  // p - q convex: it is highest at an end.
  if (BendsUp(p) && BendsDown(q)) return true;
  double meet[2];
  int n = 0;
  if (!p.circle) n = LineMeetsCircle(p, q, meet);
  else if (!q.circle) n = LineMeetsCircle(q, p, meet);
  else n = CirclesMeet(p, q, meet);
  double stops[4] = {va};
  int count = 1;
  for (int i = 0; i < n; ++i)
    if (va < meet[i] && meet[i] < vb) stops[count++] = meet[i];
  if (count == 3 && stops[2] < stops[1]) std::swap(stops[1], stops[2]);
  stops[count++] = vb;
  for (int i = 0; i + 1 < count; ++i)
    if (above(stops[i] + (stops[i + 1] - stops[i]) / 2)) return false;
  return true;
}

}  // namespace

double UAcross(const RayPiece& p, double v) {
  if (v == p.v0) return p.u0;
  if (v == p.v1) return p.u1;
  if (!p.circle) return p.u0 + (v - p.v0) * (p.u1 - p.u0) / (p.v1 - p.v0);
  const double dv = v - p.cv;
  return p.cu + p.side * std::sqrt(std::max(0.0, p.r * p.r - dv * dv));
}

CrossingCountTree::CrossingCountTree(std::vector<RayPiece> pieces, const Reaches& reaches, double touch)
    : pieces_(std::move(pieces)), reaches_(reaches) {
  const std::int32_t count = static_cast<std::int32_t>(pieces_.size());
  // The slab numbers of every piece's ends, from one sort of all ends.
  sortedEnds_.reserve(2 * pieces_.size());
  for (std::int32_t p = 0; p < count; ++p) {
    sortedEnds_.emplace_back(pieces_[p].v0, 2 * p);
    sortedEnds_.emplace_back(pieces_[p].v1, 2 * p + 1);
    farthestReach_ = std::max({farthestReach_, reaches_.Of(pieces_[p].far0), reaches_.Of(pieces_[p].far1)});
  }
  std::sort(sortedEnds_.begin(), sortedEnds_.end());
  std::vector<std::int32_t> slabAt(sortedEnds_.size());
  for (const auto& [v, end] : sortedEnds_) {
    if (ends_.empty() || ends_.back() != v) ends_.push_back(v);
    slabAt[static_cast<std::size_t>(end)] = static_cast<std::int32_t>(ends_.size()) - 1;
  }
  slabs_ = std::max<std::int32_t>(0, static_cast<std::int32_t>(ends_.size()) - 1);
  leaves_ = static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint32_t>(std::max(slabs_, 1))));
  depth_ = std::countr_zero(static_cast<std::uint32_t>(leaves_));

  // Each piece goes to the few nodes that together cover its slabs exactly.
  struct NodePiece {
    std::int32_t node, piece;
  };
  std::vector<NodePiece> placed;
  for (std::int32_t p = 0; p < count; ++p) {
    if (!(pieces_[p].v0 < pieces_[p].v1)) continue;  // met by no line of its own v
    std::int32_t lo = slabAt[static_cast<std::size_t>(2 * p)] + leaves_;
    std::int32_t hi = slabAt[static_cast<std::size_t>(2 * p + 1)] + leaves_;
    for (; lo < hi; lo >>= 1, hi >>= 1) {
      if (lo & 1) placed.push_back({lo++, p});
      if (hi & 1) placed.push_back({--hi, p});
    }
  }
  nodeStart_.assign(2 * static_cast<std::size_t>(leaves_) + 1, 0);
  for (const NodePiece& e : placed) ++nodeStart_[static_cast<std::size_t>(e.node) + 1];
  std::partial_sum(nodeStart_.begin(), nodeStart_.end(), nodeStart_.begin());
  entries_.resize(placed.size());
  {
    std::vector<std::int32_t> fill(nodeStart_.begin(), nodeStart_.end() - 1);
    for (const NodePiece& e : placed) entries_[static_cast<std::size_t>(fill[e.node]++)] = e.piece;
  }

  // Sort each node by u at the middle of its slab, and check that the order holds across it.
  ordered_.assign(2 * static_cast<std::size_t>(leaves_), 1);
  std::vector<std::pair<double, std::int32_t>> keyed;
  for (std::int32_t node = 1; node < 2 * leaves_; ++node) {
    const std::int32_t begin = nodeStart_[node], end = nodeStart_[node + 1];
    if (end - begin < 2) continue;
    const int shift = depth_ - (std::bit_width(static_cast<std::uint32_t>(node)) - 1);
    const double va = ends_[static_cast<std::size_t>((node << shift) - leaves_)];
    const double vb = ends_[static_cast<std::size_t>(((node + 1) << shift) - leaves_)];
    const double middle = va + (vb - va) / 2;
    keyed.clear();
    for (std::int32_t i = begin; i < end; ++i) keyed.emplace_back(UAcross(pieces_[entries_[i]], middle), entries_[i]);
    std::sort(keyed.begin(), keyed.end());
    for (std::int32_t i = begin; i < end; ++i) entries_[i] = keyed[static_cast<std::size_t>(i - begin)].second;
    for (std::int32_t i = begin; i + 1 < end && ordered_[node]; ++i)
      ordered_[node] = KeepOrder(pieces_[entries_[i]], pieces_[entries_[i + 1]], va, vb, touch) ? 1 : 0;
  }

  // Where each piece ended up, for Counted.
  placementStart_.assign(static_cast<std::size_t>(count) + 1, 0);
  for (std::int32_t i : entries_) ++placementStart_[static_cast<std::size_t>(i) + 1];
  std::partial_sum(placementStart_.begin(), placementStart_.end(), placementStart_.begin());
  placements_.resize(entries_.size());
  std::vector<std::int32_t> fill(placementStart_.begin(), placementStart_.end() - 1);
  for (std::int32_t node = 1; node < 2 * leaves_; ++node)
    for (std::int32_t i = nodeStart_[node]; i < nodeStart_[node + 1]; ++i)
      placements_[static_cast<std::size_t>(fill[entries_[i]]++)] = {node, i - nodeStart_[node]};
}

void CrossingCountTree::ListNear(std::int32_t begin, std::int32_t end, std::int32_t at, double v, double x,
                                 double window, std::vector<std::int32_t>& near) const {
  // The u in a node rise but for rounding far below the window: two windows on, none is near.
  for (std::int32_t i = at - 1; i >= begin; --i) {
    const double u = UAcross(pieces_[entries_[i]], v);
    if (u < x - 2 * window) break;
    if (u >= x - window) near.push_back(entries_[i]);
  }
  for (std::int32_t i = at; i < end; ++i) {
    const double u = UAcross(pieces_[entries_[i]], v);
    if (u > x + 2 * window) break;
    if (u <= x + window) near.push_back(entries_[i]);
  }
}

CrossingCountTree::Query CrossingCountTree::Count(double v, double low, double high, double window,
                                                  bool everyCountedCircle, std::vector<std::int32_t>& near) const {
  Query q;
  q.v = v;
  q.low = low;
  q.high = high;
  const std::int32_t slab = static_cast<std::int32_t>(std::upper_bound(ends_.begin(), ends_.end(), v) - ends_.begin()) -
                            1;
  if (slab < 0 || slab >= slabs_) return q;
  q.leaf = slab;
  for (int depth = 0; depth <= depth_; ++depth) {
    const std::int32_t node = NodeOnPath(slab, depth);
    const std::int32_t begin = nodeStart_[node], end = nodeStart_[node + 1];
    if (begin == end) continue;
    if (!ordered_[node]) {
      for (std::int32_t i = begin; i < end; ++i) {
        const RayPiece& p = pieces_[entries_[i]];
        const double u = UAcross(p, v);
        const bool counted = low < u && u <= high;
        q.count += counted ? 1 : 0;
        if (std::abs(u - low) <= window || std::abs(u - high) <= window || (everyCountedCircle && counted && p.circle))
          near.push_back(entries_[i]);
      }
      continue;
    }
    const auto firstAbove = [&](double x) {
      return static_cast<std::int32_t>(
          std::partition_point(entries_.begin() + begin, entries_.begin() + end,
                               [&](std::int32_t i) { return UAcross(pieces_[i], v) <= x; }) -
          entries_.begin());
    };
    const std::int32_t first = firstAbove(low), last = firstAbove(high);
    q.first[depth] = first - begin;
    q.last[depth] = last - begin;
    q.count += last - first;
    ListNear(begin, end, first, v, low, window, near);
    ListNear(begin, end, last, v, high, window, near);
    if (everyCountedCircle)
      for (std::int32_t i = first; i < last; ++i)
        if (pieces_[entries_[i]].circle) near.push_back(entries_[i]);
  }
  return q;
}

void CrossingCountTree::EndsNear(double v, std::vector<std::int32_t>& pieces) const {
  auto e = std::lower_bound(sortedEnds_.begin(), sortedEnds_.end(),
                            std::pair{v - farthestReach_, std::numeric_limits<std::int32_t>::min()});
  for (; e != sortedEnds_.end() && e->first <= v + farthestReach_; ++e) {
    const RayPiece& p = pieces_[static_cast<std::size_t>(e->second / 2)];
    if (std::abs(e->first - v) <= reaches_.Of(e->second % 2 == 0 ? p.far0 : p.far1)) pieces.push_back(e->second / 2);
  }
}

bool CrossingCountTree::Counted(const Query& q, std::int32_t piece) const {
  if (q.leaf < 0) return false;
  // At most one of a piece's nodes lies on the path from the root to the query's slab.
  for (std::int32_t k = placementStart_[piece]; k < placementStart_[piece + 1]; ++k) {
    const Placement& at = placements_[static_cast<std::size_t>(k)];
    const int depth = std::bit_width(static_cast<std::uint32_t>(at.node)) - 1;
    if (NodeOnPath(q.leaf, depth) != at.node) continue;
    if (ordered_[at.node]) return q.first[depth] <= at.position && at.position < q.last[depth];
    const double u = UAcross(pieces_[piece], q.v);
    return q.low < u && u <= q.high;
  }
  return false;
}

}  // namespace zelm
