/*
 * Traces the boundary of the region around a picked point. The pieces' extent sets the merge
 * distance eps, the pieces are cut into edges, noded and traced into Faces, and a Locator finds
 * the face that holds the point. Every other component whose outline cycle lies in that face
 * becomes an island. The outer cycle, and each island's clockwise outline walked backwards, are
 * turned into bulge loops and simplified. The Locator caches, per component, the face that holds
 * it, so repeated ray casts for figures already resolved cost nothing.
 */
#include "simcad/boundary/boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simcad/boundary/arrangement.h"
#include "simcad/boundary/box_tree.h"
#include "simcad/boundary/edges.h"
#include "simcad/boundary/tolerances.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;
using boundary::Edge;
using boundary::Faces;

namespace {

// Merged arcs stay well below a full turn, where a bulge grows without bound.
constexpr double kMaxMergedTurn = 1.5 * kPi;
// Markers kept in held_in_, beside real cycle numbers (never negative): kUnknown means not asked
// yet, and kAsking means the search for it is in progress, so that meeting it again shows a loop.
constexpr std::int64_t kUnknown = -2;
constexpr std::int64_t kAsking = -3;
constexpr std::int64_t kUnbounded = -1;

// Starts inverted (min above max), so a box that no finite piece reached stays inverted;
// TraceBoundary tests for that.
struct Extent {
  Box2 box{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
           {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}};
  // Pieces that are not finite take no part (the edges drop them too).
  void Add(Vec2 p, double reach = 0.0) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(reach)) return;
    box.min = {std::min(box.min.x, p.x - reach), std::min(box.min.y, p.y - reach)};
    box.max = {std::max(box.max.x, p.x + reach), std::max(box.max.y, p.y + reach)};
  }
};

Extent ExtentOf(const std::vector<Piece2>& pieces) {
  Extent extent;
  for (const Piece2& piece : pieces) {
    if (const auto* segment = std::get_if<Segment2>(&piece)) {
      extent.Add(segment->start);
      extent.Add(segment->end);
    } else if (const auto* conic = std::get_if<Conic2>(&piece)) {
      // A conic is boxed as a square of half-width its semi-major axis around the centre, which
      // covers any arc of it whatever its sweep.
      extent.Add(conic->center, SemiMajor(*conic));
    }
  }
  return extent;
}

// Which face holds a point or a figure: the answers are cycle numbers of the counter-clockwise
// cycle around the face, or kUnbounded.
class Locator {
 public:
  Locator(const Faces& faces, double eps) : faces_(faces), eps_(eps), held_in_(faces.ComponentCount(), kUnknown) {}

  // Finds the nearest link, then takes one of three cases: the point lies on the figure, near a
  // vertex, or beside the inside of the link.
  std::int64_t FaceAt(Vec2 p) {
    // One question: a straight scan costs less than building a tree for it.
    std::int64_t link = -1;
    double distance = std::numeric_limits<double>::infinity();
    for (std::uint32_t i = 0; i < faces_.links().size(); ++i) {
      const double d = boundary::DistanceTo(faces_.Curve(i), p);
      if (d < distance) {
        distance = d;
        link = i;
      }
    }
    if (link < 0) return kUnbounded;
    const Edge edge = faces_.Curve(static_cast<std::uint32_t>(link));
    const boundary::Foot foot = boundary::NearestOn(edge, p);
    const auto& ends = faces_.links()[link];
    std::optional<std::uint32_t> vertex;
    // A foot within eps of either end counts as that vertex, with `from` tried first.
    if (Length(foot.point - edge.start) <= eps_) vertex = ends.from;
    if (!vertex && Length(foot.point - edge.end) <= eps_) vertex = ends.to;
    const auto forward = static_cast<std::uint32_t>(2 * link);

    // On the linework several faces touch the point; the smallest bounded one is taken. For
    // example, a point on an edge between faces of area 10 and 40 gets the face of area 10.
    if (distance <= eps_) {
      std::vector<std::uint32_t> touching{forward, forward + 1};
      if (vertex) touching = faces_.Outgoing(*vertex);
      std::int64_t smallest = kUnbounded;
      for (const std::uint32_t h : touching) {
        const std::int64_t face = FaceLeftOf(h);
        if (face != kUnbounded &&
            (smallest == kUnbounded || faces_.cycles()[face].area < faces_.cycles()[smallest].area)) {
          smallest = face;
        }
      }
      return smallest;
    }
    // The direction from the vertex to the point picks the wedge between two edges leaving the
    // vertex.
    if (vertex) {
      const Vec2 d = p - faces_.vertices()[*vertex];
      return FaceLeftOf(faces_.WedgeAt(*vertex, std::atan2(d.y, d.x)));
    }
    // A positive cross product puts p to the left of the forward tangent, so it lies in the face
    // left of the forward half-edge.
    const bool left = Cross(boundary::TangentAt(edge, foot.param), p - foot.point) > 0.0;
    return FaceLeftOf(left ? forward : forward + 1);
  }

