/*
 * Tests the hit-testing functions on entities: the plan distance from a point to an entity,
 * picking the nearest entity within an aperture, window selection (wholly inside) against crossing
 * selection (any part touching), and fence selection by a chain of points. Most tests run a table
 * of cases against values worked out by hand, with each case's name streamed into its failure
 * message. Block references resolve through a drawing that defines "RING", or through a
 * BlockGeometry built from a drawing. The last two tests push the same calls to near-straight
 * bulges and very large radii.
 */
#include "simcad/shapes/hit_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "simcad/shapes/tests/entities.h"

namespace zelm::simcad {
namespace {

using testing::AddBlock;
using testing::MakeBlock;
using testing::MakeEntity;
using testing::MakeInsert;
using testing::MakeLwPolyline;

constexpr double kPi = std::numbers::pi;

const Entity kLine = MakeEntity(Line{{0, 0, 0}, {10, 0, 0}});
const Entity kCircle = MakeEntity(Circle{{0, 0, 0}, 5});
const Entity kQuarterArc = MakeEntity(Arc{{0, 0, 0}, 5, 0, kPi / 2});
// One bulged segment from (0, 0) to (2, 0) with bulge 1: a half circle of radius 1 about (1, 0)
// that dips below the chord to (1, -1), so a point above it is nearest one of the two ends.
const Entity kHalfCircleBelow = MakeLwPolyline({{0, 0, 1}, {2, 0}});

// "RING" is a unit circle based at the origin, so an insert at (10, 0) scaled by 3 becomes a
// circle of radius 3 about (10, 0).
Drawing BlockDrawing() {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("RING", {0, 0, 0}, {MakeEntity(Circle{{0, 0, 0}, 1})}));
  return drawing;
}

// Expected values are traced by hand: (13, 4) is 3 and 4 past the line's end (10, 0), giving 5;
// (0, -8) is outside the quarter arc's sweep, so it is measured to the end (5, 0), giving sqrt(25
// + 64).
TEST(ShapeHits, DistanceToPoint) {
  struct Case {
    std::string name;
    Entity entity;
    Vec2 p;
    double expected;
    double tolerance;
  };
  // clang-format off
  const Case cases[] = {
      {"beside a line", kLine, {5, 3}, 3, 0},
      {"beyond a line's end", kLine, {13, 4}, 5, 0},
      {"centre of a circle", kCircle, {0, 0}, 5, 0},
      {"outside a circle", kCircle, {8, 0}, 3, 0},
      {"on an arc's sweep", kQuarterArc, {6, 8}, 5, 1e-12},
      {"off an arc's sweep: its nearer end", kQuarterArc, {0, -8}, std::sqrt(89.0), 1e-12},
      {"under a bulge", kHalfCircleBelow, {1, -3}, 2, 1e-12},
      {"above a bulge that dips below", kHalfCircleBelow, {1, 3}, std::sqrt(10.0), 1e-12},
      {"3-D line seen from above", MakeEntity(Line{{0, 0, -5}, {10, 0, 7}}), {5, 3}, 3, 1e-12},
      {"point", MakeEntity(Point{{1, 1, 9}}), {4, 5}, 5, 0},
      {"ellipse (tessellated)",
       MakeEntity(Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * kPi}),
       {0, 5},
       3,
       1e-5},
      {"text outline", MakeEntity(Text{{0, 0, 0}, 1, 0, "ABCDE"}), {1.5, 3}, 2, 1e-12},
      {"block reference, scaled", MakeInsert("RING", {10, 0, 0}, {3, 3, 1}), {10, 0}, 3, 1e-12},
      {"no extent", MakeEntity(OtherEntity{}), {0, 0}, std::numeric_limits<double>::infinity(), 0},
  };
  // clang-format on
  const Drawing drawing = BlockDrawing();
  // Cases with a zero tolerance expect an exact result; curved and tessellated shapes get a small
  // allowance, the ellipse the widest because its chords sit off the true curve.
  for (const Case& c : cases) {
    const double distance = DistanceToPoint(c.entity, drawing, c.p);
    // EXPECT_NEAR cannot compare infinities, since inf minus inf is NaN, so an entity with no
    // extent is checked by exact equality.
    if (std::isinf(c.expected)) {
      EXPECT_EQ(distance, c.expected) << c.name;
    } else {
      EXPECT_NEAR(distance, c.expected, c.tolerance) << c.name;
    }
  }
}

