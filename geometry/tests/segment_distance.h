#pragma once
// Plain distances for checking the spatial indexes against a scan of everything.

#include <algorithm>
#include <cmath>

#include "geometry/box.h"
#include "geometry/points.h"

namespace zelm::index_test {

inline double PointSegmentDistance(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

inline double Cross(const TAcadPoint& o, const TAcadPoint& a, const TAcadPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Zero where the segments cross, else the least distance from an end of one to the other.
inline double SegmentDistance(const TAcadPoint& p, const TAcadPoint& q, const TAcadPoint& a, const TAcadPoint& b) {
  const double d1 = Cross(a, b, p), d2 = Cross(a, b, q), d3 = Cross(p, q, a), d4 = Cross(p, q, b);
  if (((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) && ((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) return 0;
  return std::min({PointSegmentDistance(p, a, b), PointSegmentDistance(q, a, b), PointSegmentDistance(a, p, q),
                   PointSegmentDistance(b, p, q)});
}

// From the segment p-q to the nearest point of the box (zero where it reaches into the box).
inline double BoxSegmentDistance(const Box& box, const TAcadPoint& p, const TAcadPoint& q) {
  const auto inside = [&](const TAcadPoint& e) {
    return e.x >= box.minX && e.x <= box.maxX && e.y >= box.minY && e.y <= box.maxY;
  };
  if (inside(p) || inside(q)) return 0;
  const TAcadPoint c[] = {
      {box.minX, box.minY, 0}, {box.maxX, box.minY, 0}, {box.maxX, box.maxY, 0}, {box.minX, box.maxY, 0}};
  double d = HUGE_VAL;
  for (int k = 0; k < 4; ++k) d = std::min(d, SegmentDistance(p, q, c[k], c[(k + 1) % 4]));
  return d;
}

}  // namespace zelm::index_test