  // The face around a component: found by a ray to the left from its leftmost point, whose
  // first hit is an edge of that face, or another figure in the same face.
  std::int64_t FaceHolding(std::uint32_t component) {
    // Every component visited on this chain of rays gets the final answer cached.
    std::vector<std::uint32_t> asked;
    std::int64_t face = kUnbounded;
    while (true) {
      // A figure met again on the way (only rounding could lead there) ends the search.
      if (held_in_[component] == kAsking) break;
      if (held_in_[component] != kUnknown) {
        face = held_in_[component];
        break;
      }
      held_in_[component] = kAsking;
      asked.push_back(component);
      const std::optional<std::uint32_t> hit = RayHit(component);
      // No hit means the ray runs off to infinity without meeting anything, so the component lies
      // in no bounded face.
      if (!hit) break;
      const std::uint32_t cycle = faces_.CycleOf(*hit);
      // A positive cycle is the counter-clockwise boundary of a bounded face, which holds the
      // component. Otherwise the ray met another figure's clockwise outline, and the search goes
      // on from that figure, which sits in the same face.
      if (faces_.cycles()[cycle].area > 0.0) {
        face = cycle;
        break;
      }
      component = faces_.cycles()[cycle].component;
    }
    for (const std::uint32_t c : asked) held_in_[c] = face;
    return face;
  }

 private:
  // A positive cycle is the face itself. Any other cycle is a component's outline, whose left side
  // is the face holding that component.
  std::int64_t FaceLeftOf(std::uint32_t half_edge) {
    const auto& cycle = faces_.cycles()[faces_.CycleOf(half_edge)];
    return cycle.area > 0.0 ? faces_.CycleOf(half_edge) : FaceHolding(cycle.component);
  }

  Vec2 Leftmost(std::uint32_t cycle) const {
    Vec2 best{std::numeric_limits<double>::infinity(), 0.0};
    const std::uint32_t first = faces_.cycles()[cycle].first;
    std::uint32_t h = first;
    do {
      const Edge edge = faces_.Curve(h / 2);
      const Box2 box = boundary::BoxOf(edge);
      if (box.min.x < best.x) {
        // When the box's left side is not at an end, the edge is an arc whose leftmost point lies
        // level with its centre.
        if (edge.start.x == box.min.x) {
          best = edge.start;
        } else if (edge.end.x == box.min.x) {
          best = edge.end;
        } else {
          best = {box.min.x, edge.center.y};
        }
      }
      h = faces_.Next(h);
    } while (h != first);
    return best;
  }

