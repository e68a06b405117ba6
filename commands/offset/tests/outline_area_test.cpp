// Z_ELMAR end to end on the stand-in CAD: the outline the CAD's boundary command leaves is the
// true rounded offset. Convex polygons against the closed formula, others against the outer
// boundary of GEOS's round buffer.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "commands/offset/z_elmar.h"
#include "commands/testing/command_host.h"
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

// The one entity Z_ELMAR leaves when it deletes its construction: the outline.
Entity RunZElmar(const XY& xy, const std::string& pick, double distance) {
  testing::CommandHost host;
  host.Add(Polygon(xy));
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
    const double got = Outline(RunZElmar(c.xy, c.pick, c.d));
    EXPECT_NEAR(got / expected, 1.0, 1e-9) << c.name << ": " << got << " vs " << expected;
  }
}

// The area inside the exterior ring of GEOS's round buffer.
double BufferOuterArea(const XY& xy, double d) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(xy.size() + 1), 2);
  for (std::size_t i = 0; i <= xy.size(); ++i) {
    GEOSCoordSeq_setX_r(h, seq, static_cast<unsigned>(i), xy[i % xy.size()].first);
    GEOSCoordSeq_setY_r(h, seq, static_cast<unsigned>(i), xy[i % xy.size()].second);
  }
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
  GEOSGeometry* buffer = GEOSBuffer_r(h, polygon, d, 2048);
  GEOSGeometry* outer = GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, buffer)), nullptr, 0);
  double area = 0;
  GEOSArea_r(h, outer, &area);
  GEOSGeom_destroy_r(h, outer);
  GEOSGeom_destroy_r(h, buffer);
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
    const double got = Outline(RunZElmar(c.xy, c.pick, c.d));
    EXPECT_NEAR(got / expected, 1.0, 1e-6) << c.name << ": " << got << " vs " << expected;
  }
}

}  // namespace
}  // namespace zelm
