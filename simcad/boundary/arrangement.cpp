#include "simcad/boundary/arrangement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "simcad/boundary/box_tree.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad::boundary {

using namespace shape_math;

namespace {

// The least doubt of a direction: the tangent of an arc and of a line that touch it, computed
// along different roads, differ by more than the rounding of either alone.
constexpr double kAngleTie = 1e-9;

constexpr std::uint32_t kNone = ~0U;

class UnionFind {
 public:
  explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0U); }
  std::uint32_t Find(std::uint32_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }
  // The smaller index stays the root, so a cluster keeps its first point.
  void Join(std::uint32_t a, std::uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a < b) parent_[b] = a;
    if (b < a) parent_[a] = b;
  }

 private:
  std::vector<std::uint32_t> parent_;
};

double Distance2(Vec2 a, Vec2 b) { return Dot(a - b, a - b); }

// Points within eps of each other, also through chains, become one. A grid of cells 16·eps wide
// in an open-addressing table: a point is compared with the points of the cells that its eps
// neighbourhood reaches, mostly its own cell alone.
std::vector<std::uint32_t> Cluster(const std::vector<Vec2>& points, double eps, std::uint32_t& count) {
  UnionFind sets(points.size());
  const double eps2 = eps * eps;
  const double cell = 16.0 * eps;
  std::size_t capacity = 16;
  while (capacity < 2 * points.size()) capacity *= 2;
  const std::size_t mask = capacity - 1;
  struct Cell {
    std::uint64_t key = 0;
    std::uint32_t head = kNone;  // the last point put in the cell
  };
  std::vector<Cell> cells(capacity);
  std::vector<std::uint32_t> chain(points.size(), kNone);
  auto cell_at = [&](std::int64_t x, std::int64_t y) -> Cell& {
    const std::uint64_t k = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(y);
    std::size_t slot = ((k ^ (k >> 31)) * 0xBF58476D1CE4E5B9ULL >> 20) & mask;
    while (cells[slot].head != kNone && cells[slot].key != k) slot = (slot + 1) & mask;
    cells[slot].key = k;
    return cells[slot];
  };
  const double per_cell = 1.0 / cell;
  auto cell_of = [&](double v) { return static_cast<std::int64_t>(std::floor(v * per_cell)); };
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const Vec2 p = points[i];
    for (std::int64_t x = cell_of(p.x - eps); x <= cell_of(p.x + eps); ++x) {
      for (std::int64_t y = cell_of(p.y - eps); y <= cell_of(p.y + eps); ++y) {
        for (std::uint32_t j = cell_at(x, y).head; j != kNone; j = chain[j]) {
          if (Distance2(p, points[j]) <= eps2) sets.Join(i, j);
        }
      }
    }
    Cell& own = cell_at(cell_of(p.x), cell_of(p.y));
    chain[i] = own.head;
    own.head = i;
  }
  std::vector<std::uint32_t> vertex(points.size(), kNone);
  count = 0;
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const std::uint32_t root = sets.Find(i);
    if (vertex[root] == kNone) vertex[root] = count++;
    vertex[i] = vertex[root];
  }
  return vertex;
}

}  // namespace

