#include "geometry/ring_region.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zelm {
namespace {

// An angle brought into [0, 2pi).
double Turned(double angle) {
  const double a = std::fmod(angle, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// How far the direction `angle` lies from the arc's start, turning the way the arc runs.
double AlongArc(const RingPiece& arc, double angle) {
  return Turned(arc.sweep > 0 ? angle - arc.start : arc.start - angle);
}

bool InSpan(const RingPiece& arc, double angle) { return AlongArc(arc, angle) <= std::fabs(arc.sweep); }

// The arc of a bulge: its centre lies on the chord's perpendicular bisector, (b^2 - 1) / 4b of the
// chord to the right of it (b the bulge), and its radius is the chord times (1 + b^2) / 4|b|.
RingPiece PieceOf(const FPoint2d& from, const FPoint2d& to, double bulge, double flatness) {
  RingPiece piece{from, to};
  const double vx = to[0] - from[0], vy = to[1] - from[1];
  const double chord = std::hypot(vx, vy);
  // The arc strays |b| times half the chord from it.
  if (!std::isfinite(bulge) || !(std::fabs(bulge) * chord / 2 > flatness)) return piece;
  const double k = (bulge * bulge - 1) / (4 * bulge);
  piece.straight = false;
  piece.centre = {(from[0] + to[0]) / 2 + k * vy, (from[1] + to[1]) / 2 - k * vx};
  piece.radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
  piece.start = std::atan2(from[1] - piece.centre[1], from[0] - piece.centre[0]);
  piece.sweep = 4 * std::atan(bulge);
  return piece;
}

// The piece's ends and the points of its circle at the four axis directions that it passes.
Box BoxOfPiece(const RingPiece& piece) {
  Box box = BoxOf(piece.from, piece.to);
  if (piece.straight) return box;
  const double cx = piece.centre[0], cy = piece.centre[1], r = piece.radius;
  // The angles of the top and bottom as the crossings take them, so that the box holds every
  // point they split the arc at.
  for (const auto& [angle, extreme] : {std::pair{0.0, FPoint2d{cx + r, cy}}, std::pair{kHalfPi, FPoint2d{cx, cy + r}},
                                       std::pair{kPi, FPoint2d{cx - r, cy}}, std::pair{-kHalfPi, FPoint2d{cx, cy - r}}})
    if (InSpan(piece, angle)) box.Add(extreme);
  return box;
}

double DistanceTo(const RingPiece& piece, const FPoint2d& p) {
  const double wx = p[0] - piece.from[0], wy = p[1] - piece.from[1];
  if (piece.straight) {
    const double vx = piece.to[0] - piece.from[0], vy = piece.to[1] - piece.from[1];
    const double length2 = vx * vx + vy * vy;
    const double t = length2 > 0 ? std::clamp((wx * vx + wy * vy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(wx - t * vx, wy - t * vy);
  }
  const double dx = p[0] - piece.centre[0], dy = p[1] - piece.centre[1];
  if (InSpan(piece, std::atan2(dy, dx))) return std::fabs(std::hypot(dx, dy) - piece.radius);
  return std::min(std::hypot(wx, wy), std::hypot(p[0] - piece.to[0], p[1] - piece.to[1]));
}

// Crossings of the ray from p towards growing x. A piece crosses the ray's line where one of its
// ends lies above the line and the other not, so that the two pieces at a vertex on the line
// count it once when the ring passes through and not at all when it turns back.
int CrossingsRightOf(const RingPiece& piece, const FPoint2d& p) {
  const double py = p[1];
  if (piece.straight) {
    const FPoint2d& a = piece.from;
    const FPoint2d& b = piece.to;
    if ((a[1] > py) == (b[1] > py)) return 0;
    return a[0] + (py - a[1]) * (b[0] - a[0]) / (b[1] - a[1]) > p[0] ? 1 : 0;
  }
  // Split at the circle's top and bottom where the arc passes them, the arc runs one way in y
  // between its points, on one half of the circle: counter-clockwise it rises on the right half.
  const double cx = piece.centre[0], cy = piece.centre[1], r = piece.radius;
  std::array<std::pair<double, FPoint2d>, 2> turns;
  std::size_t n = 0;
  for (const auto& [angle, y] : {std::pair{kHalfPi, cy + r}, std::pair{-kHalfPi, cy - r}}) {
    const double along = AlongArc(piece, angle);
    if (along > 0 && along < std::fabs(piece.sweep)) turns[n++] = {along, FPoint2d{cx, y}};
  }
  if (n == 2 && turns[1].first < turns[0].first) std::swap(turns[0], turns[1]);
  std::array<FPoint2d, 4> points{piece.from};
  for (std::size_t i = 0; i < n; ++i) points[i + 1] = turns[i].second;
  points[n + 1] = piece.to;

  int count = 0;
  const double dy = py - cy;
  for (std::size_t i = 0; i <= n; ++i) {
    const FPoint2d& u = points[i];
    const FPoint2d& v = points[i + 1];
    if ((u[1] > py) == (v[1] > py)) continue;
    const bool rightHalf = (v[1] > u[1]) == (piece.sweep > 0);
    const double h = std::sqrt(std::max(0.0, (r - dy) * (r + dy)));
    if ((rightHalf ? cx + h : cx - h) > p[0]) ++count;
  }
  return count;
}

bool Holds(const Box& box, const FPoint2d& p) {
  return box.minX <= p[0] && p[0] <= box.maxX && box.minY <= p[1] && p[1] <= box.maxY;
}

// Whether the piece has a point in the box, edges included.
bool Meets(const RingPiece& piece, const Box& box) {
  if (Holds(box, piece.from) || Holds(box, piece.to)) return true;
  if (piece.straight) {
    if (!Overlaps(BoxOf(piece.from, piece.to), box)) return false;
    // The segment's line passes the box unless all four corners lie on one side of it.
    const double vx = piece.to[0] - piece.from[0], vy = piece.to[1] - piece.from[1];
    int above = 0, below = 0;
    for (const double x : {box.minX, box.maxX})
      for (const double y : {box.minY, box.maxY}) {
        const double side = vx * (y - piece.from[1]) - vy * (x - piece.from[0]);
        above += side > 0;
        below += side < 0;
      }
    return above < 4 && below < 4;
  }
  // With neither end in the box, the arc meets it where it crosses one of the box's sides: a side
  // `across` from the centre, running from `low` to `high`, the centre at `middle` along it.
  const auto crosses = [&piece](double across, double low, double high, double middle, bool upright) {
    const double r = piece.radius;
    if (!(std::fabs(across) <= r)) return false;
    const double h = std::sqrt((r - across) * (r + across));
    for (const double along : {-h, h})
      if (low <= middle + along && middle + along <= high &&
          InSpan(piece, upright ? std::atan2(along, across) : std::atan2(across, along)))
        return true;
    return false;
  };
  const double cx = piece.centre[0], cy = piece.centre[1];
  return crosses(box.minX - cx, box.minY, box.maxY, cy, true) || crosses(box.maxX - cx, box.minY, box.maxY, cy, true) ||
         crosses(box.minY - cy, box.minX, box.maxX, cx, false) || crosses(box.maxY - cy, box.minX, box.maxX, cx, false);
}

FPoint2d PointAt(const RingPiece& piece, double t) {
  if (t == 0) return piece.from;
  if (t == 1) return piece.to;
  if (piece.straight)
    return {piece.from[0] + t * (piece.to[0] - piece.from[0]), piece.from[1] + t * (piece.to[1] - piece.from[1])};
  const double a = piece.start + t * piece.sweep;
  return {piece.centre[0] + piece.radius * std::cos(a), piece.centre[1] + piece.radius * std::sin(a)};
}

// Where on the arc, as a share of its sweep, a point of its circle lies; above 1 off the arc.
double ShareOfArc(const RingPiece& arc, const FPoint2d& p) {
  return AlongArc(arc, std::atan2(p[1] - arc.centre[1], p[0] - arc.centre[0])) / std::fabs(arc.sweep);
}

// The parameters along the straight piece p0 + u (p1 - p0) where its line meets a circle.
int LineMeetsCircle(const FPoint2d& p0, const FPoint2d& p1, const FPoint2d& centre, double radius,
                    std::array<double, 2>& u) {
  const double wx = p1[0] - p0[0], wy = p1[1] - p0[1];
  const double ox = p0[0] - centre[0], oy = p0[1] - centre[1];
  const double a = wx * wx + wy * wy;
  const double b = wx * ox + wy * oy;
  const double c = ox * ox + oy * oy - radius * radius;
  const double discriminant = b * b - a * c;
  if (!(a > 0) || discriminant < 0) return 0;
  const double root = std::sqrt(discriminant);
  u = {(-b - root) / a, (-b + root) / a};
  return 2;
}

// Where the path meets the ring piece, as parameters along the path (0 at its start, 1 at its
// end), appended. Meetings are taken generously on the ring piece (within tol of it), so that
// one at a ring vertex is not lost between the two pieces there; a parameter too many only cuts
// a stretch in two. Where the two run along each other they do not cross, and the stretch lies
// on the ring.
void AddMeetings(const RingPiece& path, const RingPiece& ring, double tol, std::vector<double>& along) {
  const auto onPath = [&along](double t) {
    if (t >= 0 && t <= 1) along.push_back(t);
  };
  const auto onRing = [&ring, tol](const FPoint2d& p) { return DistanceTo(ring, p) <= tol; };
  std::array<double, 2> u{};
  if (path.straight && ring.straight) {
    const double dx = path.to[0] - path.from[0], dy = path.to[1] - path.from[1];
    const double ex = ring.to[0] - ring.from[0], ey = ring.to[1] - ring.from[1];
    const double denominator = dx * ey - dy * ex;
    if (denominator == 0) return;
    const double cx = ring.from[0] - path.from[0], cy = ring.from[1] - path.from[1];
    const double t = (cx * ey - cy * ex) / denominator;
    const double s = (cx * dy - cy * dx) / denominator;
    const double slack = tol / std::hypot(ex, ey);
    if (s >= -slack && s <= 1 + slack) onPath(t);
  } else if (path.straight) {
    const int n = LineMeetsCircle(path.from, path.to, ring.centre, ring.radius, u);
    for (int i = 0; i < n; ++i)
      if (onRing(PointAt(path, u[static_cast<std::size_t>(i)]))) onPath(u[static_cast<std::size_t>(i)]);
  } else if (ring.straight) {
    const int n = LineMeetsCircle(ring.from, ring.to, path.centre, path.radius, u);
    for (int i = 0; i < n; ++i) {
      const FPoint2d p = PointAt(ring, u[static_cast<std::size_t>(i)]);
      if (onRing(p)) onPath(ShareOfArc(path, p));
    }
  } else {
    const double kx = ring.centre[0] - path.centre[0], ky = ring.centre[1] - path.centre[1];
    const double d = std::hypot(kx, ky);
    const double r1 = path.radius, r2 = ring.radius;
    if (!(d > 0) || d > r1 + r2 || d < std::fabs(r1 - r2)) return;
    const double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    for (const double side : {-1.0, 1.0}) {
      const FPoint2d p{path.centre[0] + (a * kx - side * h * ky) / d, path.centre[1] + (a * ky + side * h * kx) / d};
      if (onRing(p)) onPath(ShareOfArc(path, p));
    }
  }
}

bool IsFinite(const FPoint2d& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

bool IsWide(const std::vector<BulgeVertex>& ring) {
  Box box;
  for (const BulgeVertex& v : ring)
    if (IsFinite(v.point)) box.Add(v.point);
  return !box.IsEmpty() && box.Width() > box.Height();
}

std::vector<RingPiece> PiecesOf(const std::vector<BulgeVertex>& ring, double flatness, bool swapped) {
  std::vector<BulgeVertex> vertices;
  for (const BulgeVertex& v : ring)
    if (IsFinite(v.point)) vertices.push_back(swapped ? BulgeVertex{{v.point[1], v.point[0]}, -v.bulge} : v);
  std::vector<RingPiece> pieces;
  for (std::size_t i = 0; i < vertices.size(); ++i)
    pieces.push_back(
        PieceOf(vertices[i].point, vertices[(i + 1) % vertices.size()].point, vertices[i].bulge, flatness));
  return pieces;
}

std::vector<Box> BoxesOf(const std::vector<RingPiece>& pieces) {
  std::vector<Box> boxes;
  for (const RingPiece& piece : pieces) boxes.push_back(BoxOfPiece(piece));
  return boxes;
}

}  // namespace

RingRegion::RingRegion(const std::vector<BulgeVertex>& ring, double tol)
    : tol_(tol),
      swapped_(IsWide(ring)),
      pieces_(PiecesOf(ring, tol, swapped_)),
      rows_(BoxesOf(pieces_), StripIndex::Across::Y) {
  reach_ = -HUGE_VAL;
  for (const RingPiece& piece : pieces_) reach_ = std::max(reach_, BoxOfPiece(piece).maxX);
}

bool RingRegion::Encloses(const FPoint2d& p) const {
  if (!(p[0] <= reach_)) return false;
  std::vector<std::int32_t> found;
  rows_.Find(Box{p[0], p[1], reach_, p[1]}, found);
  int crossings = 0;
  for (const std::int32_t i : found) crossings += CrossingsRightOf(pieces_[static_cast<std::size_t>(i)], p);
  return crossings % 2 == 1;
}

RingPlace RingRegion::Locate(const FPoint2d& point) const { return LocateStored(Stored(point)); }

RingPlace RingRegion::LocateStored(const FPoint2d& p) const {
  std::vector<std::int32_t> found;
  rows_.Find(Box{p[0] - tol_, p[1] - tol_, p[0] + tol_, p[1] + tol_}, found);
  for (const std::int32_t i : found)
    if (DistanceTo(pieces_[static_cast<std::size_t>(i)], p) <= tol_) return RingPlace::On;
  return Encloses(p) ? RingPlace::Inside : RingPlace::Outside;
}

RingPlace RingRegion::Locate(const Box& box) const {
  Box b = swapped_ ? Box{box.minY, box.minX, box.maxY, box.maxX} : box;
  // Drawn in by tol on every side, down to its middle where it is narrower than that.
  const auto drawIn = [this](double& low, double& high) {
    const double middle = low + (high - low) / 2;
    low = std::min(low + tol_, middle);
    high = std::max(high - tol_, middle);
  };
  drawIn(b.minX, b.maxX);
  drawIn(b.minY, b.maxY);
  std::vector<std::int32_t> found;
  rows_.Find(b, found);
  for (const std::int32_t i : found)
    if (Meets(pieces_[static_cast<std::size_t>(i)], b)) return RingPlace::On;
  // The ring misses the drawn-in box: all of it lies on the side of its middle.
  const FPoint2d middle{b.minX + (b.maxX - b.minX) / 2, b.minY + (b.maxY - b.minY) / 2};
  return Encloses(middle) ? RingPlace::Inside : RingPlace::Outside;
}

bool RingRegion::Covers(const FPoint2d& from, const FPoint2d& to, double bulge) const {
  const RingPiece path = PieceOf(Stored(from), Stored(to), swapped_ ? -bulge : bulge, tol_);
  Box near = BoxOfPiece(path);
  near = {near.minX - tol_, near.minY - tol_, near.maxX + tol_, near.maxY + tol_};
  std::vector<std::int32_t> found;
  rows_.Find(near, found);
  std::vector<double> along{0, 1};
  for (const std::int32_t i : found) AddMeetings(path, pieces_[static_cast<std::size_t>(i)], tol_, along);
  std::sort(along.begin(), along.end());
  for (std::size_t k = 0; k < along.size(); ++k) {
    if (LocateStored(PointAt(path, along[k])) == RingPlace::Outside) return false;
    if (k + 1 < along.size() && along[k + 1] > along[k] &&
        LocateStored(PointAt(path, along[k] + (along[k + 1] - along[k]) / 2)) == RingPlace::Outside)
      return false;
  }
  return true;
}

}  // namespace zelm