// The third MakeEntity argument is the handle that PickNearest returns.
TEST(ShapeHits, PickNearestWithinTheAperture) {
  Drawing drawing;
  drawing.modelSpace = {MakeEntity(Line{{0, 0, 0}, {10, 0, 0}}, kWorldZ, 0x10),
                        MakeEntity(Circle{{20, 0, 0}, 2}, kWorldZ, 0x11),
                        MakeEntity(Point{{5, 0.5, 0}}, kWorldZ, 0x12)};
  // (3, 0.5) is 0.5 from the line and 2 from the point, so the line wins.
  EXPECT_EQ(PickNearest(drawing, {3, 0.5}, 1.0), 0x10u);
  // 0.3 above the circle's top at (20, 2).
  EXPECT_EQ(PickNearest(drawing, {20, 2.3}, 1.0), 0x11u);
  // 0.25 from both the line and the point: the tie goes to the point, the later entity in model
  // space.
  EXPECT_EQ(PickNearest(drawing, {5, 0.25}, 1.0), 0x12u);  // equally near: the one on top
  EXPECT_EQ(PickNearest(drawing, {5, 3}, 1.0), std::nullopt);
  EXPECT_EQ(PickNearest(Drawing{}, {0, 0}, 1.0), std::nullopt);
}

// Inside means the whole entity lies in the window, edges included; crosses means some part of its
// curve touches the window. A window enclosed by a circle crosses nothing because only the curve
// counts, not the area it bounds.
TEST(ShapeHits, WindowAndCrossingSelection) {
  struct Case {
    std::string name;
    Entity entity;
    Box2 window;
    bool inside;
    bool crosses;
  };
  // clang-format off
  const Case cases[] = {
      {"line half inside", kLine, {{5, -1}, {20, 1}}, false, true},
      {"line inside", kLine, {{-1, -1}, {11, 1}}, true, true},
      {"line inside, corners given reversed", kLine, {{11, 1}, {-1, -1}}, true, true},
      {"line touching an edge", kLine, {{10, -1}, {12, 1}}, false, true},
      {"line through, no end inside", kLine, {{4, -1}, {6, 1}}, false, true},
      {"line away", kLine, {{20, 20}, {30, 30}}, false, false},
      {"circle: window in its box but off the curve", kCircle, {{4, 4}, {6, 6}}, false, false},
      {"circle: window on the curve", kCircle, {{3, 3}, {6, 6}}, false, true},
      {"circle: window inside it", kCircle, {{-1, -1}, {1, 1}}, false, false},
      {"circle inside, touching the edges", kCircle, {{-5, -5}, {5, 5}}, true, true},
      {"circle well inside", kCircle, {{-6, -6}, {6, 6}}, true, true},
      {"arc: window where the circle is but the arc is not",
       kQuarterArc,
       {{-6, -1}, {-4, 1}},
       false,
       false},
      {"arc: window on its sweep", kQuarterArc, {{-1, 4}, {1, 6}}, false, true},
      {"arc inside", kQuarterArc, {{-1, -1}, {6, 6}}, true, true},
      {"bulge: window over the chord only",
       kHalfCircleBelow,
       {{0.5, -0.1}, {1.5, 0.1}},
       false,
       false},
      {"bulge: window under it", kHalfCircleBelow, {{0.5, -1.5}, {1.5, -0.5}}, false, true},
      {"text by its outline",
       MakeEntity(Text{{0, 0, 0}, 1, 0, "AB"}),
       {{1, 0.5}, {3, 3}},
       false,
       true},
      {"nothing to select", MakeEntity(OtherEntity{}), {{-100, -100}, {100, 100}}, false, false},
  };
  // clang-format on
  const Drawing drawing;
  // The drawing is empty because none of these cases is a block reference.
  for (const Case& c : cases) {
    EXPECT_EQ(InsideWindow(c.entity, drawing, c.window), c.inside) << c.name;
    EXPECT_EQ(CrossesWindow(c.entity, drawing, c.window), c.crosses) << c.name;
  }
}

