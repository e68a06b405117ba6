#include "commands/offset/arc_concavity.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A top side of half-circle bumps between teeth whose tips lie `lift` above the rays cast from
// the bumps, so that every ray runs through (or just beside) every tip; closed below.
PolylineReading BumpsAndTeeth(int bumps, double lift) {
  std::vector<Vertex> top;
  for (int i = bumps - 1; i >= 0; --i) {
    top.push_back({2.0 * i + 2, 0});
    top.push_back({2.0 * i + 1.5, 0.501 + lift});
    top.push_back({2.0 * i + 1, 0, 1});  // to (2i, 0) over the top, its middle at (2i + 0.5, 0.5)
  }
  top.push_back({0, 0});
  top.push_back({0, -5});
  top.push_back({2.0 * bumps, -5});
  return Polyline(top);
}

// A star polygon that crosses itself everywhere, its sides arcs of random bulge.
PolylineReading CrossingStar(std::mt19937_64& rng, int points, int step) {
  std::uniform_real_distribution<double> radius(5, 10);
  std::uniform_real_distribution<double> bulge(-0.5, 0.5);
  std::vector<Vertex> vertices;
  for (int i = 0; i < points; ++i) {
    const double angle = kTwoPi * ((i * step) % points) / points;
    const double r = radius(rng);
    vertices.push_back({r * std::cos(angle), r * std::sin(angle), bulge(rng)});
  }
  return Polyline(vertices);
}

PolylineReading Scaled(PolylineReading p, double factor) {
  for (FPoint2d& v : p.vertices) v = {v[0] * factor, v[1] * factor};
  return p;
}

TEST(OffsetConcavity, BatchedCountsEqualTheLiteralOnesOnAdversarialShapes) {
  std::mt19937_64 rng(7);
  struct Case {
    const char* name;
    PolylineReading polyline;
  };
  const Case cases[] = {
      {"long wavy ring", WavyRing(3000)},
      // Rays from just beyond each arc pass right beside the row of equal arcs.
      {"zigzag band", ZigzagBand(600)},
      // Every ray along the zigzag crosses nearly every arc.
      {"arc zigzag along x", ArcZigzag(400, false)},
      {"arc zigzag along y", ArcZigzag(400, true)},
      // Rays longer than the point-on-segment test can follow: every arc met is tried.
      {"arc zigzag, rays of 4e8", Scaled(ArcZigzag(200, false), 1e6)},
      {"rays through the tips of teeth", BumpsAndTeeth(60, 0)},
      {"rays just beside the tips of teeth", BumpsAndTeeth(60, 1e-13)},
      {"rays a hair beside the tips of teeth", BumpsAndTeeth(60, 3e-5)},
      {"crossing star", CrossingStar(rng, 101, 37)},
      {"crossing star, large", Scaled(CrossingStar(rng, 61, 29), 1e5)},
      // Rays so short that they may snap to another axis: the literal form itself.
      {"tiny star", Scaled(CrossingStar(rng, 31, 7), 1e-6)},
  };
  for (const Case& c : cases) {
    const PickedOutline o = BuildSegmentLists(c.polyline);
    const std::vector<RayCrossings> literal = CountRayCrossingsLiteral(o.lines, o.arcs, o.diagonal);
    EXPECT_EQ(CountRayCrossings(o.lines, o.arcs, o.diagonal), literal) << c.name;
  }
}

}  // namespace
}  // namespace zelm
