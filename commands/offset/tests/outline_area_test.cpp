// Z_ELMAR end to end on the stand-in CAD: the outline the CAD's boundary command leaves is the
// true rounded offset. Convex polygons against the closed formula, others against the outer
// boundary of GEOS's round buffer; outlines with arcs also vertex by vertex against the distance.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "commands/offset/z_elmar.h"
#include "commands/testing/command_host.h"
#include "offset_shapes.h"
#include "simcad/shapes/area.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using XY = std::vector<std::pair<double, double>>;

LwPolyline Polygon(const XY& xy) {
  LwPolyline p;
  p.closed = true;
  for (const auto& [x, y] : xy) p.vertices.push_back(LwVertex{x, y, 0, 0, 0});
  return p;
}

LwPolyline Picked(const PolylineReading& reading) {
  LwPolyline p;
  p.closed = reading.closed;
  for (std::size_t i = 0; i < reading.vertices.size(); ++i)
    p.vertices.push_back(LwVertex{reading.vertices[i][0], reading.vertices[i][1], reading.bulges[i], 0, 0});
  return p;
}

// The one entity Z_ELMAR leaves when it deletes its construction: the outline.
Entity RunZElmar(const LwPolyline& picked, const std::string& pick, double distance) {
  testing::CommandHost host;
  host.Add(picked);
  host.Answer(pick);
  host.form.Edit1.Text = std::to_string(distance);
  host.form.CheckBox4.Checked = true;
  const std::set<std::uint64_t> before = host.Handles();
  host.Run(kZElmarFrame, ZElmar);
  EXPECT_FALSE(host.LastDiscardedError()) << *host.LastDiscardedError();
  const std::vector<Entity> created = host.CreatedSince(before);
  EXPECT_EQ(host.Handles().size(), before.size() + 1);
  if (created.size() != 1) return Entity{};
  return created[0];
}

double Outline(const Entity& e) {
  const auto* p = std::get_if<LwPolyline>(&e.shape);
  EXPECT_TRUE(p && p->closed);
  // Round corners are arcs of the polyline, not chains of chords.
  EXPECT_TRUE(p && std::any_of(p->vertices.begin(), p->vertices.end(), [](const LwVertex& v) { return v.bulge != 0; }));
  return Area(e).value_or(0.0);
}

// A closed polygon, the pick on its outline and the offset distance.
struct PolygonCase {
  const char* name;
  XY xy;
  const char* pick;
  double d;
};

TEST(OffsetOutlineArea, ConvexPolygonsGrowByPerimeterAndOneCircle) {
  const PolygonCase cases[] = {
      {"rectangle", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, "pick 5,0", 2},
      {"pentagon", {{0, 0}, {30, -4}, {41, 17}, {18, 33}, {-6, 20}}, "pick 15,-2", 3.5},
      {"triangle, clockwise", {{0, 0}, {5, 40}, {60, 1}}, "pick 2.5,20", 1.25},
  };
  for (const PolygonCase& c : cases) {
    double area = 0, perimeter = 0;
    for (std::size_t i = 0; i < c.xy.size(); ++i) {
      const auto [x0, y0] = c.xy[i];
      const auto [x1, y1] = c.xy[(i + 1) % c.xy.size()];
      area += (x0 * y1 - x1 * y0) / 2;
      perimeter += std::hypot(x1 - x0, y1 - y0);
    }
    const double expected = std::abs(area) + perimeter * c.d + std::numbers::pi * c.d * c.d;
    const double got = Outline(RunZElmar(Polygon(c.xy), c.pick, c.d));
    EXPECT_NEAR(got / expected, 1.0, 1e-9) << c.name << ": " << got << " vs " << expected;
  }
}

// The points, the first repeated at the end when closing a ring.
GEOSCoordSequence* Sequence(GEOSContextHandle_t h, const XY& xy, bool close) {
  const std::size_t n = xy.size() + (close ? 1 : 0);
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
  for (std::size_t i = 0; i < n; ++i) {
    GEOSCoordSeq_setX_r(h, seq, static_cast<unsigned>(i), xy[i % xy.size()].first);
    GEOSCoordSeq_setY_r(h, seq, static_cast<unsigned>(i), xy[i % xy.size()].second);
  }
  return seq;
}

// The area inside g's exterior ring; g is destroyed.
double ExteriorArea(GEOSContextHandle_t h, GEOSGeometry* g) {
  GEOSGeometry* outer = GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, g)), nullptr, 0);
  double area = 0;
  GEOSArea_r(h, outer, &area);
  GEOSGeom_destroy_r(h, outer);
  GEOSGeom_destroy_r(h, g);
  return area;
}

// The area inside the exterior ring of GEOS's round buffer.
double BufferOuterArea(const XY& xy, double d) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, Sequence(h, xy, true)), nullptr,
                                                   0);
  const double area = ExteriorArea(h, GEOSBuffer_r(h, polygon, d, 2048));
  GEOSGeom_destroy_r(h, polygon);
  GEOS_finish_r(h);
  return area;
}

