#include "commands/offset/arc_concavity.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(OffsetConcavity, BatchedCountsEqualTheLiteralOnesOnRandomPolylines) {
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

}  // namespace
}  // namespace zelm
