#include "commands/offset/arc_concavity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "commands/offset/strip_index.h"
#include "offset_shapes.h"

namespace zelm {
namespace {

using namespace offset_shapes;

TEST(OffsetConcavity, RaysFromANotchFindTheOutlineAroundThem) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    std::vector<RayCrossings> crossings;
    std::vector<bool> inward;
  };
  const Case cases[] = {
      // The notch's test point lies inside: one crossing each way (upward through the notch).
      {"notch", NotchedBlock(), {{1, 1, 1, 1}}, {true}},
      {"notch, clockwise", Reversed(NotchedBlock()), {{1, 1, 1, 1}}, {true}},
      // The slot's end arcs: the rays from outside cross twice or not at all.
      {"slot", Slot(), {{0, 0, 2, 0}, {2, 0, 0, 0}}, {false, false}},
  };
  for (const Case& c : cases) {
    const PickedOutline o = BuildSegmentLists(c.polyline);
    const std::vector<RayCrossings> literal = CountRayCrossingsLiteral(o.lines, o.arcs, o.diagonal);
    EXPECT_EQ(literal, c.crossings) << c.name;
    EXPECT_EQ(CountRayCrossings(o.lines, o.arcs, o.diagonal), literal) << c.name;
    for (std::size_t i = 0; i < literal.size(); ++i) EXPECT_EQ(BulgesInward(literal[i]), c.inward[i]) << c.name;
  }
}

TEST(OffsetConcavity, InsideTakesThreeOddRays) {
  EXPECT_TRUE(BulgesInward({1, 3, 1, 1}));
  EXPECT_TRUE(BulgesInward({1, 2, 1, 1}));
  EXPECT_FALSE(BulgesInward({1, 2, 1, 2}));
  EXPECT_FALSE(BulgesInward({0, 0, 0, 0}));
}

TEST(OffsetConcavity, IndexedCountsEqualTheLiteralOnes) {
  std::mt19937_64 rng(20240917);
  int arcsCompared = 0;
  for (int round = 0; round < 3000; ++round) {
    const PickedOutline o = BuildSegmentLists(RandomGridPolyline(rng));
    const std::vector<RayCrossings> literal = CountRayCrossingsLiteral(o.lines, o.arcs, o.diagonal);
    ASSERT_EQ(CountRayCrossings(o.lines, o.arcs, o.diagonal), literal) << "round " << round;
    arcsCompared += static_cast<int>(literal.size());
  }
  // The generator must have given the comparison something to chew on.
  EXPECT_GT(arcsCompared, 3000);
}

TEST(OffsetConcavity, IndexedCountsEqualTheLiteralOnesOnALongRing) {
  const PickedOutline o = BuildSegmentLists(WavyRing(3000));
  const std::vector<RayCrossings> literal = CountRayCrossingsLiteral(o.lines, o.arcs, o.diagonal);
  EXPECT_EQ(CountRayCrossings(o.lines, o.arcs, o.diagonal), literal);
}

TEST(OffsetConcavity, IndexedCountsEqualTheLiteralOnesOnAZigzagBand) {
  // Rays from just beyond each arc pass right beside the row of equal arcs.
  const PickedOutline o = BuildSegmentLists(ZigzagBand(600));
  const std::vector<RayCrossings> literal = CountRayCrossingsLiteral(o.lines, o.arcs, o.diagonal);
  EXPECT_EQ(CountRayCrossings(o.lines, o.arcs, o.diagonal), literal);
}

TEST(OffsetStripIndex, FindsEveryOverlappingBoxOnce) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coordinate(-100, 100);
  std::uniform_real_distribution<double> size(0, 30);
  std::vector<Box2d> boxes;
  for (int i = 0; i < 400; ++i) {
    const double x = coordinate(rng), y = coordinate(rng);
    boxes.push_back({x, y, x + size(rng) * size(rng), y + size(rng)});
  }
  const StripIndex rows(boxes, StripIndex::Across::Y);
  const StripIndex columns(boxes, StripIndex::Across::X);
  std::vector<std::int32_t> found;
  for (int q = 0; q < 400; ++q) {
    const double x = coordinate(rng), y = coordinate(rng);
    const Box2d query{x, y, x + size(rng), y + size(rng) * size(rng)};
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (Overlaps(boxes[i], query)) expected.push_back(static_cast<std::int32_t>(i));
    for (const StripIndex* index : {&rows, &columns}) {
      index->Find(query, found);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << "query " << q;
    }
  }
}

TEST(OffsetStripIndex, CrowdedStripsFindTheBoxesBesideAThinQuery) {
  // Rows of equal boxes: a thin query just above, just below, between and through them, and
  // one wider than a strip.
  std::vector<Box2d> boxes;
  for (int i = 0; i < 300; ++i) {
    const double x = i;
    boxes.push_back({x, 0, x + 0.5, 1});      // low row
    boxes.push_back({x, 1.5, x + 0.5, 2.5});  // high row
    boxes.push_back({x, 0.2 * (i % 7), x + 3, 0.2 * (i % 7) + 0.3});
  }
  const StripIndex rows(boxes, StripIndex::Across::Y);
  const StripIndex columns(boxes, StripIndex::Across::X);
  const Box2d queries[] = {{-10, 1.0001, 400, 1.0002}, {-10, 1.4998, 400, 1.4999}, {-10, 1.2, 400, 1.3},
                           {-10, 1, 400, 1},           {50, 0.5, 400, 0.5},          {-10, -1, 400, -0.5},
                           {-10, 0.9, 400, 1.6},       {120.2, -5, 120.2, 5},        {-10, -1, 400, 3}};
  std::vector<std::int32_t> found;
  for (const Box2d& query : queries) {
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (Overlaps(boxes[i], query)) expected.push_back(static_cast<std::int32_t>(i));
    for (const StripIndex* index : {&rows, &columns}) {
      index->Find(query, found);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << query.minX << " " << query.minY << " " << query.maxY;
    }
  }
}

}  // namespace
}  // namespace zelm
