#include "simcad/shapes/hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simcad/shapes/extents.h"
#include "simcad/shapes/pieces.h"
#include "simcad/shapes/tessellate.h"
#include "simcad/shapes/vec_math.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Rounding slack on where a crossing falls along a segment.
constexpr double kSegmentSlack = 1e-12;

std::vector<Piece2> FlatPieces(const Entity& entity, const Drawing& drawing) {
  std::vector<Piece2> pieces;
  for (const Path& path : Outline(ToWorld(entity, drawing))) {
    for (const Piece& piece : path.pieces) pieces.push_back(ProjectXy(piece));
  }
  return pieces;
}

Box2 Ordered(const Box2& box) {
  return {{std::min(box.min.x, box.max.x), std::min(box.min.y, box.max.y)},
          {std::max(box.min.x, box.max.x), std::max(box.min.y, box.max.y)}};
}

bool Contains(const Box2& box, Vec2 p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

// ---- distance

double SegmentDistance(const Segment2& segment, Vec2 p) {
  const Vec2 direction = segment.end - segment.start;
  const double lengthSquared = Dot(direction, direction);
  const double along = lengthSquared > 0.0
                           ? std::clamp(Dot(p - segment.start, direction) / lengthSquared, 0.0, 1.0)
                           : 0.0;
  return Length(segment.start + direction * along - p);
}

// Seen from above a circle keeps its shape: the nearest point is on the ray from the centre,
// or else an end of the arc.
double CircularDistance(const Conic2& conic, Vec2 p) {
  const Vec2 offset = p - conic.center;
  const double t = std::atan2(Dot(offset, conic.v), Dot(offset, conic.u));
  if (InSweep(t, conic.start, conic.sweep)) return std::abs(Length(offset) - Length(conic.u));
  return std::min(Length(PointAt(conic, conic.start) - p),
                  Length(PointAt(conic, conic.start + conic.sweep) - p));
}

double ConicDistance(const Conic2& conic, Vec2 p) {
  if (IsCircular(conic)) return CircularDistance(conic, p);
  const std::vector<Vec2> chords = ConicPoints(conic, 0.0);  // the finest
  double nearest = Length(chords.front() - p);
  for (std::size_t i = 0; i + 1 < chords.size(); ++i) {
    nearest = std::min(nearest, SegmentDistance({chords[i], chords[i + 1]}, p));
  }
  return nearest;
}

double PieceDistance(const Piece2& piece, Vec2 p) {
  if (const auto* point = std::get_if<Vec2>(&piece)) return Length(*point - p);
  if (const auto* segment = std::get_if<Segment2>(&piece)) return SegmentDistance(*segment, p);
  return ConicDistance(std::get<Conic2>(piece), p);
}

// ---- window

// Liang–Barsky: clip the segment's parameter range against each side.
bool SegmentMeetsBox(const Segment2& segment, const Box2& box) {
  const Vec2 d = segment.end - segment.start;
  double enter = 0.0;
  double leave = 1.0;
  const auto clip = [&](double denominator, double limit) {  // keeps denominator·t <= limit
    if (denominator == 0.0) return limit >= 0.0;
    const double t = limit / denominator;
    if (denominator < 0.0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    return enter <= leave;
  };
  return clip(-d.x, segment.start.x - box.min.x) && clip(d.x, box.max.x - segment.start.x) &&
         clip(-d.y, segment.start.y - box.min.y) && clip(d.y, box.max.y - segment.start.y);
}

// Inside when its start is; otherwise it meets the box only by crossing one of its edges.
bool ConicMeetsBox(const Conic2& conic, const Box2& box) {
  if (Contains(box, PointAt(conic, conic.start))) return true;
  const auto crossesEdge = [&](double Vec2::*axis, double Vec2::*across, double at) {
    for (const double t : CosSinSolutions(conic.u.*axis, conic.v.*axis, at - conic.center.*axis)) {
      if (!InSweep(t, conic.start, conic.sweep)) continue;
      const double other = PointAt(conic, t).*across;
      if (other >= box.min.*across && other <= box.max.*across) return true;
    }
    return false;
  };
  return crossesEdge(&Vec2::x, &Vec2::y, box.min.x) || crossesEdge(&Vec2::x, &Vec2::y, box.max.x) ||
         crossesEdge(&Vec2::y, &Vec2::x, box.min.y) || crossesEdge(&Vec2::y, &Vec2::x, box.max.y);
}

bool PieceMeetsBox(const Piece2& piece, const Box2& box) {
  if (const auto* point = std::get_if<Vec2>(&piece)) return Contains(box, *point);
  if (const auto* segment = std::get_if<Segment2>(&piece)) return SegmentMeetsBox(*segment, box);
  return ConicMeetsBox(std::get<Conic2>(piece), box);
}

// ---- fence

double Orientation(Vec2 a, Vec2 b, Vec2 c) { return Cross(b - a, c - a); }

// For a point known to lie on the segment's line.
bool WithinSpan(const Segment2& segment, Vec2 p) {
  return p.x >= std::min(segment.start.x, segment.end.x) &&
         p.x <= std::max(segment.start.x, segment.end.x) &&
         p.y >= std::min(segment.start.y, segment.end.y) &&
         p.y <= std::max(segment.start.y, segment.end.y);
}

bool PointOnSegment(Vec2 p, const Segment2& segment) {
  return Orientation(segment.start, segment.end, p) == 0.0 && WithinSpan(segment, p);
}

bool Opposite(double a, double b) { return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0); }

bool SegmentsMeet(const Segment2& a, const Segment2& b) {
  const double a1 = Orientation(a.start, a.end, b.start);
  const double a2 = Orientation(a.start, a.end, b.end);
  const double b1 = Orientation(b.start, b.end, a.start);
  const double b2 = Orientation(b.start, b.end, a.end);
  if (Opposite(a1, a2) && Opposite(b1, b2)) return true;
  return (a1 == 0.0 && WithinSpan(a, b.start)) || (a2 == 0.0 && WithinSpan(a, b.end)) ||
         (b1 == 0.0 && WithinSpan(b, a.start)) || (b2 == 0.0 && WithinSpan(b, a.end));
}

// Where the conic meets the segment's line: n·(c + u cos t + v sin t) = n·start.
bool ConicMeetsSegment(const Conic2& conic, const Segment2& segment) {
  const Vec2 d = segment.end - segment.start;
  const double lengthSquared = Dot(d, d);
  if (lengthSquared == 0.0) return false;
  const Vec2 normal{-d.y, d.x};
  for (const double t : CosSinSolutions(Dot(normal, conic.u), Dot(normal, conic.v),
                                        Dot(normal, segment.start - conic.center))) {
    if (!InSweep(t, conic.start, conic.sweep)) continue;
    const double along = Dot(PointAt(conic, t) - segment.start, d) / lengthSquared;
    if (along >= -kSegmentSlack && along <= 1.0 + kSegmentSlack) return true;
  }
  return false;
}

bool PieceMeetsSegment(const Piece2& piece, const Segment2& fence) {
  if (const auto* point = std::get_if<Vec2>(&piece)) return PointOnSegment(*point, fence);
  if (const auto* segment = std::get_if<Segment2>(&piece)) return SegmentsMeet(*segment, fence);
  return ConicMeetsSegment(std::get<Conic2>(piece), fence);
}

}  // namespace

