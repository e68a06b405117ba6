/*
 * Builds the polylines the offset tests feed the kernel, each as parallel vertex and bulge lists
 * where bulge i belongs to the segment from vertex i to the next. The fixed shapes are
 * counter-clockwise as written, and Reversed derives the clockwise form of any of them.
 * DistanceToOutline measures to the outline from the bulges alone, so kernel results can be
 * checked without the kernel's own geometry. OffsetAndResolve runs segment building, segment
 * offset and corner resolution in that order on one outline, with both later stages appending to
 * one log.
 */
#include "offset_shapes.h"

#include <algorithm>
#include <cmath>

#include "commands/offset/corner_resolution.h"
#include "commands/offset/segment_offset.h"
#include "geometry/points.h"

namespace zelm::offset_shapes {

PolylineReading Polyline(const std::vector<Vertex>& vertices, bool closed) {
  PolylineReading p;
  p.closed = closed;
  for (const Vertex& v : vertices) {
    p.vertices.push_back({v.x, v.y});
    p.bulges.push_back(v.bulge);
  }
  return p;
}

PolylineReading Reversed(const PolylineReading& polyline) {
  PolylineReading r;
  r.closed = polyline.closed;
  const std::size_t n = polyline.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Vertex n-1-i starts the segment that ended at it, whose bulge was on vertex n-2-i.
    r.vertices.push_back(polyline.vertices[n - 1 - i]);
    // Adding n before taking the index modulo n keeps the unsigned arithmetic from wrapping at i =
    // n-1, where n-2-i would be -1; e.g. n = 4 gives bulge indices 2, 1, 0, 3, so the new closing
    // segment from vertex 0 back to vertex 3 takes the old closing bulge. Negating keeps each arc
    // on the same side while it runs the other way.
    r.bulges.push_back(-polyline.bulges[(2 * n - 2 - i) % n]);
  }
  return r;
}

PolylineReading Rectangle20x10() { return Polyline({{0, 0}, {20, 0}, {20, 10}, {0, 10}}); }

PolylineReading LShape() { return Polyline({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}); }

PolylineReading Slot() { return Polyline({{0, 0}, {10, 0, 1}, {10, 10}, {0, 10, 1}}); }

PolylineReading NotchedBlock() { return Polyline({{0, 0}, {30, 0}, {30, 20}, {20, 20, -1}, {10, 20}, {0, 20}}); }

PolylineReading ArcPair(double firstBulge, double secondBulge) {
  return Polyline({{0, 0}, {20, 0}, {20, 10, firstBulge}, {10, 10, secondBulge}, {0, 10}});
}

PolylineReading RandomOutwardPolyline(std::mt19937_64& rng, bool counterClockwise) {
  std::uniform_int_distribution<int> count(3, 12);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = count(rng);
  // The centre lies within 500 of the origin on each axis.
  const double cx = 1000 * (unit(rng) - 0.5);
  const double cy = 1000 * (unit(rng) - 0.5);
  std::vector<Vertex> vertices;
  for (int i = 0; i < n; ++i) {
    // Jittered but ordered angles keep the polygon simple and star-shaped about the centre.
    const double angle = kTwoPi * (i + 0.5 * unit(rng)) / n;
    const double radius = 60 + 40 * unit(rng);
    const bool arc = unit(rng) < 0.5;
    // A positive bulge on this counter-clockwise ring puts the arc outside its chord; Reversed
    // negates it, so the clockwise form still bulges outward.
    const double bulge = arc ? 0.05 + 0.35 * unit(rng) : 0.0;
    vertices.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle), bulge});
  }
  const PolylineReading ccw = Polyline(vertices);
  return counterClockwise ? ccw : Reversed(ccw);
}

PolylineReading WavyRing(int segments) {
  std::vector<Vertex> vertices;
  for (int i = 0; i < segments; ++i) {
    const double angle = kTwoPi * i / segments;
    const double radius = 10000 * (1 + 0.1 * std::sin(7 * angle));
    // Even segments are lines; odd ones alternate +0.2 and -0.2, so i = 1, 3, 5 give 0.2, -0.2,
    // 0.2.
    const double bulge = i % 2 == 0 ? 0.0 : (i % 4 == 1 ? 0.2 : -0.2);
    vertices.push_back({radius * std::cos(angle), radius * std::sin(angle), bulge});
  }
  return Polyline(vertices);
}

PolylineReading ZigzagBand(int segments) {
  const int half = segments / 2;
  std::vector<Vertex> vertices;
  for (int i = 0; i < half; ++i) vertices.push_back({double(i), 0.02 * (i % 2), i % 2 == 0 ? 0.2 : -0.2});
  // The bottom row runs right to left back to x = 0 and takes the extra vertex when segments is
  // odd, so the two loops push segments vertices in all.
  for (int i = segments - half - 1; i >= 0; --i)
    vertices.push_back({double(i), -1 - 0.02 * (i % 2), i % 2 == 0 ? 0.2 : -0.2});
  return Polyline(vertices);
}

PolylineReading ArcZigzag(int segments, bool alongY) {
  const int zigzag = segments - 2;
  std::vector<Vertex> vertices;
  for (int i = 0; i < zigzag; ++i) vertices.push_back({double(i), double(i % 2), i % 2 == 0 ? 0.3 : -0.3});
  // With the last zigzag bulge zeroed, the drop to the far edge is a line, as are the far edge and
  // the closing segment back to (0, 0).
  vertices.back().bulge = 0;
  vertices.push_back({double(zigzag - 1), -5});
  vertices.push_back({0, -5});
  if (alongY)
    for (Vertex& v : vertices) std::swap(v.x, v.y);
  return Polyline(vertices);
}

