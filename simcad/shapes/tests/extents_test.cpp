/*
 * Tests BoundingBox and DrawingExtents on each entity kind, on block references, arrays,
 * attributes and images, and on empty, missing and cyclic blocks. Most tests are tables of cases
 * that pair an entity with an expected box, looped over and compared coordinate by coordinate
 * within a tolerance, with failures labelled by the case name. Curves whose extremes fall at
 * awkward angles are instead compared with the box of a dense walk along the same curve written
 * out by hand. BoundingBox is called with a Drawing in some tests and with a BlockGeometry built
 * from one in others.
 */
#include "simcad/shapes/extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "simcad/shapes/svg.h"
#include "simcad/shapes/tessellate.h"
#include "simcad/shapes/tests/entities.h"

namespace zelm::simcad {
namespace {

using testing::AddBlock;
using testing::MakeBlock;
using testing::MakeEntity;
using testing::MakeInsert;
using testing::MakeLwPolyline;

constexpr double kPi = std::numbers::pi;
// An extrusion normal of -Z mirrors the object frame: x changes sign and an elevation e lands at z
// = -e, as the mirrored cases expect.
constexpr Vec3 kMinusZ{0.0, 0.0, -1.0};

// Each of the six bounds is checked on its own, so a failure names which bound is off and which
// case it came from.
void ExpectBoxNear(const Box3& actual, const Box3& expected, double tolerance, const std::string& name) {
  EXPECT_NEAR(actual.min.x, expected.min.x, tolerance) << name;
  EXPECT_NEAR(actual.min.y, expected.min.y, tolerance) << name;
  EXPECT_NEAR(actual.min.z, expected.min.z, tolerance) << name;
  EXPECT_NEAR(actual.max.x, expected.max.x, tolerance) << name;
  EXPECT_NEAR(actual.max.y, expected.max.y, tolerance) << name;
  EXPECT_NEAR(actual.max.z, expected.max.z, tolerance) << name;
}

struct BoxCase {
  std::string name;
  Entity entity;
  Box3 expected;
};

TEST(ShapeExtents, ExactForEachKind) {
  const double r2 = std::sqrt(2.0);
  const double r5 = std::sqrt(5.0);
  // Its expected box (-1, 0, 1)-(0, 2, 1) shows the segment from (0, 0) to (0, 2) bowed out to x =
  // -1 by the bulge of -1, with the whole polyline raised to z = 1.
  Polyline bulged2d{false, {{{0.0, 0.0, 0.0}, -1.0}, {{0.0, 2.0, 0.0}, 0.0}}, false, 1.0};
  // Without bulges its box is just the per-axis min and max of the vertices: x from -1 to 1, y
  // from 0 to 5, z from -2 to 3.
  Polyline spatial{true, {{{0.0, 0.0, 0.0}, 0.0}, {{1.0, 2.0, 3.0}, 0.0}, {{-1.0, 5.0, -2.0}, 0.0}}, false, 0.0};
  // clang-format off
  const BoxCase cases[] = {
      {"line", MakeEntity(Line{{1, 5, -2}, {4, 2, 3}}), {{1, 2, -2}, {4, 5, 3}}},
      {"point", MakeEntity(Point{{1, 2, 3}}), {{1, 2, 3}, {1, 2, 3}}},
      {"circle", MakeEntity(Circle{{5, 5, 0}, 2}), {{3, 3, 0}, {7, 7, 0}}},
      // 2π rounded upwards in the file: a whole turn, not the sliver past it.
      {"ellipse ending a rounding past a whole turn",
       MakeEntity(Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 6.283185308}),
       {{-4, -2, 0}, {4, 2, 0}}},
      {"arc ending a rounding past a whole turn",
       MakeEntity(Arc{{0, 0, 0}, 2, 0.5 * kPi, 2.5 * kPi + 1e-9}),
       {{-2, -2, 0}, {2, 2, 0}}},
      {"arc ending a quarter past a whole turn: a quarter",
       MakeEntity(Arc{{0, 0, 0}, 2, 0, 2.5 * kPi}),
       {{0, 0, 0}, {2, 2, 0}}},
      {"arc through angle 0",
       MakeEntity(Arc{{0, 0, 0}, 2, 1.5 * kPi, 0.5 * kPi}),
       {{0, -2, 0}, {2, 2, 0}}},
      {"arc over the top",
       MakeEntity(Arc{{0, 0, 0}, 2, 0.25 * kPi, 0.75 * kPi}),
       {{-r2, r2, 0}, {r2, 2, 0}}},
      {"arc with normal -Z mirrors x",
       MakeEntity(Arc{{5, 0, 0}, 1, 0, 0.5 * kPi}, kMinusZ),
       {{-6, 0, 0}, {-5, 1, 0}}},
      {"circle with normal -Z at elevation",
       MakeEntity(Circle{{1, 2, 3}, 1}, kMinusZ),
       {{-2, 1, -3}, {0, 3, -3}}},
      // A tilted circle reaches r·sqrt(1 - n_k²) along each axis k.
      {"circle tilted",
       MakeEntity(Circle{{0, 0, 0}, 3}, {1, 2, 2}),
       {{-2 * r2, -r5, -r5}, {2 * r2, r5, r5}}},
      {"bulge 1 is a half circle below",
       MakeLwPolyline({{0, 0, 1}, {2, 0}}),
       {{0, -1, 0}, {2, 0, 0}}},
      {"bulge -1 is a half circle above",
       MakeLwPolyline({{0, 0, -1}, {2, 0}}),
       {{0, 0, 0}, {2, 1, 0}}},
      {"closed, bulged, raised and mirrored",
       MakeLwPolyline({{0, 0}, {4, 0, 1}, {4, 2}, {0, 2}}, true, kMinusZ, 3),
       {{-5, 0, -3}, {0, 2, -3}}},
      {"single vertex", MakeLwPolyline({{3, 4}}), {{3, 4, 0}, {3, 4, 0}}},
      {"2-D polyline with a bulge", MakeEntity(bulged2d), {{-1, 0, 1}, {0, 2, 1}}},
      {"3-D polyline", MakeEntity(spatial), {{-1, 0, -2}, {1, 5, 3}}},
      // 2 characters of 0.6·height by height, turned a quarter.
      {"text", MakeEntity(Text{{1, 1, 0}, 2, 0.5 * kPi, "AB"}), {{-1, 1, 0}, {1, 3.4, 0}}},
      {"text with 2 code points in 6 bytes",
       MakeEntity(Text{{0, 0, 0}, 1, 0, "\xE6\x96\x87\xE5\xAD\x97"}),
       {{0, 0, 0}, {1.2, 1, 0}}},
      {"empty text is its insertion point",
       MakeEntity(Text{{1, 2, 0}, 2, 0, ""}),
       {{1, 2, 0}, {1, 2, 0}}},
  };
  // clang-format on
  const Drawing drawing;
  // ASSERT rather than EXPECT, because the next line dereferences the optional box.
  for (const BoxCase& c : cases) {
    const auto box = BoundingBox(c.entity, drawing);
    ASSERT_TRUE(box) << c.name;
    ExpectBoxNear(*box, c.expected, 1e-12, c.name);
  }
}

// A 10×10 square drawn counter-clockwise: positive bulges swell its edges outward by the
// sagitta 5·bulge, negative ones inward, inside the square's own box.
TEST(ShapeExtents, NearlyStraightBulgesWidenTheChordBoxByTheirSagitta) {
  // Bulges shrink down to 1e-300 so that a sagitta far below 10's rounding step still has to show
  // on the low side. Worked number: bulge 1e-4 on an edge of 10 gives sagitta 1e-4·10/2 = 5e-4, so
  // the box runs from -5e-4 to 10.0005.
  for (const double bulge : {1e-4, 1e-8, 1e-14, 1e-20, 1e-50, 1e-100, 1e-300}) {
    for (const double sign : {1.0, -1.0}) {
      const double b = sign * bulge;
      const Entity square = MakeLwPolyline({{0, 0, b}, {10, 0, b}, {10, 10, b}, {0, 10, b}}, true);
      const auto box = BoundingBox(square, Drawing{});
      ASSERT_TRUE(box.has_value());
      // Inward bulges stay within the square, so its box is exactly 0 to 10 and the sagitta counts
      // as 0.
      const double sagitta = 5.0 * bulge * (sign > 0.0 ? 1.0 : 0.0);
      const std::string name = "bulge " + std::to_string(b);
      for (const double low : {box->min.x, box->min.y}) {
        // Relative tolerance on the low side; when the sagitta is 0 the 1e-12·bulge term still
        // leaves room for a tiny rounding error.
        EXPECT_NEAR(low, -sagitta, 1e-9 * sagitta + 1e-12 * bulge) << name;
      }
      for (const double high : {box->max.x, box->max.y}) {
        // Near 10 a fixed 4e-15 is used, a couple of rounding steps there, since for small bulges
        // 10 + sagitta no longer differs from 10.
        EXPECT_NEAR(high, 10.0 + sagitta, 4e-15) << name;
      }
      EXPECT_NEAR(box->max.x - box->min.x, 10.0 + 2.0 * sagitta, 4e-15) << name;
    }
  }
}

// Compared with EXPECT_EQ, not a tolerance: centre (5, 5) and radius 2 must give exactly 3 and 7.
TEST(ShapeExtents, CircleBoxIsExact) {
  const auto box = BoundingBox(MakeEntity(Circle{{5, 5, 0}, 2}), Drawing{});
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (Box3{{3, 3, 0}, {7, 7, 0}}));
}