// A fence crosses when any leg between consecutive points touches the entity; tangency and
// collinear overlap count. A single point has no leg, so it crosses nothing.
TEST(ShapeHits, FenceSelection) {
  struct Case {
    std::string name;
    Entity entity;
    std::vector<Vec2> fence;
    bool crosses;
  };
  // clang-format off
  const Case cases[] = {
      {"across a circle", kCircle, {{-10, 0}, {10, 0}}, true},
      {"past a circle", kCircle, {{-10, 6}, {10, 6}}, false},
      {"inside a circle, not reaching it", kCircle, {{0, 0}, {1, 1}}, false},
      {"second leg crosses a circle", kCircle, {{0, 0}, {1, 1}, {10, 1}}, true},
      {"tangent to a circle", kCircle, {{-10, 5}, {10, 5}}, true},
      {"through the gap of an arc", kQuarterArc, {{-10, -1}, {10, -1}}, false},
      {"through an arc", kQuarterArc, {{0, 0}, {10, 10}}, true},
      {"across a line", kLine, {{5, -1}, {5, 1}}, true},
      {"beside a line", kLine, {{0, 1}, {10, 1}}, false},
      {"along a line", kLine, {{8, 0}, {12, 0}}, true},
      {"ending on a line", kLine, {{5, 5}, {5, 0}}, true},
      {"past a line's end", kLine, {{11, -1}, {11, 1}}, false},
      {"through the bulge", kHalfCircleBelow, {{1, -2}, {1, 2}}, true},
      {"across the chord of the bulge only", kHalfCircleBelow, {{1, -0.5}, {1, 2}}, false},
      {"through a point", MakeEntity(Point{{1, 1, 0}}), {{0, 0}, {3, 3}}, true},
      {"a single fence point", kLine, {{5, 0}}, false},
      {"through a scaled block reference",
       MakeInsert("RING", {10, 0, 0}, {3, 3, 1}),
       {{10, 0}, {12.9, 0}},
       false},
      {"out of a scaled block reference",
       MakeInsert("RING", {10, 0, 0}, {3, 3, 1}),
       {{10, 0}, {13.1, 0}},
       true},
  };
  // clang-format on
  const Drawing drawing = BlockDrawing();
  for (const Case& c : cases) {
    EXPECT_EQ(CrossesFence(c.entity, drawing, c.fence), c.crosses) << c.name;
  }
}

// A 10×10 square whose edges swell outward by a sagitta of 5e-14 (or inward by 5e-100): its
// edges are where the square's are, to far below a pick box.
// Every copy of an array is picked and selected, not only the first; so is an attribute.
TEST(ShapeHits, ArrayCopiesAndAttributesArePickedAndSelected) {
  // A closed unit square serves as the block, so each array copy spans one unit from its base
  // point.
  Drawing drawing;
  AddBlock(drawing, MakeBlock("SQUARE", {0, 0, 0}, {MakeLwPolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true)}));
  // 4 columns 2 apart, 3 rows 3 apart from (10, 20): the last square spans (16, 26) to (17, 27).
  Insert array{"SQUARE", {10, 20, 0}, {1, 1, 1}, 0.0};
  array.columns = 4;
  array.rows = 3;
  array.columnSpacing = 2;
  array.rowSpacing = 3;
  // The attribute is given by DXF group codes: insertion point (40, 0), height 1 and text "AB";
  // its outline is taken to run from (40, 0) to (41.2, 1).
  Entity attribute = MakeEntity(OtherEntity{{{10, "40"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "AB"}, {2, "T"}}});
  attribute.dxfType = "ATTRIB";
  array.attributes = {attribute};
  const Entity entity = MakeEntity(array);
  // Here the block lookup goes through a BlockGeometry rather than the Drawing itself.
  BlockGeometry geometry(drawing);
  EXPECT_DOUBLE_EQ(DistanceToPoint(entity, geometry, {17.5, 26.5}), 0.5) << "beside the last copy";
  // 0.5 below the attribute's outline near x = 40.6.
  EXPECT_DOUBLE_EQ(DistanceToPoint(entity, geometry, {40.6, -0.5}), 0.5) << "below the first copy's attribute";
  // The last column is 3 × 2 = 6 further along, so its copy of the attribute sits from x = 46, and
  // (46.6, -0.5) is again 0.5 below it.
  EXPECT_DOUBLE_EQ(DistanceToPoint(entity, geometry, {46.6, -0.5}), 0.5) << "below the last column's attribute";
  const struct {
    const char* name;
    Box2 window;
    bool inside;
    bool crossing;
  } windows[] = {
      {"around the last copy's corner", {{16.5, 26.5}, {18, 28}}, false, true},
      {"in the gap between two columns", {{11.2, 20.2}, {11.8, 20.8}}, false, false},
      {"around everything", {{9, -1}, {50, 28}}, true, true},
      {"all but the last column", {{9, 19}, {15.5, 28}}, false, true},
  };
  // Columns cover x 10–11, 12–13, 14–15 and 16–17, so 11.2–11.8 falls between two of them; "around
  // everything" reaches past the attribute copies at y 0–1.
  for (const auto& w : windows) {
    EXPECT_EQ(InsideWindow(entity, geometry, w.window), w.inside) << w.name;
    EXPECT_EQ(CrossesWindow(entity, geometry, w.window), w.crossing) << w.name;
  }
  EXPECT_TRUE(CrossesFence(entity, geometry, {{16.5, 25}, {16.5, 28}})) << "through the last column";
  // x = 11.5 passes between columns, and the attributes at y 0–1 lie below this fence.
  EXPECT_FALSE(CrossesFence(entity, geometry, {{11.5, 19}, {11.5, 30}})) << "between two columns";
}