TEST(OffsetOutlineArea, NonConvexPolygonsMatchTheRoundBuffer) {
  // clang-format off
  const PolygonCase cases[] = {
      {"L-shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, "pick 5,0", 2},
      {"U-shape, gap narrower than twice the distance", {{0, 0}, {30, 0}, {30, 20}, {17, 20}, {17, 5}, {13, 5}, {13, 20}, {0, 20}},
       "pick 5,0", 3},
      {"arrow", {{0, 0}, {40, 10}, {0, 20}, {10, 10}}, "pick 0,20", 1.5},
  };
  // clang-format on
  for (const PolygonCase& c : cases) {
    const double expected = BufferOuterArea(c.xy, c.d);
    const double got = Outline(RunZElmar(Polygon(c.xy), c.pick, c.d));
    EXPECT_NEAR(got / expected, 1.0, 1e-6) << c.name << ": " << got << " vs " << expected;
  }
}

// The polyline with its arcs cut into chords of at most 1e-3 radians, for GEOS.
XY Chorded(const PolylineReading& polyline) {
  XY xy;
  const std::size_t n = polyline.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const FPoint2d a = polyline.vertices[i];
    const FPoint2d b = polyline.vertices[(i + 1) % n];
    xy.emplace_back(a[0], a[1]);
    if (polyline.bulges[i] == 0) continue;
    const double theta = 4 * std::atan(polyline.bulges[i]);
    const int steps = static_cast<int>(std::ceil(std::abs(theta) / 1e-3));
    // Points of the arc from a to b, on the circle through both that turns by theta.
    const double mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double toCentre = 1 / (2 * std::tan(theta / 2));
    const double cx = mx - ey * toCentre, cy = my + ex * toCentre;
    const double start = std::atan2(a[1] - cy, a[0] - cx);
    const double radius = std::hypot(a[0] - cx, a[1] - cy);
    for (int k = 1; k < steps; ++k) {
      const double angle = start + theta * k / steps;
      xy.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
  }
  return xy;
}

// The area inside the exterior ring of the union of the polygon and GEOS's round buffers of its
// edges one by one. The polygon's own buffer, or its ring's, loses or gains whole parts of
// a notch beside many short chords (GEOS 3.11, depending on which way the ring runs).
double EdgeBuffersOuterArea(const XY& xy, double d) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> parts;
  parts.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, Sequence(h, xy, true)), nullptr, 0));
  for (std::size_t i = 0; i < xy.size(); ++i) {
    GEOSGeometry* edge = GEOSGeom_createLineString_r(h, Sequence(h, {xy[i], xy[(i + 1) % xy.size()]}, false));
    parts.push_back(GEOSBuffer_r(h, edge, d, 512));
    GEOSGeom_destroy_r(h, edge);
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                  static_cast<unsigned>(parts.size()));
  const double area = ExteriorArea(h, GEOSUnaryUnion_r(h, all));
  GEOSGeom_destroy_r(h, all);
  GEOS_finish_r(h);
  return area;
}

TEST(OffsetOutlineArea, NearStraightArcsKeepTheDistanceAndMatchTheRoundBuffer) {
  using offset_shapes::Polyline;
  struct Shape {
    const char* name;
    PolylineReading polyline;
    const char* pick;  // on the first segment, a line
  };
  // An 8 degree arc (bulge 0.035) between two inner corners: from a distance of about 1.7 on,
  // the offsets of its neighbours cross beyond it, and the corners trim it past itself.
  const Shape shapes[] = {
      {"notch with a concave arc", Polyline({{12, 0}, {16, 14}, {0, 5}, {10, 6, -0.035}, {11, 5}}), "pick 14,7"},
      {"notch with a convex arc", Polyline({{12, 0}, {16, 14}, {0, 5}, {10, 6, 0.035}, {11, 5}}), "pick 14,7"},
      {"block with a sagging top and a bulging side", Polyline({{0, 0}, {30, 0}, {30, 20, -0.035}, {0, 20, 0.02}}),
       "pick 15,0"},
      {"pentagon with a concave arc", Polyline({{0, 0}, {30, -4}, {41, 17, -0.035}, {18, 33}, {-6, 20}}), "pick 15,-2"},
  };
  for (const Shape& shape : shapes) {
    for (const bool reversed : {false, true}) {
      const PolylineReading polyline = reversed ? offset_shapes::Reversed(shape.polyline) : shape.polyline;
      for (const double d : {0.5, 1.78, 3.0}) {
        const std::string name = std::string(shape.name) + (reversed ? ", clockwise" : "") + ", d " + std::to_string(d);
        const Entity outline = RunZElmar(Picked(polyline), shape.pick, d);
        const auto* drawn = std::get_if<LwPolyline>(&outline.shape);
        ASSERT_NE(drawn, nullptr) << name;
        for (std::size_t i = 0; i < drawn->vertices.size(); ++i) {
          const FPoint2d v{drawn->vertices[i].x, drawn->vertices[i].y};
          EXPECT_NEAR(offset_shapes::DistanceToOutline(v, polyline), d, 1e-9) << name << " vertex " << i;
        }
        const double expected = EdgeBuffersOuterArea(Chorded(polyline), d);
        EXPECT_NEAR(Area(outline).value_or(0.0) / expected, 1.0, 1e-6) << name;
      }
    }
  }
}

}  // namespace
}  // namespace zelm
