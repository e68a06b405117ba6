#include "simcad/boundary/arrangement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "simcad/boundary/box_tree.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad::boundary {

using namespace shape_math;

namespace {

// Directions closer than this are one direction: the tangent of an arc and of a line that touch
// it, computed along different roads, differ by rounding only. Curvature then orders them.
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

// Points within eps of each other, also through chains, become one: a grid of eps-sized cells,
// each point compared with the points of its own and the eight neighbouring cells.
std::vector<std::uint32_t> Cluster(const std::vector<Vec2>& points, double eps, std::uint32_t& count) {
  UnionFind sets(points.size());
  auto cell = [&](double v) { return static_cast<std::int64_t>(std::floor(v / eps)); };
  auto key = [](std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(y);
  };
  std::unordered_map<std::uint64_t, std::uint32_t> head;  // cell -> last point put there
  head.reserve(points.size());
  std::vector<std::uint32_t> chain(points.size(), kNone);
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const std::int64_t cx = cell(points[i].x);
    const std::int64_t cy = cell(points[i].y);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = head.find(key(cx + dx, cy + dy));
        if (found == head.end()) continue;
        for (std::uint32_t j = found->second; j != kNone; j = chain[j]) {
          if (Length(points[i] - points[j]) <= eps) sets.Join(i, j);
        }
      }
    }
    auto [slot, inserted] = head.try_emplace(key(cx, cy), i);
    if (!inserted) {
      chain[i] = slot->second;
      slot->second = i;
    }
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

Vec2 Rotated(Vec2 v, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

double NormalAngle(double angle) {
  // Directions just below π and just above -π are neighbours: keep them on one side.
  return angle > kPi - kAngleTie ? angle - kTwoPi : angle;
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
  points.reserve(edges.size() * 2);
  splits.reserve(edges.size() * 2);
  auto add = [&](std::uint32_t e, double param, Vec2 p) {
    splits.push_back({e, param, static_cast<std::uint32_t>(points.size())});
    points.push_back(p);
  };
  for (std::uint32_t i = 0; i < edges.size(); ++i) {
    add(i, 0.0, edges[i].start);
    add(i, ParamRange(edges[i]), edges[i].end);
  }
  // A point near one of the edge's own ends merges with that end anyway: no split needed.
  auto split_at = [&](std::uint32_t e, Vec2 p) {
    const Edge& edge = edges[e];
    if (Length(p - edge.start) <= eps || Length(p - edge.end) <= eps) return;
    const Foot foot = NearestOn(edge, p);
    if (foot.distance <= eps) add(e, foot.param, p);
  };
  std::vector<Vec2> crossings;
  for (std::uint32_t i = 0; i < edges.size(); ++i) {
    tree.Query(boxes[i], [&](std::int64_t found) {
      const auto j = static_cast<std::uint32_t>(found);
      if (j <= i) return;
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
  }

  Noded noded;
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> vertex = Cluster(points, eps, count);
  noded.vertices.resize(count);
  for (std::uint32_t i = points.size(); i-- > 0;) noded.vertices[vertex[i]] = points[i];

  std::sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) {
    return a.edge != b.edge ? a.edge < b.edge : a.param < b.param;
  });
  std::vector<Link> links;
  for (std::size_t from = 0; from < splits.size();) {
    std::size_t to = from;
    while (to < splits.size() && splits[to].edge == splits[from].edge) ++to;
    const Edge& edge = edges[splits[from].edge];
    std::size_t last = from;
    for (std::size_t k = from + 1; k < to; ++k) {
      const std::uint32_t a = vertex[splits[last].point];
      const std::uint32_t b = vertex[splits[k].point];
      if (a == b) continue;
      const double turn = (splits[k].param - splits[last].param) * (edge.sweep < 0.0 ? -1.0 : 1.0);
      links.push_back({a, b, edge.arc ? std::tan(turn / 4.0) : 0.0});
      last = k;
    }
    from = to;
  }

  // One direction per pair of vertices, then duplicates next to each other.
  for (Link& link : links) {
    if (link.from > link.to) {
      std::swap(link.from, link.to);
      link.bulge = -link.bulge;
    }
  }
  std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
    if (a.from != b.from) return a.from < b.from;
    if (a.to != b.to) return a.to < b.to;
    return a.bulge < b.bulge;
  });
  for (const Link& link : links) {
    if (!noded.links.empty()) {
      const Link& kept = noded.links.back();
      const double half_chord = Length(noded.vertices[link.to] - noded.vertices[link.from]) / 2.0;
      // Bulges this close put the arcs' middles within eps of each other.
      if (kept.from == link.from && kept.to == link.to &&
          std::abs(kept.bulge - link.bulge) * half_chord <= eps) {
        continue;
      }
    }
    noded.links.push_back(link);
  }
  return noded;
}