  // The half-edge whose left side the ray from the component's leftmost point meets first.
  std::optional<std::uint32_t> RayHit(std::uint32_t component) {
    const Vec2 from = Leftmost(faces_.OutlineOf(component));
    // A band 2 eps high that runs from the point leftwards to minus infinity.
    const Box2 ray{{-std::numeric_limits<double>::infinity(), from.y - eps_}, {from.x, from.y + eps_}};
    double best_x = -std::numeric_limits<double>::infinity();
    std::optional<std::uint32_t> best_vertex;
    std::optional<std::uint32_t> best_half;
    auto take_vertex = [&](std::uint32_t v) {
      const Vec2 p = faces_.vertices()[v];
      // Only vertices within eps of the ray's height, left of the origin and nearer than the best
      // so far are taken; a vertex hit replaces any crossing found before.
      if (std::abs(p.y - from.y) > eps_ || p.x >= from.x || p.x <= best_x) return;
      best_x = p.x;
      best_vertex = v;
      best_half.reset();
    };
    // Crossing an edge's inside: the half-edge heading down has the ray's origin on its left.
    auto take_crossing = [&](std::int64_t link, const Edge& edge, Vec2 p) {
      if (p.x >= from.x || p.x <= best_x) return;
      // Hits within eps of an end are left to take_vertex, so no hit is counted twice.
      if (Length(p - edge.start) <= eps_ || Length(p - edge.end) <= eps_) return;
      const double param = boundary::NearestOn(edge, p).param;
      const bool down = boundary::TangentAt(edge, param).y < 0.0;
      best_x = p.x;
      best_half = static_cast<std::uint32_t>(2 * link + (down ? 0 : 1));
      best_vertex.reset();
    };
    Along(ray, [&](std::int64_t link) {
      const auto& ends = faces_.links()[link];
      // The component's own links cannot hold it.
      if (faces_.cycles()[faces_.CycleOf(static_cast<std::uint32_t>(2 * link))].component == component) {
        return;
      }
      take_vertex(ends.from);
      take_vertex(ends.to);
      const Edge edge = faces_.Curve(static_cast<std::uint32_t>(link));
      if (!edge.arc) {
        const double a = edge.start.y - from.y;
        const double b = edge.end.y - from.y;
        // A product of zero or more means both ends are on one side, or an end lies on the ray;
        // ends are handled as vertices.
        if (a * b >= 0.0) return;
        // For example, start (0, -1), end (4, 3) and from.y = 0 give a = -1, b = 3 and x = 0 +
        // 4·(-1)/(-4) = 1.
        take_crossing(link, edge, {edge.start.x + (edge.end.x - edge.start.x) * a / (a - b), from.y});
        return;
      }
      // An arc that only grazes the ray leaves the same face on both sides of the touch.
      const double dy = from.y - edge.center.y;
      if (std::abs(dy) >= edge.radius - eps_) return;
      const double half = std::sqrt(edge.radius * edge.radius - dy * dy);
      for (const double x : {edge.center.x - half, edge.center.x + half}) {
        const Vec2 p{x, from.y};
        // Only the crossings of the full circle that lie on the arc's own sweep count.
        if (boundary::NearestOn(edge, p).distance <= eps_) take_crossing(link, edge, p);
      }
    });
    // The ray's origin lies in direction 0 (along +x) as seen from the hit vertex.
    if (best_vertex) return faces_.WedgeAt(*best_vertex, 0.0);
    return best_half;
  }

  // The links whose boxes meet `box`. The first few rays scan the links; a box tree over them
  // pays off only when many figures ask.
  template <class Visit>
  void Along(const Box2& box, Visit&& visit) {
    constexpr int kScans = 8;
    // The ninth call builds the tree; once it exists, the short-circuit stops scans_ from
    // counting.
    if (!tree_ && ++scans_ > kScans) {
      std::vector<Box2> boxes;
      boxes.reserve(faces_.links().size());
      for (std::uint32_t i = 0; i < faces_.links().size(); ++i) boxes.push_back(boundary::BoxOf(faces_.Curve(i)));
      tree_.emplace(boxes);
    }
    if (tree_) {
      tree_->Query(box, visit);
      return;
    }
    for (std::uint32_t i = 0; i < faces_.links().size(); ++i) {
      const Box2 b = boundary::BoxOf(faces_.Curve(i));
      if (b.min.x <= box.max.x && box.min.x <= b.max.x && b.min.y <= box.max.y && box.min.y <= b.max.y) {
        visit(static_cast<std::int64_t>(i));
      }
    }
  }

