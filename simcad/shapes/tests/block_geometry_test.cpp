#include "simcad/shapes/block_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "simcad/shapes/extents.h"
#include "simcad/shapes/hit_test.h"
#include "simcad/shapes/svg.h"
#include "simcad/shapes/tessellate.h"
#include "simcad/shapes/tests/entities.h"

namespace zelm::simcad {
namespace {

using testing::AddBlock;
using testing::MakeBlock;
using testing::MakeEntity;
using testing::MakeInsert;

constexpr double kPi = std::numbers::pi;

std::string Level(int i) { return "L" + std::to_string(i); }

// Blocks L0 … L(levels-1) each place the next one at (0, 0) and at (1, 0.5); the last holds
// a unit line and a circle of radius 0.25 at its origin. Expanded, that is 2^levels copies,
// at (k, k/2) for k = 0 … levels.
Drawing Doubling(int levels, double turn = 0.0) {
  Drawing drawing;
  for (int i = 0; i < levels; ++i) {
    AddBlock(drawing, MakeBlock(Level(i), {0, 0, 0},
                                {MakeInsert(Level(i + 1), {0, 0, 0}),
                                 MakeInsert(Level(i + 1), {1, 0.5, 0}, {1, 1, 1}, turn * (i + 1))}));
  }
  AddBlock(drawing, MakeBlock(Level(levels), {0, 0, 0},
                              {MakeEntity(Line{{0, 0, 0}, {1, 0, 0}}), MakeEntity(Circle{{0, 0, 0}, 0.25})}));
  drawing.modelSpace = {MakeInsert(Level(0), {0, 0, 0})};
  drawing.modelSpace[0].handle = 0x100;
  return drawing;
}

// Block Lk holds a line from (0, 0) to (1, 0) and places L(k+1) at (1, 0): a chain.
Drawing Chain(int levels) {
  Drawing drawing;
  for (int i = 0; i < levels; ++i) {
    AddBlock(drawing, MakeBlock(Level(i), {0, 0, 0},
                                {MakeEntity(Line{{0, 0, 0}, {1, 0, 0}}), MakeInsert(Level(i + 1), {1, 0, 0})}));
  }
  AddBlock(drawing, MakeBlock(Level(levels), {0, 0, 0}, {MakeEntity(Point{{0, 1, 0}})}));
  drawing.modelSpace = {MakeInsert(Level(0), {0, 0, 0})};
  return drawing;
}

TEST(ShapeBlocks, DeepNestingNeedsNoCallStack) {
  constexpr int kLevels = 20000;  // a call per level overflowed the stack at about 12,000
  const Drawing drawing = Chain(kLevels);
  const Entity& top = drawing.modelSpace[0];
  BlockGeometry geometry(drawing);
  EXPECT_EQ(geometry.NestingDepth(), static_cast<std::size_t>(kLevels + 1));
  const auto box = BoundingBox(top, geometry);
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (Box3{{0, 0, 0}, {kLevels, 1, 0}}));
  EXPECT_DOUBLE_EQ(DistanceToPoint(top, geometry, {kLevels, 3}), 2.0);
  EXPECT_TRUE(CrossesWindow(top, geometry, {{kLevels - 0.5, 0.5}, {kLevels + 0.5, 1.5}}));
  EXPECT_TRUE(CrossesFence(top, geometry, {{kLevels - 0.5, -1}, {kLevels - 0.5, 1}}));
  EXPECT_FALSE(CrossesFence(top, geometry, {{kLevels + 0.5, -1}, {kLevels + 0.5, 2}}));
  EXPECT_EQ(Tessellate(top, drawing, 0.1).size(), static_cast<std::size_t>(kLevels + 1));
  EXPECT_NE(DrawSvg(drawing, {}).find("</svg>"), std::string::npos);
}

TEST(ShapeBlocks, DoublingIsNeverExpanded) {
  constexpr int kLevels = 60;  // 2^60 copies expanded
  const Drawing drawing = Doubling(kLevels);
  const Entity& top = drawing.modelSpace[0];
  BlockGeometry geometry(drawing);
  const auto box = BoundingBox(top, geometry);
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (Box3{{-0.25, -0.25, 0}, {kLevels + 1.0, kLevels / 2.0 + 0.25, 0}}));

