#include "simcad/boundary/arrangement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "simcad/boundary/box_tree.h"
#include "simcad/boundary/point_clusters.h"
#include "simcad/boundary/tolerances.h"
#include "simcad/boundary/union_find.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad::boundary {

using namespace shape_math;

namespace {

constexpr std::uint32_t kNone = ~0U;

double Distance2(Vec2 a, Vec2 b) { return Dot(a - b, a - b); }

double Turn(const Edge& edge) { return edge.sweep < 0.0 ? -1.0 : 1.0; }

// The signed turn of a link from `from` to `to`; 0 for a straight one.
double SweepOf(const Link& link, const std::vector<Edge>& edges) {
  const Edge& edge = edges[link.edge];
  return edge.arc ? Turn(edge) * (link.t1 - link.t0) : 0.0;
}

}  // namespace

SplitPoints FindSplits(const std::vector<Edge>& edges, double eps) {
  std::vector<Box2> boxes;
  boxes.reserve(edges.size());
  for (const Edge& edge : edges) {
    Box2 box = BoxOf(edge);
    boxes.push_back({{box.min.x - eps, box.min.y - eps}, {box.max.x + eps, box.max.y + eps}});
  }
  const BoxTree tree(boxes);

  SplitPoints found;
  found.points.reserve(edges.size() * 2);
  for (const Edge& edge : edges) {
    found.points.push_back(edge.start);
    found.points.push_back(edge.end);
  }
  // A point near one of the edge's own ends merges with that end anyway: no split needed.
  const double eps2 = eps * eps;
  auto splits = [&](std::uint32_t e, Vec2 p) {
    const Edge& edge = edges[e];
    const Box2& box = boxes[e];
    if (p.x < box.min.x || p.x > box.max.x || p.y < box.min.y || p.y > box.max.y) return false;
    if (Distance2(p, edge.start) <= eps2 || Distance2(p, edge.end) <= eps2) return false;
    return DistanceTo(edge, p) <= eps;
  };
  auto split_at = [&](std::uint32_t e, std::uint32_t point) {
    found.splits.push_back({e, point, NearestOn(edges[e], found.points[point]).param});
  };
  // Another edge's end splits an edge at that end's own point.
  auto split_at_end = [&](std::uint32_t e, std::uint32_t end_point) {
    if (splits(e, found.points[end_point])) split_at(e, end_point);
  };
  std::vector<Vec2> crossings;
  tree.ForEachPair([&](std::int64_t first, std::int64_t second) {
    const auto i = static_cast<std::uint32_t>(first);
    const auto j = static_cast<std::uint32_t>(second);
    split_at_end(i, 2 * j);
    split_at_end(i, 2 * j + 1);
    split_at_end(j, 2 * i);
    split_at_end(j, 2 * i + 1);
    crossings.clear();
    Crossings(edges[i], edges[j], eps, crossings);
    // One point for both edges that it splits.
    for (const Vec2 p : crossings) {
      const bool on_i = splits(i, p);
      const bool on_j = splits(j, p);
      if (!on_i && !on_j) continue;
      const auto point = static_cast<std::uint32_t>(found.points.size());
      found.points.push_back(p);
      if (on_i) split_at(i, point);
      if (on_j) split_at(j, point);
    }
  });
  return found;
}

std::vector<Link> CutIntoLinks(const std::vector<Edge>& edges, std::vector<Split>& splits,
                               const std::vector<std::uint32_t>& vertex_of) {
  std::sort(splits.begin(), splits.end(),
            [](const Split& a, const Split& b) { return a.edge != b.edge ? a.edge < b.edge : a.param < b.param; });
  std::vector<Link> links;
  links.reserve(edges.size() + splits.size());
  auto next_split = splits.begin();
  for (std::uint32_t e = 0; e < edges.size(); ++e) {
    Split last{e, 2 * e, 0.0};
    auto link_to = [&](const Split& split) {
      const std::uint32_t a = vertex_of[last.point];
      const std::uint32_t b = vertex_of[split.point];
      if (a == b) return;
      // One direction per pair of vertices, so that duplicates sort next to each other.
      links.push_back(a < b ? Link{a, b, e, last.param, split.param} : Link{b, a, e, split.param, last.param});
      last = split;
    };
    for (; next_split != splits.end() && next_split->edge == e; ++next_split) link_to(*next_split);
    link_to({e, 2 * e + 1, ParamRange(edges[e])});
  }
  return links;
}

