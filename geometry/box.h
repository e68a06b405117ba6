#pragma once
// Axis-aligned boxes in the plane: the extents of points and segments, and what the spatial
// indexes sort. A box holds its bounds, edges included. The empty box holds nothing; it is
// what a Box starts as, so that adding points to it gives exactly their bounds.

#include <algorithm>
#include <cmath>

#include "geometry/points.h"

namespace zelm {

struct Box {
  // Empty: the low bounds above the high ones.
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;

  bool IsEmpty() const { return minX > maxX || minY > maxY; }

  // Of a box that is not empty.
  double Width() const { return maxX - minX; }
  double Height() const { return maxY - minY; }
  double Area() const { return Width() * Height(); }

  // The first point sets all four bounds; later ones widen them with std::min and std::max,
  // which keep the bound they have when the new coordinate is NaN.
  void Add(double x, double y) {
    if (IsEmpty()) {
      minX = maxX = x;
      minY = maxY = y;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  void Add(const TAcadPoint& p) { Add(p.x, p.y); }
  void Add(const FPoint2d& p) { Add(p[0], p[1]); }
  // Adding the empty box changes nothing.
  void Add(const Box& b) {
    minX = std::min(minX, b.minX);
    minY = std::min(minY, b.minY);
    maxX = std::max(maxX, b.maxX);
    maxY = std::max(maxY, b.maxY);
  }
};

// The box of the segment p-q.
inline Box BoxOf(const FPoint2d& p, const FPoint2d& q) {
  return {std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]), std::max(p[1], q[1])};
}
inline Box BoxOf(const TAcadPoint& p, const TAcadPoint& q) {
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// Boxes that touch overlap; the empty box overlaps nothing.
inline bool Overlaps(const Box& a, const Box& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

inline bool IsFinite(const Box& b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
}

}  // namespace zelm