  const Faces& faces_;
  double eps_;
  std::vector<std::int64_t> held_in_;  // per component
  int scans_ = 0;
  std::optional<boundary::BoxTree> tree_;  // over the links, once many rays are cast
};

// Two straight edges in line: b lies within eps of the line from a to c, and c runs on beyond b
// rather than folding back. A zero length (c at a) never merges.
bool OnOneLine(const BulgeVertex& a, const BulgeVertex& b, Vec2 c, double eps) {
  if (a.bulge != 0.0 || b.bulge != 0.0) return false;
  const Vec2 ac = c - a.point;
  const double length = Length(ac);
  return length > 0.0 && std::abs(Cross(ac, b.point - a.point)) / length <= eps &&
         Dot(b.point - a.point, c - b.point) > 0.0;
}

// Two arcs of one circle (centres and radii within eps) that turn the same way merge into one arc,
// whose bulge is tan(sweep/4). For example, two quarter turns give a turn of π and a bulge of
// tan(π/4) = 1.
std::optional<double> MergedBulge(const BulgeVertex& a, const BulgeVertex& b, Vec2 c, double eps) {
  if (OnOneLine(a, b, c, eps)) return 0.0;
  if (a.bulge == 0.0 || b.bulge == 0.0 || (a.bulge > 0.0) != (b.bulge > 0.0)) return std::nullopt;
  const Edge first = boundary::EdgeFromBulge(a.point, b.point, a.bulge);
  const Edge second = boundary::EdgeFromBulge(b.point, c, b.bulge);
  const double turn = first.sweep + second.sweep;
  if (Length(first.center - second.center) > eps || std::abs(first.radius - second.radius) > eps ||
      std::abs(turn) > kMaxMergedTurn) {
    return std::nullopt;
  }
  return std::tan(turn / 4.0);
}

// Drops vertices between two edges of one line or one circle, then starts at the lowest-left.
BoundaryLoop Simplified(BoundaryLoop loop, double eps) {
  BoundaryLoop out;
  // After each push, the last three vertices are merged again and again, so runs of any length
  // collapse.
  auto settle = [&] {
    while (out.size() >= 3) {
      const auto merged = MergedBulge(out[out.size() - 3], out[out.size() - 2], out.back().point, eps);
      if (!merged) break;
      out[out.size() - 3].bulge = *merged;
      out.erase(out.end() - 2);
    }
  };
  for (const BulgeVertex& v : loop) {
    out.push_back(v);
    settle();
  }
  // Across the closing vertex.
  bool changed = true;
  // Merging may go on across the join in either direction, so it repeats until neither side
  // changes.
  while (changed && out.size() >= 3) {
    changed = false;
    if (const auto merged = MergedBulge(out.back(), out[0], out[1].point, eps)) {
      out.back().bulge = *merged;
      out.erase(out.begin());
      changed = true;
    } else if (const auto merged2 = MergedBulge(out[out.size() - 2], out.back(), out[0].point, eps)) {
      out[out.size() - 2].bulge = *merged2;
      out.pop_back();
      changed = true;
    }
  }
  // The start is the point of least x, ties broken by least y, so the loop always begins at the
  // same vertex.
  const auto lowest = std::min_element(out.begin(), out.end(), [](const BulgeVertex& a, const BulgeVertex& b) {
    return a.point.x != b.point.x ? a.point.x < b.point.x : a.point.y < b.point.y;
  });
  std::rotate(out.begin(), lowest, out.end());
  return out;
}