// Curves whose extremes are not at round numbers, against a dense walk along the curve.
struct SampledCase {
  std::string name;
  Drawing drawing;
  Entity entity;
  // Maps a parameter to a point on the curve; the expected box is taken from it alone, not from
  // the entity.
  std::function<Vec3(double)> curve;
  // When the curve passes through parameter 0, callers add 2π to the end, as the tilted case does
  // with 5.0 to 1.0 + 2π.
  double from;
  double to;
};

// Every sample lies on the curve, so this box can only fall inside the true one, short by at most
// the curve's bulge between neighbouring samples. With 200000 steps over 2π the step is about
// 3.1e-5, which keeps that shortfall well under the 1e-6 tolerance used below.
Box3 SampledBox(const SampledCase& c) {
  constexpr int kSamples = 200000;
  // Seeded with the first point so min and max start from a real sample rather than from
  // infinities.
  Box3 box{c.curve(c.from), c.curve(c.from)};
  for (int i = 1; i <= kSamples; ++i) {
    // i runs up to kSamples, so the last sample falls exactly on the end parameter.
    const Vec3 p = c.curve(c.from + (c.to - c.from) * i / kSamples);
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

// center + u·cos t + v·sin t, with u and v the two semi-axis vectors; ellipses, elliptic arcs and
// a circle under a non-uniform scale all take this form.
std::function<Vec3(double)> Conic(Vec3 center, Vec3 u, Vec3 v) {
  return [=](double t) {
    const double c = std::cos(t);
    const double s = std::sin(t);
    return Vec3{center.x + u.x * c + v.x * s, center.y + u.y * c + v.y * s, center.z + u.z * c + v.z * s};
  };
}

TEST(ShapeExtents, EllipsesAndScaledArcsMatchDenseSampling) {
  const double c30 = std::cos(kPi / 6);
  const double s30 = std::sin(kPi / 6);
  const double h3 = std::sqrt(3.0) / 2.0;
  // The block's arc, centred on the base point, scaled by (2, 0.5), turned 30°, moved to (3, 4).
  Drawing scaled;
  AddBlock(scaled, MakeBlock("ARC", {1, 1, 0}, {MakeEntity(Arc{{1, 1, 0}, 1, 0.2, 2.5})}));
  std::vector<SampledCase> cases;
  // The semi-minor vector is the major one turned a quarter and scaled to 0.4·5 = 2, matching the
  // ratio 0.4.
  cases.push_back({"ellipse turned 30°",
                   {},
                   MakeEntity(Ellipse{{1, 2, 0}, {5 * c30, 5 * s30, 0}, 0.4, 0, 2 * kPi}),
                   Conic({1, 2, 0}, {5 * c30, 5 * s30, 0}, {-2 * s30, 2 * c30, 0}),
                   0,
                   2 * kPi});
  // The same ellipse limited to parameters 0.3 to 2.0, so the walk covers only that span.
  cases.push_back({"elliptic arc turned 30°",
                   {},
                   MakeEntity(Ellipse{{1, 2, 0}, {5 * c30, 5 * s30, 0}, 0.4, 0.3, 2.0}),
                   Conic({1, 2, 0}, {5 * c30, 5 * s30, 0}, {-2 * s30, 2 * c30, 0}),
                   0.3,
                   2.0});
  // Minor axis: 0.5·|major|·normalize(normal × major) = (0, √3/2, -√3/2).
  cases.push_back({"tilted elliptic arc through 0",
                   {},
                   MakeEntity(Ellipse{{0, 1, 2}, {2, -1, -1}, 0.5, 5.0, 1.0}, {1, 1, 1}),
                   Conic({0, 1, 2}, {2, -1, -1}, {0, h3, -h3}),
                   5.0,
                   1.0 + 2 * kPi});
  // Scale (2, 0.5) then a 30° turn carries the unit radius to the semi-axis vectors (2cos30°,
  // 2sin30°) and (-0.5sin30°, 0.5cos30°). The arc's centre is the block's base point, so its
  // angles 0.2 to 2.5 carry over unchanged as the parameter range.
  cases.push_back({"arc under non-uniform scale", scaled, MakeInsert("ARC", {3, 4, 0}, {2, 0.5, 1}, kPi / 6),
                   Conic({3, 4, 0}, {2 * c30, 2 * s30, 0}, {-0.5 * s30, 0.5 * c30, 0}), 0.2, 2.5});
  // Each case carries its own drawing; only the scaled arc needs a block.
  for (const SampledCase& c : cases) {
    const auto box = BoundingBox(c.entity, c.drawing);
    ASSERT_TRUE(box) << c.name;
    ExpectBoxNear(*box, SampledBox(c), 1e-6, c.name);
  }
}

// B's base point (1, 0) is subtracted before scaling, so its line starting at (1, 0) starts at the
// insertion point. OUTER nests B next to a point at z = 4. EMPTY and OTHER are blocks with nothing
// that has a box.
Drawing BlockDrawing() {
  Drawing drawing;
  AddBlock(drawing,
           MakeBlock("B", {1, 0, 0}, {MakeEntity(Line{{1, 0, 0}, {4, 0, 0}}), MakeEntity(Circle{{2, 1, 0}, 1})}));
  AddBlock(drawing, MakeBlock("OUTER", {0, 0, 0},
                              {MakeInsert("B", {10, 20, 0}, {2, 3, 1}, kPi / 2), MakeEntity(Point{{0, 0, 4}})}));
  AddBlock(drawing, MakeBlock("EMPTY", {0, 0, 0}, {}));
  AddBlock(drawing, MakeBlock("OTHER", {0, 0, 0}, {MakeEntity(OtherEntity{{{2, "HATCH"}}})}));
  return drawing;
}

TEST(ShapeExtents, BlockReferencesTransformTheirEntities) {
  // In B: the line becomes (10,20)-(10,26); the circle an ellipse about (7,22) of semi-axes 3
  // and 2.
  // clang-format off
  const BoxCase cases[] = {
      {"rotated, non-uniform scale",
       MakeInsert("B", {10, 20, 0}, {2, 3, 1}, kPi / 2),
       {{4, 20, 0}, {10, 26, 0}}},
      {"in a mirrored OCS",
       MakeInsert("B", {10, 20, 0}, {2, 3, 1}, kPi / 2, kMinusZ),
       {{-10, 20, 0}, {-4, 26, 0}}},
      {"nested, scaled by half",
       MakeInsert("OUTER", {100, 0, 0}, {0.5, 0.5, 0.5}),
       {{100, 0, 0}, {105, 13, 2}}},
  };
  // clang-format on
  const Drawing drawing = BlockDrawing();
  // For the nested case, OUTER's own box is (0, 0, 0)-(10, 26, 4), from B's box and the point at z
  // = 4. Halved and moved 100 along x, that gives (100, 0, 0)-(105, 13, 2). The mirrored case
  // turns x from 4…10 into -10…-4.
  for (const BoxCase& c : cases) {
    const auto box = BoundingBox(c.entity, drawing);
    ASSERT_TRUE(box) << c.name;
    ExpectBoxNear(*box, c.expected, 1e-12, c.name);
  }
}

// A reference to SQUARE repeated columns × rows at unit scale; the spacings follow the reference's
// turn, as the turned case expects.
Entity Array(Vec3 position, double rotation, int columns, int rows, double columnSpacing, double rowSpacing) {
  Insert insert{"SQUARE", position, {1, 1, 1}, rotation};
  insert.columns = columns;
  insert.rows = rows;
  insert.columnSpacing = columnSpacing;
  insert.rowSpacing = rowSpacing;
  return MakeEntity(insert);
}

// An ATTRIB built from raw DXF groups: 10/20/30 for the position, 40 for a height of 1, 1 for the
// shown value, 2 for the tag and 70 for the flags.
Entity Attribute(Vec3 position, const char* value, const char* flags = "0") {
  Entity attribute = MakeEntity(OtherEntity{{{10, std::to_string(position.x)},
                                             {20, std::to_string(position.y)},
                                             {30, "0"},
                                             {40, "1"},
                                             {1, value},
                                             {2, "TAG"},
                                             {70, flags}}});
  attribute.dxfType = "ATTRIB";
  return attribute;
}

// std::get throws if the shape is not an Insert; the given attributes replace any already held.
Entity WithAttributes(Entity reference, std::vector<Entity> attributes) {
  std::get<Insert>(reference.shape).attributes = std::move(attributes);
  return reference;
}

Entity Image(std::vector<dxf::Group> clipping) {
  std::vector<dxf::Group> groups{{10, "1"}, {20, "2"},    {30, "0"}, {11, "0.01"}, {21, "0"},  {31, "0"},
                                 {12, "0"}, {22, "0.01"}, {32, "0"}, {13, "640"},  {23, "480"}};
  groups.insert(groups.end(), clipping.begin(), clipping.end());
  Entity image = MakeEntity(OtherEntity{groups});
  image.dxfType = "IMAGE";
  return image;
}

// What a reference shows besides one copy of its block, and an image's frame: each was left
// out of the extents before.
TEST(ShapeExtents, ArraysAttributesAndImages) {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("SQUARE", {0, 0, 0}, {MakeLwPolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true)}));
  // clang-format off
  const BoxCase cases[] = {
      // Columns 2 apart, rows 3 apart: the last copy's square ends at (10+3·2+1, 20+2·3+1).
      {"4 by 3 array", Array({10, 20, 0}, 0, 4, 3, 2, 3), {{10, 20, 0}, {17, 27, 0}}},
      // Turned a quarter: columns run up, rows to the left; the grid is not scaled.
      {"4 by 3 array turned a quarter", Array({10, 20, 0}, kPi / 2, 4, 3, 2, 3), {{3, 20, 0}, {10, 27, 0}}},
      {"array of one", Array({10, 20, 0}, 0, 1, 1, 2, 3), {{10, 20, 0}, {11, 21, 0}}},
      // "AB" at (5, 0), height 1: 1.2 wide; an invisible attribute does not count.
      {"reference with attributes",
       WithAttributes(MakeInsert("SQUARE", {0, 0, 0}), {Attribute({5, 0, 0}, "AB"), Attribute({50, 0, 0}, "X", "1")}),
       {{0, 0, 0}, {6.2, 1, 0}}},
      {"array with attributes, on every copy",
       WithAttributes(Array({0, 0, 0}, 0, 2, 1, 10, 0), {Attribute({5, 0, 0}, "AB")}), {{0, 0, 0}, {16.2, 1, 0}}},
      // 640 by 480 pixels of 0.01 from (1, 2).
      {"image", Image({}), {{1, 2, 0}, {7.4, 6.8, 0}}},
      // The top left 100 by 100 pixels.
      {"image clipped to a rectangle",
       Image({{280, "1"}, {71, "1"}, {91, "2"}, {14, "-0.5"}, {24, "-0.5"}, {14, "99.5"}, {24, "99.5"}}),
       {{1, 5.8, 0}, {2, 6.8, 0}}},
  };
  // clang-format on
  BlockGeometry geometry(drawing);
  // In the clipped image the corners -0.5 and 99.5 are in pixels, so the clip is 100 pixels, or 1
  // unit, measured down from the top edge at y = 6.8. In the attributed array the copies sit at x
  // = 0 and x = 10, and the attribute at 5 on the second copy ends at 10 + 5 + 1.2 = 16.2.
  for (const BoxCase& c : cases) {
    const auto box = BoundingBox(c.entity, geometry);
    ASSERT_TRUE(box) << c.name;
    ExpectBoxNear(*box, c.expected, 1e-12, c.name);
  }
}