Noded Node(const std::vector<Edge>& edges, double eps) {
  std::vector<Box2> boxes;
  boxes.reserve(edges.size());
  for (const Edge& edge : edges) {
    Box2 box = BoxOf(edge);
    boxes.push_back({{box.min.x - eps, box.min.y - eps}, {box.max.x + eps, box.max.y + eps}});
  }
  const BoxTree tree(boxes);

  struct Split {
    std::uint32_t edge;
    double param;
    std::uint32_t point;
  };
  std::vector<Vec2> points;
  std::vector<Split> splits;
  // Points 2i and 2i + 1 are the ends of edge i; splits are the points met inside edges.
  points.reserve(edges.size() * 2);
  for (const Edge& edge : edges) {
    points.push_back(edge.start);
    points.push_back(edge.end);
  }
  // A point near one of the edge's own ends merges with that end anyway: no split needed.
  const double eps2 = eps * eps;
  auto split_at = [&](std::uint32_t e, Vec2 p) {
    const Edge& edge = edges[e];
    const Box2& box = boxes[e];
    if (p.x < box.min.x || p.x > box.max.x || p.y < box.min.y || p.y > box.max.y) return;
    if (Distance2(p, edge.start) <= eps2 || Distance2(p, edge.end) <= eps2) return;
    if (DistanceTo(edge, p) > eps) return;
    splits.push_back({e, NearestOn(edge, p).param, static_cast<std::uint32_t>(points.size())});
    points.push_back(p);
  };
  std::vector<Vec2> crossings;
  tree.ForEachPair([&](std::int64_t first, std::int64_t second) {
    const auto i = static_cast<std::uint32_t>(first);
    const auto j = static_cast<std::uint32_t>(second);
    split_at(i, edges[j].start);
    split_at(i, edges[j].end);
    split_at(j, edges[i].start);
    split_at(j, edges[i].end);
    crossings.clear();
    Crossings(edges[i], edges[j], eps, crossings);
    for (const Vec2 p : crossings) {
      split_at(i, p);
      split_at(j, p);
    }
  });

  Noded noded;
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> vertex = Cluster(points, eps, count);
  noded.vertices.resize(count);
  for (auto i = static_cast<std::uint32_t>(points.size()); i-- > 0;) noded.vertices[vertex[i]] = points[i];

  std::sort(splits.begin(), splits.end(),
            [](const Split& a, const Split& b) { return a.edge != b.edge ? a.edge < b.edge : a.param < b.param; });
  std::vector<Link> links;
  links.reserve(edges.size() + splits.size());
  auto next_split = splits.begin();
  for (std::uint32_t e = 0; e < edges.size(); ++e) {
    const Edge& edge = edges[e];
    const double turn = edge.sweep < 0.0 ? -1.0 : 1.0;
    Split last{e, 0.0, 2 * e};
    auto link_to = [&](const Split& split) {
      const std::uint32_t a = vertex[last.point];
      const std::uint32_t b = vertex[split.point];
      if (a == b) return;
      Link link{a, b, 0.0, {}};
      link.curve.start = noded.vertices[a];
      link.curve.end = noded.vertices[b];
      if (edge.arc) {
        link.bulge = std::tan(turn * (split.param - last.param) / 4.0);
        link.curve = {noded.vertices[a],
                      noded.vertices[b],
                      true,
                      edge.center,
                      edge.radius,
                      edge.start_angle + turn * last.param,
                      turn * (split.param - last.param)};
      }
      links.push_back(link);
      last = split;
    };
    for (; next_split != splits.end() && next_split->edge == e; ++next_split) link_to(*next_split);
    link_to({e, ParamRange(edge), 2 * e + 1});
  }

  // One direction per pair of vertices, then duplicates next to each other.
  for (Link& link : links) {
    if (link.from > link.to) {
      std::swap(link.from, link.to);
      link.bulge = -link.bulge;
      link.curve = Reversed(link.curve);
    }
  }
  std::vector<std::uint32_t> order(links.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
    const Link& a = links[i];
    const Link& b = links[j];
    if (a.from != b.from) return a.from < b.from;
    if (a.to != b.to) return a.to < b.to;
    return a.bulge < b.bulge;
  });
  noded.links.reserve(links.size());
  for (const std::uint32_t i : order) {
    const Link& link = links[i];
    if (!noded.links.empty() && noded.links.back().from == link.from && noded.links.back().to == link.to) {
      // Bulges this close put the arcs' middles within eps of each other.
      const double half_chord = Length(noded.vertices[link.to] - noded.vertices[link.from]) / 2.0;
      if (std::abs(noded.links.back().bulge - link.bulge) * half_chord <= eps) continue;
    }
    noded.links.push_back(link);
  }
  return noded;
}