  // The copy at (30, 15): its line and its circle.
  EXPECT_NEAR(DistanceToPoint(top, geometry, {30.5, 15.1}), 0.1, 1e-12);
  EXPECT_EQ(PickNearest(geometry, {30.5, 15.01}, 0.05), std::optional<std::uint64_t>(0x100));
  EXPECT_FALSE(PickNearest(geometry, {30.5, 15.3}, 0.05));
  EXPECT_TRUE(CrossesWindow(top, geometry, {{30.4, 14.9}, {30.6, 15.1}}));
  EXPECT_FALSE(CrossesWindow(top, geometry, {{30.4, 15.3}, {30.6, 15.4}}));
  EXPECT_TRUE(InsideWindow(top, geometry, {{-1, -1}, {kLevels + 2.0, kLevels}}));
  EXPECT_FALSE(InsideWindow(top, geometry, {{-1, -1}, {kLevels, kLevels}}));
  EXPECT_TRUE(CrossesFence(top, geometry, {{30.5, 14}, {30.5, 14.99}, {31, 15.5}}));
  EXPECT_FALSE(CrossesFence(top, geometry, {{30.5, 14}, {30.5, 14.99}}));

  // A picture of one drawing per block, not per copy.
  const std::string svg = DrawSvg(drawing, {});
  EXPECT_LT(svg.size(), 200u * kLevels);
  EXPECT_NE(svg.find("<use"), std::string::npos);

  // Work that needs every copy stops at its budget.
  EXPECT_THROW(ToWorld(top, drawing, 1000), ExpansionLimit);
  EXPECT_EQ(Tessellate(Doubling(8).modelSpace[0], Doubling(8), 0.1).size(), 2u * 256u);
}

// Turning each level by its own angle: every copy has its own directions. The reach kept per
// (block, direction) still gives the exact box, checked against the full expansion.
TEST(ShapeBlocks, TurnedNestingMatchesTheExpansion) {
  for (const double turn : {0.0, 0.1, kPi / 7, 1.0}) {
    const Drawing drawing = Doubling(10, turn);
    const Entity& top = drawing.modelSpace[0];
    const auto box = BoundingBox(top, drawing);
    const auto expanded = PathsExtents(Outline(ToWorld(top, drawing)));
    ASSERT_TRUE(box && expanded) << turn;
    const double tolerance = 1e-12 * (expanded->max.x - expanded->min.x);
    EXPECT_NEAR(box->min.x, expanded->min.x, tolerance) << turn;
    EXPECT_NEAR(box->min.y, expanded->min.y, tolerance) << turn;
    EXPECT_NEAR(box->max.x, expanded->max.x, tolerance) << turn;
    EXPECT_NEAR(box->max.y, expanded->max.y, tolerance) << turn;
  }
}

// Past the directions worth keeping, boxes of nested blocks stand in: larger, never smaller.
TEST(ShapeBlocks, TooManyDirectionsGiveABoxThatStillHoldsEverything) {
  const Drawing drawing = Doubling(24, 0.1);
  const Entity& top = drawing.modelSpace[0];
  const auto box = BoundingBox(top, drawing);
  ASSERT_TRUE(box);
  // Copies along the all-second-placement road, expanded by hand.
  Affine map;
  for (int i = 0; i < 24; ++i) {
    map = Compose(map, InsertToParent(Insert{Level(i + 1), {1, 0.5, 0}, {1, 1, 1}, 0.1 * (i + 1)}, kWorldZ, {0, 0, 0}));
    const Vec3 p = MapPoint(map, {0, 0, 0});
    EXPECT_LE(box->min.x, p.x);
    EXPECT_LE(box->min.y, p.y);
    EXPECT_GE(box->max.x, p.x);
    EXPECT_GE(box->max.y, p.y);
  }
}

TEST(ShapeBlocks, EmptyMissingAndSelfHoldingBlocks) {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("EMPTY", {0, 0, 0}, {}));
  AddBlock(drawing, MakeBlock("HOLDS_EMPTY", {0, 0, 0}, {MakeInsert("EMPTY", {1, 1, 0})}));
  AddBlock(drawing, MakeBlock("SELF", {0, 0, 0}, {MakeInsert("SELF", {1, 0, 0}), MakeEntity(Point{{2, 2, 0}})}));
  BlockGeometry geometry(drawing);
  EXPECT_FALSE(BoundingBox(MakeInsert("HOLDS_EMPTY", {0, 0, 0}), geometry));
  EXPECT_FALSE(BoundingBox(MakeInsert("MISSING", {0, 0, 0}), geometry));
  EXPECT_FALSE(CrossesWindow(MakeInsert("HOLDS_EMPTY", {0, 0, 0}), geometry, {{-9, -9}, {9, 9}}));
  EXPECT_EQ(BoundingBox(MakeInsert("SELF", {0, 0, 0}), geometry), (Box3{{2, 2, 0}, {2, 2, 0}}));
  EXPECT_EQ(geometry.NestingDepth(), 2u);
}

}  // namespace
}  // namespace zelm::simcad