// Each side gets a bulge of 1e-14 or -1e-100, whose arc over a chord of 10 is effectively
// straight; hits must land where a plain square's edges would be.
TEST(ShapeHits, NearlyStraightBulgesArePickedWhereTheyAre) {
  const Drawing drawing;
  for (const double bulge : {1e-14, -1e-100}) {
    const Entity square = MakeLwPolyline({{0, 0, bulge}, {10, 0, bulge}, {10, 10, bulge}, {0, 10, bulge}}, true);
    const std::string name = "bulge " + std::to_string(bulge);
    // 1e-3 below the bottom edge, and 2e-3 above it inside the square, where the bottom edge is
    // still the nearest.
    EXPECT_NEAR(DistanceToPoint(square, drawing, {5, -1e-3}), 1e-3, 1e-12) << name;
    EXPECT_NEAR(DistanceToPoint(square, drawing, {5, 2e-3}), 2e-3, 1e-12) << name;
    // The window stops 1e-4 short of the edge, then reaches 1e-4 past it.
    EXPECT_FALSE(CrossesWindow(square, drawing, {{4, -1e-3}, {6, -1e-4}})) << name;
    EXPECT_TRUE(CrossesWindow(square, drawing, {{4, -1e-3}, {6, 1e-4}})) << name;
    EXPECT_FALSE(CrossesFence(square, drawing, {{5, -1}, {5, -1e-9}})) << name;
    EXPECT_TRUE(CrossesFence(square, drawing, {{5, -1}, {5, 1e-9}})) << name;
  }
}

// A fence or window touches a curve only within the rounding of its numbers, however large the
// curve: a circle of radius 1e8 beside a fence 1e-5 away, the end of an arc of that radius, and
// a lens 10 wide and 1e-5 thick (arcs of radius 2.5e6) beside its frame 5 % of its height away.
TEST(ShapeHits, ReachDoesNotGrowWithTheRadius) {
  // A fence 1e-5 from a circle of radius 1e8 is 1e-13 of the radius away, so any reach scaled by
  // the radius would wrongly touch it.
  const double r = 1e8;
  const Entity circle = MakeEntity(Circle{{0, 0, 0}, r});
  const Entity arc = MakeEntity(Arc{{0, 0, 0}, r, 0, kPi / 2});
  // Both segments of the closed two-vertex lens carry bulge 1e-6: the first dips to about y =
  // -5e-6 and the closing one rises to about +5e-6.
  const Entity lens = MakeLwPolyline({{0, 0, 1e-6}, {10, 0, 1e-6}}, true);
  const double below = -5e-6 - 5e-7;  // the frame's lower side under the lens
  struct Case {
    std::string name;
    Entity entity;
    std::vector<Vec2> fence;  // two points: also the corners of the crossing window
    bool crosses;
  };
  // clang-format off
  const Case cases[] = {
      {"beside a circle", circle, {{r + 1e-5, -100}, {r + 1e-5, 100}}, false},
      {"across a circle", circle, {{r - 1e-5, -100}, {r - 1e-5, 100}}, true},
      {"past an arc's end", arc, {{r - 1, -1e-5}, {r + 1, -1e-5}}, false},
      {"short of an arc's end", arc, {{r - 1, 1e-5}, {r + 1, 1e-5}}, true},
      {"the frame under a thin lens", lens, {{-0.5, below}, {10.5, below}}, false},
      {"the frame over a thin lens", lens, {{-0.5, -below}, {10.5, -below}}, false},
      {"through a thin lens", lens, {{5, below}, {5, -below}}, true},
  };
  // clang-format on
  const Drawing drawing;
  // The fences past an arc's end run just below its start point (r, 0), where the sweep from 0
  // begins.
  for (const Case& c : cases) {
    EXPECT_EQ(CrossesFence(c.entity, drawing, c.fence), c.crosses) << c.name;
  }
  // Windows: just beside the circle, the arc's end, and the lens's bottom.
  EXPECT_FALSE(CrossesWindow(circle, drawing, {{r + 1e-5, -1}, {r + 1, 1}}));
  EXPECT_TRUE(CrossesWindow(circle, drawing, {{r - 1e-5, -1}, {r + 1, 1}}));
  EXPECT_FALSE(CrossesWindow(arc, drawing, {{r - 1, -1}, {r + 1, -1e-5}}));
  EXPECT_FALSE(CrossesWindow(lens, drawing, {{-0.5, -1}, {10.5, below}}));
  // The top of this window lies 1e-7 above the lens's lowest point near (5, -5e-6).
  EXPECT_TRUE(CrossesWindow(lens, drawing, {{4, -1}, {6, -5e-6 + 1e-7}}));
}

}  // namespace
}  // namespace zelm::simcad
