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
  const double cx = 1000 * (unit(rng) - 0.5);
  const double cy = 1000 * (unit(rng) - 0.5);
  std::vector<Vertex> vertices;
  for (int i = 0; i < n; ++i) {
    // Jittered but ordered angles keep the polygon simple and star-shaped about the centre.
    const double angle = kTwoPi * (i + 0.5 * unit(rng)) / n;
    const double radius = 60 + 40 * unit(rng);
    const bool arc = unit(rng) < 0.5;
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
    const double bulge = i % 2 == 0 ? 0.0 : (i % 4 == 1 ? 0.2 : -0.2);
    vertices.push_back({radius * std::cos(angle), radius * std::sin(angle), bulge});
  }
  return Polyline(vertices);
}

PolylineReading ZigzagBand(int segments) {
  const int half = segments / 2;
  std::vector<Vertex> vertices;
  for (int i = 0; i < half; ++i) vertices.push_back({double(i), 0.02 * (i % 2), i % 2 == 0 ? 0.2 : -0.2});
  for (int i = segments - half - 1; i >= 0; --i)
    vertices.push_back({double(i), -1 - 0.02 * (i % 2), i % 2 == 0 ? 0.2 : -0.2});
  return Polyline(vertices);
}

PolylineReading RandomGridPolyline(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> count(2, 14);
  std::uniform_int_distribution<int> grid(-6, 6);
  std::uniform_int_distribution<int> kind(0, 5);
  const double bulges[] = {0.0, 1.0, -1.0, 0.4142135623730951, -0.3, 2.5};
  const double scale = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1e-3 : 5.0;
  const double shift = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? 1e9 : 0.0;
  const int n = count(rng);
  std::vector<Vertex> vertices;
  for (int i = 0; i < n; ++i)
    vertices.push_back({shift + scale * grid(rng), shift + scale * grid(rng), bulges[kind(rng)]});
  return Polyline(vertices, true);
}

PickedOutline OffsetAndResolve(const PolylineReading& polyline, double distance, DevelopmentLog& log) {
  PickedOutline outline = BuildSegmentLists(polyline);
  OffsetSegments(outline, distance, log);
  ResolveCorners(outline, log);
  return outline;
}

}  // namespace zelm::offset_shapes
