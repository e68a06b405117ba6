#include "simcad/shapes/group_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "simcad/shapes/extents.h"
#include "simcad/shapes/hit_test.h"
#include "simcad/shapes/tests/entities.h"

// The DXF group lists here are laid out one record per line, as a drawing file holds them,
// which the formatter would break up.
// clang-format off

namespace zelm::simcad {
namespace {

using testing::AddBlock;
using testing::MakeBlock;
using testing::MakeEntity;
using testing::MakeInsert;

using Groups = std::vector<dxf::Group>;

Entity Other(std::string type, Groups groups) {
  Entity entity = MakeEntity(OtherEntity{std::move(groups)});
  entity.dxfType = std::move(type);
  return entity;
}

const double kRoot3 = std::sqrt(3.0);

struct KindCase {
  std::string name;
  Entity entity;
  Box3 expected;
};

TEST(ShapeGroupKinds, SizedFromTheirGroups) {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("*D1", {0, 0, 0},
                              {MakeEntity(Line{{0, 0, 0}, {10, 0, 0}}),
                               Other("SOLID", {{10, "0"}, {20, "0"}, {11, "1"}, {21, "0.5"},
                                               {12, "1"}, {22, "-0.5"}})}));
  const Groups bezier = {{100, "AcDbSpline"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"},
                         {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"},
                         {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"},
                         {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "2"}, {30, "0"},
                         {10, "2"}, {20, "-2"}, {30, "0"}, {10, "3"}, {20, "0"}, {30, "0"}};
  const KindCase cases[] = {
      {"solid, corners 1 2 4 3",
       Other("SOLID", {{10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {12, "0"}, {22, "3"},
                       {13, "4"}, {23, "3"}}),
       {{0, 0, 0}, {4, 3, 0}}},
      {"3-D face in space",
       Other("3DFACE", {{10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "2"},
                        {12, "1"}, {22, "1"}, {32, "-1"}}),
       {{0, 0, -1}, {1, 1, 2}}},
      {"leader", Other("LEADER", {{76, "3"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"},
                                  {10, "8"}, {20, "5"}}),
       {{0, 0, 0}, {8, 5, 0}}},
      // A square whose lower edge is a half circle below it.
      {"hatch, polyline path with a bulge",
       Other("HATCH", {{10, "0"}, {20, "0"}, {30, "0"}, {2, "SOLID"}, {70, "1"}, {71, "0"},
                       {91, "1"}, {92, "3"}, {72, "1"}, {73, "1"}, {93, "4"},
                       {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}, {42, "0"},
                       {10, "2"}, {20, "2"}, {42, "0"}, {10, "0"}, {20, "2"}, {42, "0"},
                       {97, "0"}, {75, "0"}, {76, "1"}, {98, "1"}, {10, "50"}, {20, "50"}}),
       {{0, -1, 0}, {2, 2, 0}}},
      // A clockwise arc edge from 0° to 90° runs over the lower right quarter.
      {"hatch, edges with a clockwise arc",
       Other("HATCH", {{10, "0"}, {20, "0"}, {30, "0"}, {91, "1"}, {92, "1"}, {93, "2"},
                       {72, "1"}, {10, "0"}, {20, "0"}, {11, "0.5"}, {21, "0.5"},
                       {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"},
                       {73, "0"}, {97, "0"}}),
       {{0, -1, 0}, {1, 0.5, 0}}},
      // y = 6t(1-t)(1-2t) peaks at ±√3/3; its control points reach ±2.
      {"spline, cubic Bézier", Other("SPLINE", bezier), {{0, -kRoot3 / 3, 0}, {3, kRoot3 / 3, 0}}},
      // By symmetry the fit through these peaks at the middle point with a level tangent.
      {"spline from fit points",
       Other("SPLINE", {{71, "3"}, {74, "3"}, {11, "0"}, {21, "0"}, {31, "0"}, {11, "1"},
                        {21, "1"}, {31, "0"}, {11, "2"}, {21, "0"}, {31, "0"}}),
       {{0, 0, 0}, {2, 1, 0}}},
      // Two lines of 2 and 4 characters, 0.6·2 wide each, centred on (10, 20); lines 5/3 of
      // the height apart.
      {"multi-line text, middle centre",
       Other("MTEXT", {{10, "10"}, {20, "20"}, {30, "0"}, {40, "2"}, {71, "5"},
                       {1, "{\\fArial|b1;ab}\\Pa\\~cd"}}),
       {{10 - 2.4, 20 - 8.0 / 3, 0}, {10 + 2.4, 20 + 8.0 / 3, 0}}},
      {"multi-line text turned a quarter, top left",
       Other("MTEXT", {{10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {71, "1"},
                       {50, "1.5707963267948966"}, {1, "abc"}}),
       {{0, 0, 0}, {1, 1.8, 0}}},
      // Centred on its second point, twice as wide as TEXT would be.
      {"attribute definition shows its tag",
       Other("ATTDEF", {{10, "1"}, {20, "1"}, {30, "0"}, {40, "1"}, {1, "default"},
                        {41, "2"}, {72, "1"}, {11, "5"}, {21, "5"}, {31, "0"}, {2, "TAG"}}),
       {{3.2, 5, 0}, {6.8, 6, 0}}},
      {"dimension draws its block", Other("DIMENSION", {{2, "*D1"}, {10, "0"}, {20, "0"}}),
       {{0, -0.5, 0}, {10, 0.5, 0}}},
  };
  BlockGeometry geometry(drawing);
  for (const KindCase& c : cases) {
    const auto box = BoundingBox(c.entity, geometry);
    ASSERT_TRUE(box) << c.name;
    for (const auto& [actual, expected] :
         {std::pair{box->min, c.expected.min}, std::pair{box->max, c.expected.max}}) {
      EXPECT_NEAR(actual.x, expected.x, 1e-12) << c.name;
      EXPECT_NEAR(actual.y, expected.y, 1e-12) << c.name;
      EXPECT_NEAR(actual.z, expected.z, 1e-12) << c.name;
    }
  }

  // Curves of a spline, not its control points, are what a pick and a window see.
  const Entity spline = Other("SPLINE", bezier);
  EXPECT_NEAR(DistanceToPoint(spline, geometry, {1.5, 0.2}), 0.2 / std::sqrt(2.0), 1e-3);
  EXPECT_FALSE(CrossesWindow(spline, geometry, {{0.9, 1.0}, {1.1, 2.0}}));
  EXPECT_TRUE(InsideWindow(spline, geometry, {{-0.1, -0.6}, {3.1, 0.6}}));
}

TEST(ShapeGroupKinds, ReferencesToBlocksOfSuchKindsAreSized) {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("LEADERS", {0, 0, 0},
                              {Other("LEADER", {{10, "0"}, {20, "0"}, {10, "1"}, {20, "2"}})}));
  AddBlock(drawing, MakeBlock("NOTHING", {0, 0, 0}, {Other("VIEWPORT", {{10, "5"}})}));
  BlockGeometry geometry(drawing);
  EXPECT_EQ(BoundingBox(MakeInsert("LEADERS", {100, 0, 0}, {2, 2, 2}), geometry),
            (Box3{{100, 0, 0}, {102, 4, 0}}));
  EXPECT_FALSE(BoundingBox(MakeInsert("NOTHING", {0, 0, 0}), geometry));
  EXPECT_FALSE(BoundingBox(Other("DIMENSION", {{2, "*MISSING"}}), geometry));
  EXPECT_FALSE(BoundingBox(Other("SPLINE", {{71, "3"}, {10, "0"}, {20, "0"}}), geometry));
}

// The exact box of a quadratic Bézier: its ends and, along each axis, where its derivative
// vanishes.
Box3 QuadraticBezierBox(Vec3 p0, Vec3 p1, Vec3 p2) {
  Box3 box{p0, p0};
  const auto widen = [&](Vec3 p) { box = Union(box, Box3{p, p}); };
  widen(p2);
  constexpr double Vec3::*kAxes[] = {&Vec3::x, &Vec3::y, &Vec3::z};
  for (const auto axis : kAxes) {
    const double denominator = p0.*axis - 2 * p1.*axis + p2.*axis;
    if (denominator == 0) continue;
    const double t = (p0.*axis - p1.*axis) / denominator;
    if (t <= 0 || t >= 1) continue;
    widen(Vec3{(1 - t) * (1 - t) * p0.x + 2 * t * (1 - t) * p1.x + t * t * p2.x,
               (1 - t) * (1 - t) * p0.y + 2 * t * (1 - t) * p1.y + t * t * p2.y,
               (1 - t) * (1 - t) * p0.z + 2 * t * (1 - t) * p1.z + t * t * p2.z});
  }
  return box;
}

// Placed by a turned and scaled reference, a spline reaches where its block's chords do not:
// its box is that of the spline through the placed control points.
TEST(ShapeGroupKinds, SplineInATurnedScaledBlockIsSizedByItsCurve) {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("ARCH", {0, 0, 0},
                              {Other("SPLINE", {{100, "AcDbSpline"}, {70, "8"}, {71, "2"}, {72, "6"}, {73, "3"},
                                                {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
                                                {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "2"}, {30, "0"},
                                                {10, "2"}, {20, "0"}, {30, "0"}})}));
  const Insert placement{"ARCH", {10, 5, 0}, {1.5, 1, 1}, 1.0471975511965976};
  const Affine map = InsertToParent(placement, kWorldZ, {0, 0, 0});
  const Box3 expected = QuadraticBezierBox(MapPoint(map, {0, 0, 0}), MapPoint(map, {1, 2, 0}), MapPoint(map, {2, 0, 0}));
  BlockGeometry geometry(drawing);
  const auto box = BoundingBox(MakeEntity(placement), geometry);
  ASSERT_TRUE(box);
  for (const auto& [actual, wanted] : {std::pair{box->min, expected.min}, std::pair{box->max, expected.max}}) {
    EXPECT_NEAR(actual.x, wanted.x, 1e-12);
    EXPECT_NEAR(actual.y, wanted.y, 1e-12);
  }
}

TEST(ShapeGroupKinds, MTextLinesLeaveFormattingOut) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"plain", {"plain"}},
      {"one\\Ptwo\\P", {"one", "two", ""}},
      {"{\\H2.5x;\\C1;big} \\Lunder\\l", {"big under"}},
      {"1\\S1/2;\\~in", {"11 2 in"}},
      {"a\\\\b\\{c\\}", {"a\\b{c}"}},
  };
  for (const auto& [contents, lines] : cases) EXPECT_EQ(MTextLines(contents), lines) << contents;
}

}  // namespace
}  // namespace zelm::simcad
// clang-format on
