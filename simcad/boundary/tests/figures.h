#pragma once
// Small figures for the boundary tests, built as the pieces entities resolve to.

#include <cmath>
#include <numbers>
#include <vector>

#include "simcad/boundary/boundary.h"

namespace zelm::simcad::testing {

inline constexpr double kPi = std::numbers::pi;

using Pieces = std::vector<Piece2>;

inline Piece2 Seg(double x0, double y0, double x1, double y1) { return Segment2{{x0, y0}, {x1, y1}}; }

// Counter-clockwise from angle `from` by `sweep` (radians).
inline Piece2 ArcAt(double cx, double cy, double r, double from, double sweep) {
  return Conic2{{cx, cy}, {r, 0}, {0, r}, from, sweep};
}

inline Piece2 CircleAt(double cx, double cy, double r) { return ArcAt(cx, cy, r, 0, 2 * kPi); }

// A closed polygon through the points, as lines.
inline void AddPolygon(Pieces& pieces, const std::vector<Vec2>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[(i + 1) % points.size()];
    pieces.push_back(Seg(a.x, a.y, b.x, b.y));
  }
}

inline void AddRectangle(Pieces& pieces, double x0, double y0, double x1, double y1) {
  AddPolygon(pieces, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The area enclosed by a loop with bulges, signed: positive counter-clockwise. Taken about the
// first vertex, so that far-off coordinates cost no precision.
inline double LoopArea(const BoundaryLoop& loop) {
  double area = 0;
  const Vec2 o = loop.empty() ? Vec2{} : loop[0].point;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Vec2 a{loop[i].point.x - o.x, loop[i].point.y - o.y};
    const Vec2 b{loop[(i + 1) % loop.size()].point.x - o.x, loop[(i + 1) % loop.size()].point.y - o.y};
    area += (a.x * b.y - b.x * a.y) / 2;
    const double bulge = loop[i].bulge;
    if (bulge != 0) {
      const double turn = 4 * std::atan(std::abs(bulge));
      const double chord = std::hypot(b.x - a.x, b.y - a.y);
      const double r = chord / 2 / std::sin(turn / 2);
      area += std::copysign(r * r * (turn - std::sin(turn)) / 2, bulge);
    }
  }
  return area;
}

// A Z_ELMAR-like result: each side of the polygon moved outward by d, and a circle of radius d
// about every vertex; the outer outline of the union is the polygon's rounded offset.
inline void AddRoundedOffset(Pieces& pieces, const std::vector<Vec2>& polygon, double d) {
  const std::size_t n = polygon.size();
  double twice = 0;
  for (std::size_t i = 0; i < n; ++i) {
    twice += polygon[i].x * polygon[(i + 1) % n].y - polygon[(i + 1) % n].x * polygon[i].y;
  }
  const double outward = twice > 0 ? 1 : -1;  // right of a counter-clockwise side
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = polygon[i];
    const Vec2 b = polygon[(i + 1) % n];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double nx = outward * (b.y - a.y) / length * d;
    const double ny = -outward * (b.x - a.x) / length * d;
    pieces.push_back(Seg(a.x + nx, a.y + ny, b.x + nx, b.y + ny));
    pieces.push_back(CircleAt(a.x, a.y, d));
  }
}

}  // namespace zelm::simcad::testing
