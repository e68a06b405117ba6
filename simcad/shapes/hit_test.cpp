#include "simcad/shapes/hit_test.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// A fence or window edge touches a curve when it misses it by no more than the rounding of the
// numbers the test is made from (the coordinates, the radius), in units in their last place:
// exact tangents still touch, and the reach never becomes a share of the curve's size, which
// for an arc of a large radius would reach across visible gaps.
constexpr double kTouchUlps = 16.0;

// The entity's own pieces seen from above: everything but the blocks of block references.
std::vector<Piece2> OwnFlatPieces(const Entity& entity) {
  WorldShape shape;
  AddOwnShape(entity, Affine{}, shape);
  std::vector<Piece2> pieces;
  for (const Path& path : Outline(shape)) {
    for (const Piece& piece : path.pieces) pieces.push_back(ProjectXy(piece));
  }
  return pieces;
}

Box2 FlatBox(const Box3& box) { return {Xy(box.min), Xy(box.max)}; }

double BoxDistance(const Box2& box, Vec2 p) {
  const double dx = std::max({box.min.x - p.x, 0.0, p.x - box.max.x});
  const double dy = std::max({box.min.y - p.y, 0.0, p.y - box.max.y});
  return std::hypot(dx, dy);
}

bool BoxesMeet(const Box2& a, const Box2& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

Box2 Ordered(const Box2& box) {
  return {{std::min(box.min.x, box.max.x), std::min(box.min.y, box.max.y)},
          {std::max(box.min.x, box.max.x), std::max(box.min.y, box.max.y)}};
}

bool Contains(const Box2& box, Vec2 p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

// A bulge so nearly straight that its centre lies millions of chords away, where the centre's
// rounding outweighs the sagitta: tested as chords from its exact ends, which stray from it by
// less than a thousand millionth of the chord.
constexpr double kStraightSweep = 1e-6;
constexpr int kStraightChords = 16;

std::vector<Segment2> NearlyStraightChords(const Conic2& conic) {
  if (!conic.anchor || !(conic.sweep < kStraightSweep)) return {};
  std::vector<Segment2> chords;
  Vec2 from = PointAt(conic, conic.start);
  for (int i = 1; i <= kStraightChords; ++i) {
    const Vec2 to = PointAt(conic, conic.start + conic.sweep * i / kStraightChords);
    chords.push_back({from, to});
    from = to;
  }
  return chords;
}

// ---- distance

double SegmentDistance(const Segment2& segment, Vec2 p) {
  const Vec2 direction = segment.end - segment.start;
  const double lengthSquared = Dot(direction, direction);
  const double along = lengthSquared > 0.0 ? std::clamp(Dot(p - segment.start, direction) / lengthSquared, 0.0, 1.0)
                                           : 0.0;
  return Length(segment.start + direction * along - p);
}

// Seen from above a circle keeps its shape: the nearest point is on the ray from the centre,
// or else an end of the arc.
double CircularDistance(const Conic2& conic, Vec2 p) {
  const Vec2 offset = p - conic.center;
  const double t = std::atan2(Dot(offset, conic.v), Dot(offset, conic.u));
  if (InSweep(t, conic.start, conic.sweep)) return std::abs(Length(offset) - Length(conic.u));
  return std::min(Length(PointAt(conic, conic.start) - p), Length(PointAt(conic, conic.start + conic.sweep) - p));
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
  const auto& conic = std::get<Conic2>(piece);
  if (const auto chords = NearlyStraightChords(conic); !chords.empty()) {
    double nearest = kInfinity;
    for (const Segment2& chord : chords) nearest = std::min(nearest, SegmentDistance(chord, p));
    return nearest;
  }
  return ConicDistance(conic, p);
}

// ---- where a line meets a conic

double MaxAbs(Vec2 p) { return std::max(std::abs(p.x), std::abs(p.y)); }

// How far a line may miss the conic and still touch it, in drawing units: the rounding of
// numbers as large as the line's position `at` (its largest coordinate), the conic's centre and
// its size.
double TouchReach(const Conic2& conic, double at) {
  return kTouchUlps * std::numeric_limits<double>::epsilon() * (at + MaxAbs(conic.center) + SemiMajor(conic));
}

// The parameters t of the conic where a·cos t + b·sin t = k, k being the line's own value and
// reach how far (in the units of k) it may fall beyond the conic's and still touch it there.
std::vector<double> MeetingParams(double a, double b, double k, double reach) {
  const double r = std::hypot(a, b);
  if (r == 0.0 || std::abs(k) > r + reach) return {};
  const double phi = std::atan2(b, a);
  const double spread = std::acos(std::clamp(k / r, -1.0, 1.0));
  return {phi - spread, phi + spread};
}

// Whether t lies on the conic's sweep; beyond its ends by at most reach, in drawing units.
bool OnSweep(const Conic2& conic, double t, double reach) {
  const double slack = reach / SemiMajor(conic);
  double offset = std::fmod(t - conic.start, kTwoPi);
  if (offset < 0.0) offset += kTwoPi;
  return offset <= conic.sweep + slack || offset >= kTwoPi - slack;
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
  const double reach = TouchReach(conic, std::max(MaxAbs(box.min), MaxAbs(box.max)));
  const auto crossesEdge = [&](double Vec2::*axis, double Vec2::*across, double at) {
    for (const double t : MeetingParams(conic.u.*axis, conic.v.*axis, at - conic.center.*axis, reach)) {
      if (!OnSweep(conic, t, reach)) continue;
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
  const auto& conic = std::get<Conic2>(piece);
  if (const auto chords = NearlyStraightChords(conic); !chords.empty()) {
    return std::any_of(chords.begin(), chords.end(),
                       [&](const Segment2& chord) { return SegmentMeetsBox(chord, box); });
  }
  return ConicMeetsBox(conic, box);
}

// ---- fence

double Orientation(Vec2 a, Vec2 b, Vec2 c) { return Cross(b - a, c - a); }

// For a point known to lie on the segment's line.
bool WithinSpan(const Segment2& segment, Vec2 p) {
  return p.x >= std::min(segment.start.x, segment.end.x) && p.x <= std::max(segment.start.x, segment.end.x) &&
         p.y >= std::min(segment.start.y, segment.end.y) && p.y <= std::max(segment.start.y, segment.end.y);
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
  const double reach = TouchReach(conic, std::max(MaxAbs(segment.start), MaxAbs(segment.end)));
  for (const double t : MeetingParams(Dot(normal, conic.u), Dot(normal, conic.v),
                                      Dot(normal, segment.start - conic.center), reach * std::sqrt(lengthSquared))) {
    if (!OnSweep(conic, t, reach)) continue;
    const double along = Dot(PointAt(conic, t) - segment.start, d) / lengthSquared;
    if (along >= -kSegmentSlack && along <= 1.0 + kSegmentSlack) return true;
  }
  return false;
}

bool PieceMeetsSegment(const Piece2& piece, const Segment2& fence) {
  if (const auto* point = std::get_if<Vec2>(&piece)) return PointOnSegment(*point, fence);
  if (const auto* segment = std::get_if<Segment2>(&piece)) return SegmentsMeet(*segment, fence);
  const auto& conic = std::get<Conic2>(piece);
  if (const auto chords = NearlyStraightChords(conic); !chords.empty()) {
    return std::any_of(chords.begin(), chords.end(), [&](const Segment2& chord) { return SegmentsMeet(chord, fence); });
  }
  return ConicMeetsSegment(conic, fence);
}

}  // namespace

namespace {

// The distance when it is at most limit; otherwise something above limit. Instances of
// blocks farther than the nearest piece found so far are not looked into.
double DistanceWithin(const Entity& entity, BlockGeometry& geometry, Vec2 p, double limit) {
  double nearest = kInfinity;
  for (const Piece2& piece : OwnFlatPieces(entity)) {
    nearest = std::min(nearest, PieceDistance(piece, p));
  }
  const auto placed = geometry.PlacementOf(entity);
  if (!placed) return nearest;
  geometry.Walk(
      placed->block, placed->toParent,
      [&](const Box3& box) {
        return BoxDistance(FlatBox(box), p) <= std::min(nearest, limit) ? BlockGeometry::Step::Enter
                                                                        : BlockGeometry::Step::Skip;
      },
      [&](const Piece& piece) {
        nearest = std::min(nearest, PieceDistance(ProjectXy(piece), p));
        return nearest == 0.0;  // nothing is nearer
      },
      placed->grid);
  return nearest;
}

// Whether some piece of the entity meets the test; block instances whose box misses are not
// looked into, and one whose box lies wholly inside where accept says so counts whole.
bool AnyPiece(const Entity& entity, BlockGeometry& geometry, const std::function<bool(const Box2&)>& boxMeets,
              const std::function<bool(const Box2&)>& boxAccepted,
              const std::function<bool(const Piece2&)>& pieceMeets) {
  const auto pieces = OwnFlatPieces(entity);  // for a reference: its attributes
  if (std::any_of(pieces.begin(), pieces.end(), pieceMeets)) return true;
  const auto placed = geometry.PlacementOf(entity);
  if (!placed) return false;
  return geometry.Walk(
      placed->block, placed->toParent,
      [&](const Box3& box) {
        const Box2 flat = FlatBox(box);
        if (!boxMeets(flat)) return BlockGeometry::Step::Skip;
        return boxAccepted(flat) ? BlockGeometry::Step::Accept : BlockGeometry::Step::Enter;
      },
      [&](const Piece& piece) { return pieceMeets(ProjectXy(piece)); }, placed->grid);
}

}  // namespace

double DistanceToPoint(const Entity& entity, BlockGeometry& geometry, Vec2 p) {
  return DistanceWithin(entity, geometry, p, kInfinity);
}

double DistanceToPoint(const Entity& entity, const Drawing& drawing, Vec2 p) {
  BlockGeometry geometry(drawing);
  return DistanceToPoint(entity, geometry, p);
}

std::optional<std::uint64_t> PickNearest(BlockGeometry& geometry, Vec2 p, double aperture) {
  std::optional<std::uint64_t> picked;
  double nearest = aperture;
  for (const Entity& entity : geometry.drawing().modelSpace) {
    const double distance = DistanceWithin(entity, geometry, p, nearest);
    if (distance <= nearest) {
      nearest = distance;
      picked = entity.handle;
    }
  }
  return picked;
}

std::optional<std::uint64_t> PickNearest(const Drawing& drawing, Vec2 p, double aperture) {
  BlockGeometry geometry(drawing);
  return PickNearest(geometry, p, aperture);
}

bool InsideWindow(const Entity& entity, BlockGeometry& geometry, const Box2& window) {
  const auto box = BoundingBox(entity, geometry);
  const Box2 area = Ordered(window);
  return box && Contains(area, Xy(box->min)) && Contains(area, Xy(box->max));
}

bool InsideWindow(const Entity& entity, const Drawing& drawing, const Box2& window) {
  BlockGeometry geometry(drawing);
  return InsideWindow(entity, geometry, window);
}

bool CrossesWindow(const Entity& entity, BlockGeometry& geometry, const Box2& window) {
  const Box2 area = Ordered(window);
  return AnyPiece(
      entity, geometry, [&](const Box2& box) { return BoxesMeet(box, area); },
      [&](const Box2& box) { return Contains(area, box.min) && Contains(area, box.max); },
      [&](const Piece2& piece) { return PieceMeetsBox(piece, area); });
}

bool CrossesWindow(const Entity& entity, const Drawing& drawing, const Box2& window) {
  BlockGeometry geometry(drawing);
  return CrossesWindow(entity, geometry, window);
}

bool CrossesFence(const Entity& entity, BlockGeometry& geometry, const std::vector<Vec2>& fence) {
  std::vector<Segment2> legs;
  for (std::size_t i = 0; i + 1 < fence.size(); ++i) legs.push_back({fence[i], fence[i + 1]});
  return AnyPiece(
      entity, geometry,
      [&](const Box2& box) {
        return std::any_of(legs.begin(), legs.end(), [&](const Segment2& leg) { return SegmentMeetsBox(leg, box); });
      },
      [](const Box2&) { return false; },
      [&](const Piece2& piece) {
        return std::any_of(legs.begin(), legs.end(),
                           [&](const Segment2& leg) { return PieceMeetsSegment(piece, leg); });
      });
}

bool CrossesFence(const Entity& entity, const Drawing& drawing, const std::vector<Vec2>& fence) {
  BlockGeometry geometry(drawing);
  return CrossesFence(entity, geometry, fence);
}

}  // namespace zelm::simcad