Faces::Faces(Noded noded, double eps) : vertices_(std::move(noded.vertices)), links_(std::move(noded.links)) {
  Build(eps);
  // A bridge has one face on both sides and bounds nothing: drop them all at once (none of
  // the remaining edges becomes a bridge by that) and trace again.
  std::vector<Link> kept;
  for (std::uint32_t i = 0; i < links_.size(); ++i) {
    if (cycle_of_[2 * i] != cycle_of_[2 * i + 1]) kept.push_back(links_[i]);
  }
  if (kept.size() != links_.size()) {
    links_ = std::move(kept);
    Build(eps);
  }

  UnionFind parts(vertices_.size());
  for (const Link& link : links_) parts.Join(link.from, link.to);
  std::vector<std::uint32_t> component(vertices_.size(), kNone);
  for (Cycle& cycle : cycles_) {
    const std::uint32_t root = parts.Find(Origin(cycle.first));
    if (component[root] == kNone) {
      component[root] = static_cast<std::uint32_t>(outline_of_.size());
      outline_of_.push_back(kNone);
    }
    cycle.component = component[root];
  }
  for (std::uint32_t c = 0; c < cycles_.size(); ++c) {
    std::uint32_t& outline = outline_of_[cycles_[c].component];
    if (outline == kNone || cycles_[c].area < cycles_[outline].area) outline = c;
  }
}

void Faces::Build(double eps) {
  // Crossings and touches closer than this to a vertex are part of it.
  const double merge_reach = 16.0 * eps;
  const auto halves = static_cast<std::uint32_t>(2 * links_.size());
  std::vector<double> angle(halves);
  std::vector<double> curvature(halves);
  std::vector<double> length(halves);
  std::vector<double> doubt(halves);  // how far the direction may be from the true one
  std::vector<std::uint32_t> degree(vertices_.size() + 1, 0);
  for (std::uint32_t h = 0; h < halves; ++h) {
    // An arc leaves a vertex square to the radius that ends there: tangents of short arcs stay
    // accurate, where a chord's direction would not.
    const Edge curve = Geometry(h);
    Vec2 dir = curve.end - curve.start;
    length[h] = std::sqrt(Dot(dir, dir));
    double span = length[h];
    if (curve.arc) {
      const Vec2 radius = curve.start - curve.center;
      dir = curve.sweep > 0.0 ? Vec2{-radius.y, radius.x} : Vec2{radius.y, -radius.x};
      curvature[h] = (curve.sweep > 0.0 ? 1.0 : -1.0) / curve.radius;
      length[h] = std::abs(curve.sweep) * curve.radius;
      span = curve.radius;
    }
    // Directions closer than this may be one: rounding (ulp/length for a segment), and a crossing
    // within merge_reach of the vertex, which a curve reaches by turning κ·reach/2.
    const double reach = std::max(std::abs(curve.start.x), std::abs(curve.start.y));
    doubt[h] = kAngleTie + 4.0 * std::numeric_limits<double>::epsilon() * reach / span +
               std::abs(curvature[h]) * merge_reach / 2.0;
    angle[h] = std::atan2(dir.y, dir.x);
    ++degree[Origin(h) + 1];
  }
  out_start_.assign(vertices_.size() + 1, 0);
  std::partial_sum(degree.begin(), degree.end(), out_start_.begin());
  out_.assign(halves, 0);
  std::vector<std::uint32_t> fill(out_start_.begin(), out_start_.end() - 1);
  for (std::uint32_t h = 0; h < halves; ++h) out_[fill[Origin(h)]++] = h;

  out_angle_.assign(halves, 0.0);
  wrap_from_.assign(vertices_.size(), kPi);
  slot_.assign(halves, 0);
  std::vector<double> key(halves);
  for (std::uint32_t v = 0; v < vertices_.size(); ++v) {
    const auto first = out_.begin() + out_start_[v];
    const auto last = out_.begin() + out_start_[v + 1];
    // Directions just below π and just above -π are neighbours: keep them on one side.
    double most_doubt = 0.0;
    for (auto it = first; it != last; ++it) most_doubt = std::max(most_doubt, doubt[*it]);
    wrap_from_[v] = kPi - 2.0 * most_doubt;
    for (auto it = first; it != last; ++it) {
      if (angle[*it] > wrap_from_[v]) angle[*it] -= kTwoPi;
    }
    std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) { return angle[a] < angle[b]; });
    // Runs of one direction (within their doubts): ordered by where they are at the length of
    // the shortest of them, θ + κ·s/2 (exact for lines and circles), so that the edge that turns
    // more to the left lies further counter-clockwise. Beyond the vertex they meet nowhere
    // before that length.
    auto same_direction = [&](std::uint32_t a, std::uint32_t b) { return angle[b] - angle[a] <= doubt[a] + doubt[b]; };
    for (auto run = first; run != last;) {
      auto end = run + 1;
      double shortest = length[*run];
      while (end != last && same_direction(*(end - 1), *end)) {
        shortest = std::min(shortest, length[*end]);
        ++end;
      }
      if (end - run > 1) {
        for (auto it = run; it != end; ++it) key[*it] = angle[*it] + curvature[*it] * shortest / 2.0;
        std::sort(run, end,
                  [&](std::uint32_t a, std::uint32_t b) { return key[a] != key[b] ? key[a] < key[b] : a < b; });
      }
      // A run counts as one direction when a probe is placed among the edges.
      const double direction = angle[*run];
      for (auto it = run; it != end; ++it) out_angle_[static_cast<std::size_t>(it - out_.begin())] = direction;
      run = end;
    }
    for (std::uint32_t s = out_start_[v]; s < out_start_[v + 1]; ++s) slot_[out_[s]] = s;
  }

  cycle_of_.assign(halves, kNone);
  cycles_.clear();
  for (std::uint32_t h = 0; h < halves; ++h) {
    if (cycle_of_[h] != kNone) continue;
    Cycle cycle;
    cycle.first = h;
    double twice_area = 0.0;
    double bulges = 0.0;
    // About the cycle's first vertex: a small cycle far from the origin keeps its sign.
    const Vec2 origin = vertices_[Origin(h)];
    std::uint32_t g = h;
    do {
      cycle_of_[g] = static_cast<std::uint32_t>(cycles_.size());
      const Vec2 a = vertices_[Origin(g)] - origin;
      const Vec2 b = vertices_[Origin(g ^ 1U)] - origin;
      twice_area += Cross(a, b);
      bulges += BulgeSegmentArea(a, b, Bulge(g));
      g = Next(g);
    } while (g != h);
    cycle.area = twice_area / 2.0 + bulges;
    cycles_.push_back(cycle);
  }
}