Faces::Faces(Noded noded) : vertices_(std::move(noded.vertices)), links_(std::move(noded.links)) {
  Build();
  // A bridge has one face on both sides and bounds nothing: drop them all at once (none of
  // the remaining edges becomes a bridge by that) and trace again.
  std::vector<Link> kept;
  for (std::uint32_t i = 0; i < links_.size(); ++i) {
    if (cycle_of_[2 * i] != cycle_of_[2 * i + 1]) kept.push_back(links_[i]);
  }
  if (kept.size() != links_.size()) {
    links_ = std::move(kept);
    Build();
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

void Faces::Build() {
  const auto halves = static_cast<std::uint32_t>(2 * links_.size());
  std::vector<double> angle(halves);
  std::vector<double> curvature(halves);
  std::vector<std::uint32_t> degree(vertices_.size() + 1, 0);
  for (std::uint32_t h = 0; h < halves; ++h) {
    const Vec2 chord = vertices_[Origin(h ^ 1U)] - vertices_[Origin(h)];
    const double turn = 4.0 * std::atan(Bulge(h));
    const Vec2 dir = Rotated(chord, -turn / 2.0);
    angle[h] = NormalAngle(std::atan2(dir.y, dir.x));
    curvature[h] = 2.0 * std::sin(turn / 2.0) / Length(chord);
    ++degree[Origin(h) + 1];
  }
  out_start_.assign(vertices_.size() + 1, 0);
  std::partial_sum(degree.begin(), degree.end(), out_start_.begin());
  out_.assign(halves, 0);
  std::vector<std::uint32_t> fill(out_start_.begin(), out_start_.end() - 1);
  for (std::uint32_t h = 0; h < halves; ++h) out_[fill[Origin(h)]++] = h;

  out_angle_.assign(halves, 0.0);
  out_curvature_.assign(halves, 0.0);
  slot_.assign(halves, 0);
  for (std::uint32_t v = 0; v < vertices_.size(); ++v) {
    const auto first = out_.begin() + out_start_[v];
    const auto last = out_.begin() + out_start_[v + 1];
    std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) { return angle[a] < angle[b]; });
    // Runs of one direction: the edge that turns more to the left lies further counter-clockwise.
    for (auto run = first; run != last;) {
      auto end = run + 1;
      while (end != last && angle[*end] - angle[*(end - 1)] <= kAngleTie) ++end;
      std::sort(run, end, [&](std::uint32_t a, std::uint32_t b) {
        return curvature[a] != curvature[b] ? curvature[a] < curvature[b] : a < b;
      });
      run = end;
    }
    for (std::uint32_t s = out_start_[v]; s < out_start_[v + 1]; ++s) {
      slot_[out_[s]] = s;
      out_angle_[s] = angle[out_[s]];
      out_curvature_[s] = curvature[out_[s]];
    }
  }

  cycle_of_.assign(halves, kNone);
  cycles_.clear();
  for (std::uint32_t h = 0; h < halves; ++h) {
    if (cycle_of_[h] != kNone) continue;
    Cycle cycle;
    cycle.first = h;
    cycle.box = BoxOf(Geometry(h));
    double twice_area = 0.0;
    double bulges = 0.0;
    std::uint32_t g = h;
    do {
      cycle_of_[g] = static_cast<std::uint32_t>(cycles_.size());
      const Vec2 a = vertices_[Origin(g)];
      const Vec2 b = vertices_[Origin(g ^ 1U)];
      twice_area += Cross(a, b);
      bulges += BulgeSegmentArea(a, b, Bulge(g));
      const Box2 box = BoxOf(Geometry(g));
      cycle.box = {{std::min(cycle.box.min.x, box.min.x), std::min(cycle.box.min.y, box.min.y)},
                   {std::max(cycle.box.max.x, box.max.x), std::max(cycle.box.max.y, box.max.y)}};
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
  return EdgeFromBulge(vertices_[Origin(half_edge)], vertices_[Origin(half_edge ^ 1U)],
                       Bulge(half_edge));
}

std::vector<std::uint32_t> Faces::Outgoing(std::uint32_t v) const {
  return {out_.begin() + out_start_[v], out_.begin() + out_start_[v + 1]};
}

std::uint32_t Faces::WedgeAt(std::uint32_t v, double angle) const {
  angle = NormalAngle(angle);
  const std::uint32_t first = out_start_[v];
  const std::uint32_t last = out_start_[v + 1];
  std::uint32_t found = last - 1;  // below every direction: the wedge wraps round from the last
  for (std::uint32_t s = first; s < last; ++s) {
    const bool tie = std::abs(out_angle_[s] - angle) <= kAngleTie;
    if (tie ? out_curvature_[s] <= 0.0 : out_angle_[s] < angle) found = s;
  }
  return out_[found];
}

}  // namespace zelm::simcad::boundary