// No box here means an empty optional, not a zero-sized box at the origin.
TEST(ShapeExtents, NoExtentWithoutGeometry) {
  const Drawing drawing = BlockDrawing();
  EXPECT_FALSE(BoundingBox(MakeInsert("EMPTY", {1, 1, 0}), drawing));
  EXPECT_FALSE(BoundingBox(MakeInsert("OTHER", {1, 1, 0}), drawing));
  EXPECT_FALSE(BoundingBox(MakeInsert("MISSING", {1, 1, 0}), drawing));
  EXPECT_FALSE(BoundingBox(MakeEntity(OtherEntity{{{2, "HATCH"}}}), drawing));
  EXPECT_FALSE(BoundingBox(MakeLwPolyline({}), drawing));
  EXPECT_FALSE(BoundingBox(MakeEntity(Polyline{}), drawing));
  // BlockDrawing leaves model space empty, so there is nothing to join even though its blocks hold
  // geometry.
  EXPECT_FALSE(DrawingExtents(drawing));
}

// The circle gives (3, 3, 0)-(7, 7, 0) and the point gives (-1, 0, 9); the OtherEntity adds
// nothing and does not clear the result.
TEST(ShapeExtents, DrawingExtentsJoinModelSpace) {
  Drawing drawing = BlockDrawing();
  drawing.modelSpace = {MakeEntity(Circle{{5, 5, 0}, 2}), MakeEntity(OtherEntity{}), MakeEntity(Point{{-1, 0, 9}})};
  const auto box = DrawingExtents(drawing);
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (Box3{{-1, 0, 0}, {7, 7, 9}}));
}