double DistanceToPoint(const Entity& entity, const Drawing& drawing, Vec2 p) {
  double nearest = kInfinity;
  for (const Piece2& piece : FlatPieces(entity, drawing)) {
    nearest = std::min(nearest, PieceDistance(piece, p));
  }
  return nearest;
}

std::optional<std::uint64_t> PickNearest(const Drawing& drawing, Vec2 p, double aperture) {
  std::optional<std::uint64_t> picked;
  double nearest = aperture;
  for (const Entity& entity : drawing.modelSpace) {
    const double distance = DistanceToPoint(entity, drawing, p);
    if (distance <= nearest) {
      nearest = distance;
      picked = entity.handle;
    }
  }
  return picked;
}

bool InsideWindow(const Entity& entity, const Drawing& drawing, const Box2& window) {
  const auto box = BoundingBox(entity, drawing);
  const Box2 area = Ordered(window);
  return box && Contains(area, Xy(box->min)) && Contains(area, Xy(box->max));
}

bool CrossesWindow(const Entity& entity, const Drawing& drawing, const Box2& window) {
  const Box2 area = Ordered(window);
  const auto pieces = FlatPieces(entity, drawing);
  return std::any_of(pieces.begin(), pieces.end(),
                     [&](const Piece2& piece) { return PieceMeetsBox(piece, area); });
}

bool CrossesFence(const Entity& entity, const Drawing& drawing, const std::vector<Vec2>& fence) {
  const auto pieces = FlatPieces(entity, drawing);
  for (std::size_t i = 0; i + 1 < fence.size(); ++i) {
    const Segment2 leg{fence[i], fence[i + 1]};
    if (std::any_of(pieces.begin(), pieces.end(),
                    [&](const Piece2& piece) { return PieceMeetsSegment(piece, leg); })) {
      return true;
    }
  }
  return false;
}

}  // namespace zelm::simcad
