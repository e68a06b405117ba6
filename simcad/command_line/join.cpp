/*
 * Merges the entities given to the JOIN command into new shapes, trying three methods in turn: all
 * of them as one straight line, all of them as arcs of one circle, and otherwise chains of lines,
 * arcs and open polylines grown end to end into lightweight polylines. The first two methods take
 * every entity or none. Chaining turns each usable entity into a Strand, which holds its vertices
 * with their bulges, a free end and the sizes of its end pieces. Meet decides whether two ends
 * touch, using a tolerance relative to both size and coordinate magnitude.
 */
#include "simcad/command_line/join.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "simcad/boundary/tolerances.h"
#include "simcad/shapes/pieces.h"

namespace zelm::simcad {
namespace {

constexpr double kTwoPi = 6.283185307179586;

double MaxAbs(Vec2 p) { return std::max(std::abs(p.x), std::abs(p.y)); }

// How far apart things of this size, about coordinates this large, may be and still meet.
double Fuzz(double size, double magnitude) {
  // Takes the larger of a share of the pieces' size and a few units of rounding at the
  // coordinates' scale, so ends far from the origin are not held to a finer spacing than doubles
  // can give.
  return std::max(tolerance::kJoinFuzz * size, tolerance::kJoinUlps * tolerance::kEpsilon * magnitude);
}

// Ends of pieces, the larger of which is `size` across, meet.
bool Meet(Vec2 a, Vec2 b, double size) {
  return std::hypot(a.x - b.x, a.y - b.y) <= Fuzz(size, std::max(MaxAbs(a), MaxAbs(b)));
}

double Length(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool InPlane(const Entity& e) { return e.normal == kWorldZ; }

// A run of edges: vertex i to vertex i + 1 (the last one to `end`) with vertex i's bulge; the
// sizes of the pieces at its two ends.
struct Strand {
  std::vector<LwVertex> vertices;
  Vec2 end;
  double startSize = 0.0;
  double endSize = 0.0;
  Vec2 Start() const { return Vec2{vertices.front().x, vertices.front().y}; }
  // Runs the same edges backwards, so each edge's bulge changes sign. Example: A(b0), B(b1) with
  // end C reverses to C(-b1), B(-b0) with end A.
  Strand Reversed() const {
    Strand r;
    r.end = Start();
    r.startSize = endSize;
    r.endSize = startSize;
    r.vertices.push_back(LwVertex{end.x, end.y, -vertices.back().bulge, 0, 0});
    for (std::size_t i = vertices.size() - 1; i > 0; --i)
      r.vertices.push_back(LwVertex{vertices[i].x, vertices[i].y, -vertices[i - 1].bulge, 0, 0});
    return r;
  }
};

std::optional<Strand> StrandOf(const Entity& e) {
  if (!InPlane(e)) return std::nullopt;
  if (const auto* line = std::get_if<Line>(&e.shape)) {
    if (line->start.z != 0.0 || line->end.z != 0.0) return std::nullopt;
    const Vec2 s{line->start.x, line->start.y}, t{line->end.x, line->end.y};
    return Strand{{LwVertex{s.x, s.y, 0, 0, 0}}, t, Length(s, t), Length(s, t)};
  }
  if (const auto* arc = std::get_if<Arc>(&e.shape)) {
    if (arc->center.z != 0.0) return std::nullopt;
    const double sweep = SweepBetween(arc->startAngle, arc->endAngle);
    const Vec2 s{arc->center.x + arc->radius * std::cos(arc->startAngle),
                 arc->center.y + arc->radius * std::sin(arc->startAngle)};
    const Vec2 t{arc->center.x + arc->radius * std::cos(arc->endAngle),
                 arc->center.y + arc->radius * std::sin(arc->endAngle)};
    const double size = arc->radius * std::min(sweep, 2.0);  // its length, up to its diameter
    // The bulge is the tangent of a quarter of the sweep, so a half circle has bulge 1.
    return Strand{{LwVertex{s.x, s.y, std::tan(sweep / 4), 0, 0}}, t, size, size};
  }
  if (const auto* poly = std::get_if<LwPolyline>(&e.shape)) {
    if (poly->closed || poly->vertices.size() < 2 || poly->elevation != 0.0) return std::nullopt;
    Strand s;
    // The last vertex becomes the strand's end, and all widths are set to zero.
    s.vertices.assign(poly->vertices.begin(), poly->vertices.end() - 1);
    for (LwVertex& v : s.vertices) v.startWidth = v.endWidth = 0;
    s.end = Vec2{poly->vertices.back().x, poly->vertices.back().y};
    Vec2 low = s.end, high = s.end;
    for (const LwVertex& v : poly->vertices) {
      low = {std::min(low.x, v.x), std::min(low.y, v.y)};
      high = {std::max(high.x, v.x), std::max(high.y, v.y)};
    }
    // Its size is the diagonal of the box around all its vertices.
    s.startSize = s.endSize = Length(low, high);
    return s;
  }
  return std::nullopt;
}

// Every line on one straight line: one line from the least to the greatest end along it.
std::optional<Shape> JoinCollinearLines(const std::vector<Entity>& entities) {
  const auto* first = std::get_if<Line>(&entities.front().shape);
  if (!first) return std::nullopt;
  const double dx = first->end.x - first->start.x, dy = first->end.y - first->start.y;
  const double length = std::hypot(dx, dy);
  // A zero-length first line gives no direction, so collinear joining is not attempted.
  if (length == 0.0) return std::nullopt;
  const double ux = dx / length, uy = dy / length;
  // lo and hi are positions along the first line's direction, starting at that line's own ends; a
  // and b are the points that reach them.
  double lo = 0.0, hi = length;
  Vec3 a = first->start, b = first->end;
  for (const Entity& e : entities) {
    const auto* line = std::get_if<Line>(&e.shape);
    if (!line || !InPlane(e) || line->start.z != 0.0 || line->end.z != 0.0) return std::nullopt;
    const double size = std::max(length, std::hypot(line->end.x - line->start.x, line->end.y - line->start.y));
    for (const Vec3& p : {line->start, line->end}) {
      const double rx = p.x - first->start.x, ry = p.y - first->start.y;
      // Perpendicular distance from the first line, found from the cross product with the unit
      // direction.
      const double off = std::abs(rx * uy - ry * ux);
      if (off > Fuzz(size, std::max({std::abs(p.x), std::abs(p.y), MaxAbs({first->start.x, first->start.y})})))
        return std::nullopt;
      // The lines need not overlap: (0,0)-(1,0) and (3,0)-(2,0) become (0,0)-(3,0).
      const double along = rx * ux + ry * uy;
      if (along < lo) lo = along, a = p;
      if (along > hi) hi = along, b = p;
    }
  }
  return Shape{Line{a, b}};
}

// Arcs of one circle: the circle when they cover it, else the arc that leaves out the widest gap.
std::optional<Shape> JoinArcsOfOneCircle(const std::vector<Entity>& entities) {
  const auto* first = std::get_if<Arc>(&entities.front().shape);
  if (!first) return std::nullopt;
  std::vector<std::pair<double, double>> spans;  // start in [0, 2π), sweep
  // Of a circle's size: its diameter.
  const double tol = Fuzz(2.0 * first->radius, MaxAbs({first->center.x, first->center.y}) + first->radius);
  for (const Entity& e : entities) {
    const auto* arc = std::get_if<Arc>(&e.shape);
    if (!arc || !InPlane(e)) return std::nullopt;
    if (std::hypot(arc->center.x - first->center.x, arc->center.y - first->center.y) > tol ||
        std::abs(arc->radius - first->radius) > tol || arc->center.z != first->center.z)
      return std::nullopt;
    double start = std::fmod(arc->startAngle, kTwoPi);
    if (start < 0) start += kTwoPi;
    spans.emplace_back(start, SweepBetween(arc->startAngle, arc->endAngle));
  }
  // Sorting by start lets a single sweep find every uncovered stretch.
  std::sort(spans.begin(), spans.end());
  // Walk once around from the first span's start, merging what overlaps or touches.
  const double origin = spans.front().first;
  double reach = origin + spans.front().second;
  double widestGap = 0.0, gapStart = 0.0;
  // The length tolerance divided by the radius gives an angle, and smaller gaps count as covered.
  // Among gaps of equal width, the first one found is kept.
  const double angleTol = tol / first->radius;
  for (std::size_t i = 1; i <= spans.size(); ++i) {
    // The last step compares against the first start one full turn later, which catches the gap
    // that wraps past zero.
    const double next = i < spans.size() ? spans[i].first : origin + kTwoPi;
    if (next > reach + angleTol && next - reach > widestGap) {
      widestGap = next - reach;
      gapStart = reach;
    }
    if (i < spans.size()) reach = std::max(reach, spans[i].first + spans[i].second);
  }
  if (widestGap == 0.0) return Shape{Circle{first->center, first->radius}};
  const double end = gapStart + widestGap;  // the kept arc runs from the gap's end round to its start
  // Example: arcs from 0 to π/2 and from π to 3π/2 leave two gaps of π/2; the first gap, π/2 to π,
  // is left out, giving an arc from π round to π/2.
  return Shape{Arc{first->center, first->radius, std::fmod(end, kTwoPi), std::fmod(gapStart, kTwoPi)}};
}

}  // namespace

std::vector<JoinedGroup> JoinShapes(const std::vector<Entity>& entities) {
  if (entities.size() < 2) return {};
  std::vector<std::size_t> all(entities.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  if (std::optional<Shape> line = JoinCollinearLines(entities)) return {JoinedGroup{all, *line}};
  if (std::optional<Shape> arc = JoinArcsOfOneCircle(entities)) return {JoinedGroup{all, *arc}};

  std::vector<std::optional<Strand>> strands;
  for (const Entity& e : entities) strands.push_back(StrandOf(e));
  std::vector<bool> used(entities.size(), false);
  std::vector<JoinedGroup> groups;
  for (std::size_t seed = 0; seed < entities.size(); ++seed) {
    if (used[seed] || !strands[seed]) continue;
    used[seed] = true;
    Strand chain = *strands[seed];
    std::vector<std::size_t> members{seed};
    // Grow at the end, then at the start, taking the first piece that meets either way round.
    for (bool atEnd : {true, false}) {
      // Growth stops once the chain closes on itself or a full scan finds no piece; after each
      // piece is taken, the scan restarts from index 0.
      for (bool grown = true; grown && !Meet(chain.Start(), chain.end, std::max(chain.startSize, chain.endSize));) {
        grown = false;
        for (std::size_t j = 0; j < entities.size() && !grown; ++j) {
          if (used[j] || !strands[j]) continue;
          const Strand& s = *strands[j];
          const Vec2 joint = atEnd ? chain.end : chain.Start();
          const double size = std::max({atEnd ? chain.endSize : chain.startSize, s.startSize, s.endSize});
          std::optional<Strand> piece;
          // At the chain's end, a piece fits as it is when its start meets the joint and reversed
          // when its end does; at the chain's start the roles swap.
          if (Meet(joint, atEnd ? s.Start() : s.end, size)) piece = s;
          else if (Meet(joint, atEnd ? s.end : s.Start(), size)) piece = s.Reversed();
          if (!piece) continue;
          used[j] = grown = true;
          if (atEnd) {
            // The piece's start vertex stands at the joint in place of the chain's old end. When
            // prepending, the chain's first vertex is kept and the piece's end is dropped.
            chain.vertices.insert(chain.vertices.end(), piece->vertices.begin(), piece->vertices.end());
            chain.end = piece->end;
            chain.endSize = piece->endSize;
            members.push_back(j);
          } else {
            piece->vertices.insert(piece->vertices.end(), chain.vertices.begin(), chain.vertices.end());
            piece->end = chain.end;
            piece->endSize = chain.endSize;
            chain = std::move(*piece);
            // members stays in chain order because pieces added at the start go to the front.
            members.insert(members.begin(), j);
          }
        }
      }
    }
    if (members.size() < 2) {
      // A seed that joined nothing is freed, so a later chain can still take it.
      used[seed] = false;
      continue;
    }
    LwPolyline joined;
    joined.vertices = chain.vertices;
    // A closed polyline needs no end vertex, because its last vertex's bulge leads back to the
    // first vertex.
    joined.closed = Meet(chain.Start(), chain.end, std::max(chain.startSize, chain.endSize));
    // An open chain ends with its free end as a vertex with zero bulge.
    if (!joined.closed) joined.vertices.push_back(LwVertex{chain.end.x, chain.end.y, 0, 0, 0});
    groups.push_back(JoinedGroup{members, Shape{joined}});
  }
  return groups;
}

}  // namespace zelm::simcad