std::uint32_t Faces::Next(std::uint32_t half_edge) const {
  const std::uint32_t twin = half_edge ^ 1U;
  const std::uint32_t v = Origin(twin);
  const std::uint32_t slot = slot_[twin];
  return out_[slot == out_start_[v] ? out_start_[v + 1] - 1 : slot - 1];
}

std::uint32_t Faces::Origin(std::uint32_t half_edge) const {
  const Link& link = links_[half_edge / 2];
  return (half_edge & 1U) ? link.to : link.from;
}

double Faces::Bulge(std::uint32_t half_edge) const {
  const double bulge = links_[half_edge / 2].bulge;
  return (half_edge & 1U) ? -bulge : bulge;
}

Edge Faces::Geometry(std::uint32_t half_edge) const {
  const Edge& curve = links_[half_edge / 2].curve;
  return (half_edge & 1U) ? Reversed(curve) : curve;
}

Box2 Faces::BoxOfCycle(std::uint32_t cycle) const {
  const std::uint32_t first = cycles_[cycle].first;
  Box2 box = BoxOf(Geometry(first));
  for (std::uint32_t h = Next(first); h != first; h = Next(h)) {
    const Box2 more = BoxOf(Geometry(h));
    box = {{std::min(box.min.x, more.min.x), std::min(box.min.y, more.min.y)},
           {std::max(box.max.x, more.max.x), std::max(box.max.y, more.max.y)}};
  }
  return box;
}

std::vector<std::uint32_t> Faces::Outgoing(std::uint32_t v) const {
  return {out_.begin() + out_start_[v], out_.begin() + out_start_[v + 1]};
}

std::uint32_t Faces::WedgeAt(std::uint32_t v, double angle) const {
  if (angle > wrap_from_[v]) angle -= kTwoPi;
  // The last edge at or below the probe; below them all, the wedge wraps round from the last.
  std::uint32_t found = out_start_[v + 1] - 1;
  for (std::uint32_t s = out_start_[v]; s < out_start_[v + 1] && out_angle_[s] <= angle; ++s) found = s;
  return out_[found];
}

}  // namespace zelm::simcad::boundary