PolylineReading BumpsAndTeeth(int bumps, double lift) {
  std::vector<Vertex> top;
  for (int i = bumps - 1; i >= 0; --i) {
    // Each group is laid right to left, so bump i's arc ends at (2i, 0), where the next group, or
    // the closing (0, 0), begins.
    top.push_back({2.0 * i + 2, 0});
    top.push_back({2.0 * i + 1.5, 0.501 + lift});
    top.push_back({2.0 * i + 1, 0, 1});  // to (2i, 0) over the top, its middle at (2i + 0.5, 0.5)
  }
  top.push_back({0, 0});
  top.push_back({0, -5});
  // The last vertex closes back to (2 * bumps, 0), the first one pushed.
  top.push_back({2.0 * bumps, -5});
  return Polyline(top);
}

PolylineReading CrossingStar(std::mt19937_64& rng, int points, int step) {
  std::uniform_real_distribution<double> radius(5, 10);
  std::uniform_real_distribution<double> bulge(-0.5, 0.5);
  std::vector<Vertex> vertices;
  for (int i = 0; i < points; ++i) {
    // Visiting every step-th angle makes the sides cross one another.
    const double angle = kTwoPi * ((i * step) % points) / points;
    const double r = radius(rng);
    vertices.push_back({r * std::cos(angle), r * std::sin(angle), bulge(rng)});
  }
  return Polyline(vertices);
}

PolylineReading Scaled(PolylineReading polyline, double factor) {
  // Bulges stay as they are: a bulge is a ratio of lengths and does not change under uniform
  // scaling.
  for (FPoint2d& v : polyline.vertices) v = {v[0] * factor, v[1] * factor};
  return polyline;
}

PolylineReading RandomGridPolyline(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> count(2, 14);
  std::uniform_int_distribution<int> grid(-6, 6);
  std::uniform_int_distribution<int> kind(0, 5);
  const double bulges[] = {0.0, 1.0, -1.0, 0.4142135623730951, -0.3, 2.5};
  // One polyline in four is drawn at scale 1e-3 rather than 5, and one in five is shifted by 1e9
  // on both axes.
  const double scale = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1e-3 : 5.0;
  const double shift = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? 1e9 : 0.0;
  const int n = count(rng);
  std::vector<Vertex> vertices;
  for (int i = 0; i < n; ++i)
    vertices.push_back({shift + scale * grid(rng), shift + scale * grid(rng), bulges[kind(rng)]});
  return Polyline(vertices, true);
}

double DistanceToOutline(const FPoint2d& p, const PolylineReading& polyline) {
  double best = INFINITY;
  const std::size_t n = polyline.vertices.size();
  // Every vertex starts a segment to the next one, the last wrapping to the first, whatever closed
  // says.
  for (std::size_t i = 0; i < n; ++i) {
    const FPoint2d a = polyline.vertices[i];
    const FPoint2d b = polyline.vertices[(i + 1) % n];
    const double bulge = polyline.bulges[i];
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double chord = std::hypot(ex, ey);
    if (bulge == 0) {
      // Clamping t to 0..1 makes points beyond a line's ends measure to the nearer end.
      const double t = std::clamp(((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / (chord * chord), 0.0, 1.0);
      best = std::min(best, std::hypot(p[0] - a[0] - t * ex, p[1] - a[1] - t * ey));
      continue;
    }
    // Centre on the left of a->b for a positive bulge; the arc spans 4 atan(bulge) from a.
    const double theta = 4 * std::atan(bulge);
    // For |theta| beyond pi (|bulge| above 1), the cosine below turns negative and moves the
    // centre across the chord. E.g. bulge 1 on a chord of 10: theta = pi, radius 5, toCentre 0, so
    // the centre is the chord's midpoint.
    const double radius = chord / (2 * std::sin(std::abs(theta) / 2));
    const double toCentre = radius * std::cos(std::abs(theta) / 2) * (bulge > 0 ? 1 : -1);
    const FPoint2d c{(a[0] + b[0]) / 2 - ey / chord * toCentre, (a[1] + b[1]) / 2 + ex / chord * toCentre};
    const double from = std::atan2(a[1] - c[1], a[0] - c[0]);
    double along = std::atan2(p[1] - c[1], p[0] - c[0]) - from;
    // Angle from a towards b, in the arc's own turning sense.
    if (bulge < 0) along = -along;
    // Two atan2 values differ by at most 2pi either way; adding 4pi makes the value positive, so
    // fmod leaves it in [0, 2pi).
    along = std::fmod(along + 4 * kPi, kTwoPi);
    // Inside the sweep the nearest point lies on the radius through p; outside it, the nearer end
    // point is.
    if (along <= std::abs(theta)) best = std::min(best, std::abs(std::hypot(p[0] - c[0], p[1] - c[1]) - radius));
    else best = std::min({best, std::hypot(p[0] - a[0], p[1] - a[1]), std::hypot(p[0] - b[0], p[1] - b[1])});
  }
  return best;
}

PickedOutline OffsetAndResolve(const PolylineReading& polyline, double distance, DevelopmentLog& log) {
  PickedOutline outline = BuildSegmentLists(polyline);
  OffsetSegments(outline, distance, log);
  // Corners are cut on the already offset segments, so this must follow OffsetSegments.
  ResolveCorners(outline, log);
  return outline;
}

}  // namespace zelm::offset_shapes