TEST(ShapeExtents, BlockThatContainsItselfStops) {
  // SELF holds itself; A and LOOP hold each other. What is drawn before the cycle still counts.
  Drawing drawing;
  AddBlock(drawing,
           MakeBlock("SELF", {0, 0, 0}, {MakeEntity(Line{{0, 0, 0}, {1, 0, 0}}), MakeInsert("SELF", {5, 5, 0})}));
  AddBlock(drawing, MakeBlock("A", {0, 0, 0}, {MakeEntity(Line{{0, 0, 0}, {0, 1, 0}}), MakeInsert("LOOP", {0, 0, 0})}));
  AddBlock(drawing, MakeBlock("LOOP", {0, 0, 0}, {MakeInsert("A", {1, 1, 0}), MakeEntity(Point{{0, 3, 0}})}));
  drawing.modelSpace = {MakeInsert("SELF", {0, 0, 0}), MakeInsert("A", {0, 0, 0})};
  // Inside SELF, the reference back to SELF is skipped, so only its line from 0 to 1 along x
  // remains.
  const auto self = BoundingBox(drawing.modelSpace[0], drawing);
  ASSERT_TRUE(self);
  EXPECT_EQ(*self, (Box3{{0, 0, 0}, {1, 0, 0}}));
  // A's line reaches (0, 1) and LOOP adds its point at (0, 3); LOOP's reference back to A is cut.
  const auto mutual = BoundingBox(drawing.modelSpace[1], drawing);
  ASSERT_TRUE(mutual);
  EXPECT_EQ(*mutual, (Box3{{0, 0, 0}, {0, 3, 0}}));
  // Tessellation and SVG output also have to end on these cycles; A yields 2 results.
  EXPECT_EQ(Tessellate(drawing.modelSpace[1], drawing, 0.1).size(), 2u);
  EXPECT_NE(DrawSvg(drawing, {}).find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace zelm::simcad