Edge CurveOf(const Link& link, const std::vector<Edge>& edges, const std::vector<Vec2>& vertices) {
  const Edge& edge = edges[link.edge];
  Edge curve;
  curve.start = vertices[link.from];
  curve.end = vertices[link.to];
  if (edge.arc) {
    curve.arc = true;
    curve.center = edge.center;
    curve.radius = edge.radius;
    curve.start_angle = edge.start_angle + Turn(edge) * link.t0;
    curve.sweep = Turn(edge) * (link.t1 - link.t0);
  }
  return curve;
}

void MergeDuplicateLinks(std::vector<Link>& links, const std::vector<Edge>& edges, const std::vector<Vec2>& vertices,
                         double eps) {
  // The bulge grows with the sweep, so sorting by sweep puts close bulges next to each other.
  std::sort(links.begin(), links.end(), [&](const Link& a, const Link& b) {
    if (a.from != b.from) return a.from < b.from;
    if (a.to != b.to) return a.to < b.to;
    return SweepOf(a, edges) < SweepOf(b, edges);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Link& link = links[i];
    if (kept > 0 && links[kept - 1].from == link.from && links[kept - 1].to == link.to) {
      // Bulges this close put the arcs' middles within eps of each other.
      const double half_chord = Length(vertices[link.to] - vertices[link.from]) / 2.0;
      const double bulge = std::tan(SweepOf(link, edges) / 4.0);
      const double kept_bulge = std::tan(SweepOf(links[kept - 1], edges) / 4.0);
      if (std::abs(kept_bulge - bulge) * half_chord <= eps) continue;
    }
    links[kept++] = link;
  }
  links.resize(kept);
  links.shrink_to_fit();
}

Noded Node(std::vector<Edge> edges, double eps) {
  SplitPoints found = FindSplits(edges, eps);
  const Clusters clusters = ClusterPoints(found.points, eps);
  Noded noded;
  noded.vertices.resize(clusters.count);
  for (auto i = static_cast<std::uint32_t>(found.points.size()); i-- > 0;) {
    noded.vertices[clusters.vertex_of[i]] = found.points[i];
  }
  std::vector<Vec2>().swap(found.points);
  noded.links = CutIntoLinks(edges, found.splits, clusters.vertex_of);
  std::vector<Split>().swap(found.splits);
  MergeDuplicateLinks(noded.links, edges, noded.vertices, eps);
  noded.edges = std::move(edges);
  return noded;
}

Faces::Faces(Noded noded, double eps)
    : eps_(eps), edges_(std::move(noded.edges)), vertices_(std::move(noded.vertices)), links_(std::move(noded.links)) {
  Build(eps);
  // A bridge has one face on both sides and bounds nothing: drop them all at once (none of
  // the remaining edges becomes a bridge by that) and trace again.
  std::size_t kept = 0;
  for (std::uint32_t i = 0; i < links_.size(); ++i) {
    if (cycle_of_[2 * i] != cycle_of_[2 * i + 1]) links_[kept++] = links_[i];
  }
  if (kept != links_.size()) {
    links_.resize(kept);
    Build(eps);
  }
  for (std::uint32_t c = 0; c < cycles_.size(); ++c) {
    std::uint32_t& outline = outline_of_[cycles_[c].component];
    if (outline == kNone || cycles_[c].area < cycles_[outline].area) outline = c;
  }
}

Faces::Leaving Faces::LeavingOf(std::uint32_t half_edge, double merge_reach) const {
  // An arc leaves a vertex square to the radius that ends there: tangents of short arcs stay
  // accurate, where a chord's direction would not.
  const Edge curve = Geometry(half_edge);
  Leaving leaving;
  leaving.half_edge = half_edge;
  Vec2 dir = curve.end - curve.start;
  leaving.length = std::sqrt(Dot(dir, dir));
  double span = leaving.length;
  if (curve.arc) {
    const Vec2 radius = curve.start - curve.center;
    dir = curve.sweep > 0.0 ? Vec2{-radius.y, radius.x} : Vec2{radius.y, -radius.x};
    leaving.curvature = (curve.sweep > 0.0 ? 1.0 : -1.0) / curve.radius;
    leaving.length = std::abs(curve.sweep) * curve.radius;
    span = curve.radius;
  }
  // Directions closer than this may be one: rounding (ulp/length for a segment), and a crossing
  // within merge_reach of the vertex, which a curve reaches by turning κ·reach/2.
  const double reach = std::max(std::abs(curve.start.x), std::abs(curve.start.y));
  leaving.doubt = tolerance::kAngleTie + 4.0 * tolerance::kEpsilon * reach / span +
                  std::abs(leaving.curvature) * merge_reach / 2.0;
  leaving.angle = std::atan2(dir.y, dir.x);
  return leaving;
}

void Faces::SortAround(std::uint32_t* first, std::uint32_t* last, std::vector<Leaving>& around, double merge_reach) {
  around.clear();
  for (const std::uint32_t* h = first; h != last; ++h) around.push_back(LeavingOf(*h, merge_reach));
  double most_doubt = 0.0;
  for (const Leaving& l : around) most_doubt = std::max(most_doubt, l.doubt);
  const double wrap = kPi - 2.0 * most_doubt;
  for (Leaving& l : around) {
    if (l.angle > wrap) l.angle -= kTwoPi;
  }
  std::sort(around.begin(), around.end(), [](const Leaving& a, const Leaving& b) { return a.angle < b.angle; });
  // Runs of one direction (within their doubts): ordered by where they are at the length of
  // the shortest of them, θ + κ·s/2 (exact for lines and circles), so that the edge that turns
  // more to the left lies further counter-clockwise. Beyond the vertex they meet nowhere
  // before that length.
  auto same_direction = [](const Leaving& a, const Leaving& b) { return b.angle - a.angle <= a.doubt + b.doubt; };
  for (auto run = around.begin(); run != around.end();) {
    auto end = run + 1;
    double shortest = run->length;
    while (end != around.end() && same_direction(*(end - 1), *end)) {
      shortest = std::min(shortest, end->length);
      ++end;
    }
    if (end - run > 1) {
      auto key = [&](const Leaving& l) { return l.angle + l.curvature * shortest / 2.0; };
      std::sort(run, end, [&](const Leaving& a, const Leaving& b) {
        const double ka = key(a);
        const double kb = key(b);
        return ka != kb ? ka < kb : a.half_edge < b.half_edge;
      });
    }
    // A run counts as one direction, its first edge's, when a probe is placed among the edges.
    for (auto it = run; it != end; ++it) {
      first[it - around.begin()] = it->half_edge;
      run_start_[it->half_edge] = it == run;
    }
    run = end;
  }
}

void Faces::Build(double eps) {
  // Crossings and touches closer than this to a vertex are part of it.
  const double merge_reach = tolerance::kMergeReach * eps;
  const auto halves = static_cast<std::uint32_t>(2 * links_.size());
  run_start_.assign(halves, false);
  next_.assign(halves, kNone);
  first_out_.assign(vertices_.size(), kNone);
  {
    // The half-edges leaving each vertex, sorted round it. Round vertex v, the half-edge that
    // arrives just before the one leaving in slot s (its twin's successor) leaves in slot s - 1.
    std::vector<std::uint32_t> out_start(vertices_.size() + 1, 0);
    for (std::uint32_t h = 0; h < halves; ++h) ++out_start[Origin(h) + 1];
    std::partial_sum(out_start.begin(), out_start.end(), out_start.begin());
    std::vector<std::uint32_t> out(halves);
    std::vector<std::uint32_t> fill(out_start.begin(), out_start.end() - 1);
    for (std::uint32_t h = 0; h < halves; ++h) out[fill[Origin(h)]++] = h;
    std::vector<std::uint32_t>().swap(fill);
    std::vector<Leaving> around;
    for (std::uint32_t v = 0; v < vertices_.size(); ++v) {
      std::uint32_t* first = out.data() + out_start[v];
      std::uint32_t* last = out.data() + out_start[v + 1];
      if (first == last) continue;
      SortAround(first, last, around, merge_reach);
      first_out_[v] = *first;
      for (std::uint32_t* it = first; it != last; ++it) next_[*it ^ 1U] = it == first ? *(last - 1) : *(it - 1);
    }
  }
  // Components, numbered in the order of their first vertex.
  std::vector<std::uint32_t> component_of(vertices_.size(), kNone);
  std::uint32_t components = 0;
  {
    UnionFind parts(vertices_.size());
    for (const Link& link : links_) parts.Join(link.from, link.to);
    for (std::uint32_t v = 0; v < vertices_.size(); ++v) {
      if (first_out_[v] == kNone) continue;
      const std::uint32_t root = parts.Find(v);
      if (component_of[root] == kNone) component_of[root] = components++;
      component_of[v] = component_of[root];
    }
  }
  TraceCycles(components, component_of);
}

void Faces::TraceCycles(std::uint32_t components, const std::vector<std::uint32_t>& component_of) {
  const auto halves = static_cast<std::uint32_t>(2 * links_.size());
  cycle_of_.assign(halves, kNone);
  cycles_.clear();
  // Euler's formula, component by component: E - V + 2 cycles each.
  std::size_t used_vertices = 0;
  for (const std::uint32_t first : first_out_) used_vertices += first != kNone;
  cycles_.reserve(links_.size() + 2 * components - std::min<std::size_t>(used_vertices, links_.size()));
  outline_of_.assign(components, kNone);
  for (std::uint32_t h = 0; h < halves; ++h) {
    if (cycle_of_[h] != kNone) continue;
    Cycle cycle;
    cycle.first = h;
    cycle.component = component_of[Origin(h)];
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

std::uint32_t Faces::Origin(std::uint32_t half_edge) const {
  const Link& link = links_[half_edge / 2];
  return (half_edge & 1U) ? link.to : link.from;
}

double Faces::Bulge(std::uint32_t half_edge) const {
  const double bulge = std::tan(SweepOf(links_[half_edge / 2], edges_) / 4.0);
  return (half_edge & 1U) ? -bulge : bulge;
}

Edge Faces::Geometry(std::uint32_t half_edge) const {
  const Edge curve = Curve(half_edge / 2);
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
  // Clockwise from the first by each one's predecessor round the vertex, then turned round.
  const std::uint32_t first = first_out_[v];
  if (first == kNone) return {};
  std::vector<std::uint32_t> out{first};
  for (std::uint32_t h = Next(first ^ 1U); h != first; h = Next(h ^ 1U)) out.push_back(h);
  std::reverse(out.begin() + 1, out.end());
  return out;
}

double Faces::WrapFrom(std::uint32_t v) const {
  double most_doubt = 0.0;
  for (const std::uint32_t h : Outgoing(v)) {
    most_doubt = std::max(most_doubt, LeavingOf(h, tolerance::kMergeReach * eps_).doubt);
  }
  return kPi - 2.0 * most_doubt;
}

std::uint32_t Faces::WedgeAt(std::uint32_t v, double angle) const {
  const double wrap = WrapFrom(v);
  if (angle > wrap) angle -= kTwoPi;
  // The last edge at or below the probe; below them all, the wedge wraps round from the last.
  const std::vector<std::uint32_t> out = Outgoing(v);
  std::uint32_t found = out.back();
  for (const std::uint32_t h : out) {
    if (run_start_[h]) {
      double direction = LeavingOf(h, tolerance::kMergeReach * eps_).angle;
      if (direction > wrap) direction -= kTwoPi;
      if (direction > angle) break;
    }
    found = h;
  }
  return found;
}

}  // namespace zelm::simcad::boundary
