#include "simcad/shapes/area.h"

#include <cmath>
#include <vector>

#include "simcad/shapes/pieces.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

struct PlaneVertex {
  Vec2 point;
  double bulge = 0.0;
};

// angle − sin(angle). For a small angle the two nearly cancel and the difference, of the order
// angle³/6, would be rounding noise: there the Taylor series is summed instead.
double AngleLessSine(double angle) {
  if (std::abs(angle) >= 1.0) return angle - std::sin(angle);
  const double square = angle * angle;
  double term = angle * square / 6.0;  // angle³/3!
  double sum = 0.0;
  for (int n = 4; sum + term != sum; n += 2) {
    sum += term;
    term *= -square / (n * (n + 1));
  }
  return sum;
}

// Between a circular arc turning by angle and its chord.
double CircularSegmentArea(double radius, double angle) { return radius * radius / 2.0 * AngleLessSine(angle); }

// Signed like the shoelace terms: a positive bulge adds on a counter-clockwise boundary.
double BulgeSegmentArea(Vec2 from, Vec2 to, double bulge) {
  const double chord = Length(to - from);
  if (bulge == 0.0 || chord == 0.0) return 0.0;
  const double radius = chord * (1.0 + bulge * bulge) / (4.0 * std::abs(bulge));
  return std::copysign(CircularSegmentArea(radius, 4.0 * std::atan(std::abs(bulge))), bulge);
}

double EdgeArea(const PlaneVertex& from, Vec2 to, double bulge) {
  return Cross(from.point, to) / 2.0 + BulgeSegmentArea(from.point, to, bulge);
}

// The shoelace terms are taken about the first vertex: about the origin, the products of far
// coordinates would dwarf a small area and cancel to rounding noise.
double EnclosedArea(std::vector<PlaneVertex> vertices, bool closed) {
  if (vertices.size() < 2) return 0.0;
  const Vec2 origin = vertices.front().point;
  for (PlaneVertex& vertex : vertices) vertex.point = vertex.point - origin;
  double area = 0.0;
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    area += EdgeArea(vertices[i], vertices[i + 1].point, vertices[i].bulge);
  }
  area += EdgeArea(vertices.back(), vertices.front().point, closed ? vertices.back().bulge : 0.0);
  return std::abs(area);
}

// Half the length of the vector area (Newell): the area of a planar loop in any orientation,
// also about the first vertex.
double LoopArea(const std::vector<PolyVertex>& vertices) {
  if (vertices.empty()) return 0.0;
  const Vec3 origin = vertices.front().point;
  Vec3 twice{};
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    twice = twice + Cross(vertices[i].point - origin, vertices[(i + 1) % vertices.size()].point - origin);
  }
  return Length(twice) / 2.0;
}

struct AreaOf {
  std::optional<double> operator()(const Circle& circle) const { return kPi * circle.radius * circle.radius; }
  std::optional<double> operator()(const Arc& arc) const {
    return CircularSegmentArea(arc.radius, SweepBetween(arc.startAngle, arc.endAngle));
  }
  std::optional<double> operator()(const Ellipse& ellipse) const {
    // The affine image of a circular segment: scaled by a·b/r².
    const double a = Length(ellipse.majorAxis);
    return ellipse.ratio * CircularSegmentArea(a, SweepBetween(ellipse.startParam, ellipse.endParam));
  }
  std::optional<double> operator()(const LwPolyline& polyline) const {
    std::vector<PlaneVertex> vertices;
    for (const LwVertex& vertex : polyline.vertices) {
      vertices.push_back({{vertex.x, vertex.y}, vertex.bulge});
    }
    return EnclosedArea(vertices, polyline.closed);
  }
  std::optional<double> operator()(const Polyline& polyline) const {
    if (polyline.is3d) return LoopArea(polyline.vertices);
    std::vector<PlaneVertex> vertices;
    for (const PolyVertex& vertex : polyline.vertices) {
      vertices.push_back({Xy(vertex.point), vertex.bulge});
    }
    return EnclosedArea(vertices, polyline.closed);
  }
  template <typename Other>
  std::optional<double> operator()(const Other&) const {
    return std::nullopt;
  }
};

}  // namespace

std::optional<double> Area(const Entity& entity) { return std::visit(AreaOf{}, entity.shape); }

}  // namespace zelm::simcad