BoundaryLoop LoopOf(const Faces& faces, std::uint32_t cycle, bool reversed) {
  std::vector<std::uint32_t> halves;
  const std::uint32_t first = faces.cycles()[cycle].first;
  std::uint32_t h = first;
  do {
    halves.push_back(h);
    h = faces.Next(h);
  } while (h != first);
  BoundaryLoop loop;
  loop.reserve(halves.size());
  if (reversed) {
    for (auto it = halves.rbegin(); it != halves.rend(); ++it) {
      // Walking backwards, each half-edge is replaced by its twin (h ^ 1), which turns a clockwise
      // outline into a counter-clockwise loop.
      loop.push_back({faces.vertices()[faces.Origin(*it ^ 1U)], faces.Bulge(*it ^ 1U)});
    }
  } else {
    for (const std::uint32_t half : halves) {
      loop.push_back({faces.vertices()[faces.Origin(half)], faces.Bulge(half)});
    }
  }
  return loop;
}

// A cheap box test with eps of slack, run before the ray cast.
bool Inside(const Box2& inner, const Box2& outer, double eps) {
  return inner.min.x >= outer.min.x - eps && inner.min.y >= outer.min.y - eps && inner.max.x <= outer.max.x + eps &&
         inner.max.y <= outer.max.y + eps;
}

}  // namespace

std::optional<TracedBoundary> TraceBoundary(const std::vector<Piece2>& pieces, Vec2 point) {
  const Extent extent = ExtentOf(pieces);
  // The negated test also catches NaN bounds and an extent that no finite piece reached.
  if (!(extent.box.min.x <= extent.box.max.x) || !std::isfinite(point.x) || !std::isfinite(point.y)) {
    return std::nullopt;
  }
  const double size = Length(extent.box.max - extent.box.min);
  const double reach = std::max(
      {std::abs(extent.box.min.x), std::abs(extent.box.min.y), std::abs(extent.box.max.x), std::abs(extent.box.max.y)});
  // eps grows with the size of the coordinates, so rounding at far coordinates still falls within
  // it, and it never drops below a fixed gap.
  const double eps = std::max(tolerance::kGap, tolerance::kGapUlps * tolerance::kEpsilon * reach);

  // The chord tolerance scales with the diagonal of the extent.
  const Faces faces(boundary::Node(boundary::EdgesOf(pieces, tolerance::kChordTolerance * size), eps), eps);
  if (faces.links().empty()) return std::nullopt;
  Locator locator(faces, eps);
  const std::int64_t face = locator.FaceAt(point);
  if (face == kUnbounded) return std::nullopt;

  const auto& outer = faces.cycles()[face];
  const Box2 outer_box = faces.BoxOfCycle(static_cast<std::uint32_t>(face));
  std::vector<std::pair<Box2, std::uint32_t>> islands;
  for (std::uint32_t c = 0; c < faces.ComponentCount(); ++c) {
    // The outer face's own component holds the outer cycle, not an island.
    if (c == outer.component) continue;
    const std::uint32_t outline = faces.OutlineOf(c);
    const Box2 box = faces.BoxOfCycle(outline);
    // The box filter comes first, so FaceHolding's ray casts run only for figures that could lie
    // inside.
    if (Inside(box, outer_box, eps) && locator.FaceHolding(c) == face) islands.push_back({box, outline});
  }
  // Ordered by the left edge of the box, then the bottom, so the islands come out in the same
  // order on every run.
  std::sort(islands.begin(), islands.end(), [](const auto& a, const auto& b) {
    return a.first.min.x != b.first.min.x ? a.first.min.x < b.first.min.x : a.first.min.y < b.first.min.y;
  });

  TracedBoundary traced;
  traced.outer = Simplified(LoopOf(faces, static_cast<std::uint32_t>(face), false), eps);
  for (const auto& island : islands) {
    traced.islands.push_back(Simplified(LoopOf(faces, island.second, true), eps));
  }
  return traced;
}

}  // namespace zelm::simcad
