/*
 * Tests Area on entities built by the shared test helpers. Each table case pairs a named entity
 * with its expected area, and a loop checks that Area yields a value close to that area. The first
 * table covers circles, arcs, ellipses, and polylines with and without bulges, including old-style
 * 2-D, tilted 3-D and far-out ones. The second table holds nearly flat arcs, whose tiny segment
 * must keep full relative precision. The last test checks that lines, points, texts, inserts and
 * other kinds have no area.
 */
#include "simcad/shapes/area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "simcad/shapes/tests/entities.h"

namespace zelm::simcad {
namespace {

using testing::MakeEntity;
using testing::MakeInsert;
using testing::MakeLwPolyline;

constexpr double kPi = std::numbers::pi;

// The side of a square far out is the difference of its corners' coordinates, exactly.
double Squared(double side) { return side * side; }

// One table row: name labels a failing assertion, and expected is the area Area must return.
struct AreaCase {
  std::string name;
  Entity entity;
  double expected;
};

// The quarter arc from 1.75π to 0.25π wraps through 0 and sweeps π/2, so its segment is the sector
// π/4 less the triangle 1/2. The three-quarter arc adds that triangle to its sector 0.75π instead.
TEST(ShapeArea, CurvesAndPolylines) {
  const double s2 = std::sqrt(2.0);
  // The same 4 by 2 rectangle as the outward-bulge LwPolyline case, with bulge 1 (a half circle of
  // radius 1) on its right side, so the expected area is again 8 + π/2.
  const Polyline old2d{false, {{{0, 0, 0}, 0}, {{4, 0, 0}, 1}, {{4, 2, 0}, 0}, {{0, 2, 0}, 0}}, true, 5.0};
  // A 2 by 2·√2 rectangle standing on the x axis, tilted 45° about it.
  const Polyline tilted{true, {{{0, 0, 0}, 0}, {{2, 0, 0}, 0}, {{2, 2, 2}, 0}, {{0, 2, 2}, 0}}, true, 0.0};
  // A 0.01 square at 1e8 with z 5, checking that the far-from-origin precision also holds on the
  // 3-D polyline path.
  const Polyline far3d{
      true,
      {{{1e8, 1e8, 5}, 0}, {{1e8 + 0.01, 1e8, 5}, 0}, {{1e8 + 0.01, 1e8 + 0.01, 5}, 0}, {{1e8, 1e8 + 0.01, 5}, 0}},
      true,
      0.0};
  // clang-format off
  const AreaCase cases[] = {
      {"circle", MakeEntity(Circle{{5, 5, 0}, 2}), 4 * kPi},
      {"circle, normal -Z", MakeEntity(Circle{{5, 5, 0}, 2}, {0, 0, -1}), 4 * kPi},
      {"half circle arc", MakeEntity(Arc{{0, 0, 0}, 2, 0, kPi}), 2 * kPi},
      {"quarter arc through 0: segment beyond its chord",
       MakeEntity(Arc{{0, 0, 0}, 1, 1.75 * kPi, 0.25 * kPi}), (kPi / 2 - 1) / 2},
      {"three-quarter arc", MakeEntity(Arc{{0, 0, 0}, 1, 0, 1.5 * kPi}), (1.5 * kPi + 1) / 2},
      {"full ellipse", MakeEntity(Ellipse{{1, 1, 0}, {0, 3, 0}, 0.5, 0, 2 * kPi}), kPi * 3 * 1.5},
      {"half ellipse", MakeEntity(Ellipse{{1, 1, 0}, {0, 3, 0}, 0.5, 0, kPi}), kPi * 3 * 1.5 / 2},
      {"rectangle", MakeLwPolyline({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true), 8},
      {"rectangle with an outward bulge", MakeLwPolyline({{0, 0}, {4, 0, 1}, {4, 2}, {0, 2}}, true),
       8 + kPi / 2},
      {"rectangle with an inward bulge", MakeLwPolyline({{0, 0}, {4, 0, -1}, {4, 2}, {0, 2}}, true),
       8 - kPi / 2},
      {"clockwise rectangle with an outward bulge",
       MakeLwPolyline({{0, 0}, {0, 2}, {4, 2, -1}, {4, 0}}, true), 8 + kPi / 2},
      {"bulge on the closing segment", MakeLwPolyline({{0, 0}, {4, 0}, {4, 2}, {0, 2, 1}}, true),
       8 + kPi / 2},
      {"quarter-circle bulge",
       MakeLwPolyline({{0, 0}, {2, 0, std::tan(kPi / 8)}, {2, 2}, {0, 2}}, true), 4 + kPi / 2 - 1},
      {"open: closed by its chord", MakeLwPolyline({{0, 0}, {4, 0}, {4, 3}}), 6},
      {"open: the last bulge leads nowhere", MakeLwPolyline({{0, 0}, {4, 0}, {4, 3, 5}}), 6},
      {"open half circle", MakeLwPolyline({{0, 0, 1}, {2, 0}}), kPi / 2},
      {"too few vertices", MakeLwPolyline({{1, 1}}), 0},
      {"old-style 2-D polyline", MakeEntity(old2d), 8 + kPi / 2},
      {"tilted 3-D polyline", MakeEntity(tilted), 4 * s2},
      // Far from the origin the shoelace's products dwarf the area: it is measured about a vertex.
      {"0.01 square at 1e6", MakeLwPolyline({{1e6, 1e6}, {1e6 + 0.01, 1e6}, {1e6 + 0.01, 1e6 + 0.01}, {1e6, 1e6 + 0.01}},
                                            true), Squared((1e6 + 0.01) - 1e6)},
      {"0.01 square at 1e8", MakeLwPolyline({{1e8, 1e8}, {1e8 + 0.01, 1e8}, {1e8 + 0.01, 1e8 + 0.01}, {1e8, 1e8 + 0.01}},
                                            true), Squared((1e8 + 0.01) - 1e8)},
      {"0.01 square at 1e8 as a 3-D polyline", MakeEntity(far3d), Squared((1e8 + 0.01) - 1e8)},
  };
  // clang-format on
  for (const AreaCase& c : cases) {
    const auto area = Area(c.entity);
    ASSERT_TRUE(area) << c.name;
    // The absolute 1e-12 term carries the "too few vertices" case, whose expected area is 0. The
    // tilted case expects its true area 4·√2, not its projected area of 4.
    EXPECT_NEAR(*area, c.expected, 1e-12 + 1e-12 * c.expected) << c.name;
  }
}

// A nearly flat arc's segment is tiny beside the sector and triangle it is the difference of:
// its area must come out to full relative precision, as chord²·(b/3 + b³/15) for a bulge b.
TEST(ShapeArea, NearlyFlatArcsKeepTheirSegment) {
  // Series for a bulge segment. For chord 1 and bulge 1e-6 it gives about 3.33e-7, far below a
  // sector or triangle on the same chord.
  const auto bulgeSegment = [](double chord, double bulge) {
    return chord * chord * (bulge / 3.0 + bulge * bulge * bulge / 15.0);
  };
  // The area is (s − sin s)/2, the sector s/2 less the triangle sin(s)/2, whose series is s³/12 −
  // s⁵/240.
  const double sweep = 1e-5;
  const AreaCase cases[] = {
      {"bulge 1e-6", MakeLwPolyline({{0, 0, 1e-6}, {1, 0}}), bulgeSegment(1, 1e-6)},
      {"bulge -1e-7 on a chord of 40", MakeLwPolyline({{0, 0, -1e-7}, {40, 0}}), bulgeSegment(40, 1e-7)},
      {"bulge 1e-9 beside a square", MakeLwPolyline({{0, 0, 1e-9}, {0, -1}, {1, -1}, {1, 0}}, true),
       1 + bulgeSegment(1, 1e-9)},
      {"arc of 1e-5 radians", MakeEntity(Arc{{0, 0, 0}, 1, 0, sweep}),
       std::pow(sweep, 3) / 12 - std::pow(sweep, 5) / 240},
  };
  for (const AreaCase& c : cases) {
    const auto area = Area(c.entity);
    ASSERT_TRUE(area) << c.name;
    // The tolerance is purely relative, which works here because every expected area is positive.
    EXPECT_NEAR(*area, c.expected, 1e-14 * c.expected) << c.name;
  }
}

TEST(ShapeArea, KindsWithoutAreaHaveNone) {
  const Entity entities[] = {
      MakeEntity(Line{{0, 0, 0}, {1, 1, 0}}),  MakeEntity(Point{{1, 1, 0}}),
      MakeEntity(Text{{0, 0, 0}, 1, 0, "A"}),  MakeInsert("B", {0, 0, 0}),
      MakeEntity(OtherEntity{{{2, "HATCH"}}}),
  };
  // dxfType names the failing entity's kind.
  for (const Entity& entity : entities) EXPECT_FALSE(Area(entity)) << entity.dxfType;
}

}  // namespace
}  // namespace zelm::simcad
