#include "commands/offset/batched_crossings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "commands/offset/arc_concavity.h"
#include "geometry/primitives.h"
#include "offset_shapes.h"

namespace zelm {
namespace {

using namespace offset_shapes;

// The fans of rays the callers cast: the concavity test's along the axes from just outside
// each arc, and the panel's earlier forms' along the diagonals from the lines' middles and
// eight ways from each arc's middle, right on the arc; and rays just off the axes.
struct Fan {
  const char* name;
  RayFan rays;
  LineTestOrder order;
};

std::vector<Fan> FansOf(const PickedOutline& o) {
  const double length = 2 * o.diagonal;
  Fan axes{"axes", {{}, {0, kHalfPi, 2 * kHalfPi, 3 * kHalfPi}, length}, LineTestOrder::SegmentFirst};
  for (const FArcEnt& a : o.arcs) axes.rays.starts.push_back(ConcavityTestPoint(a));
  Fan diagonals{"diagonals", {{}, {}, length}, LineTestOrder::RayFirst};
  for (int k = 0; k < 4; ++k) diagonals.rays.angles.push_back(kPi / 4 + k * kHalfPi);
  for (const FLineEnt& l : o.lines)
    diagonals.rays.starts.push_back({(l.stpt0[0] + l.edpt0[0]) / 2, (l.stpt0[1] + l.edpt0[1]) / 2});
  Fan eight{"eight ways", {{}, {}, length}, LineTestOrder::RayFirst};
  for (int k = 0; k < 8; ++k) eight.rays.angles.push_back(k * (kTwoPi / 8));
  for (const FArcEnt& a : o.arcs) {
    double sweep = a.edang0 - a.stang0;
    if (sweep < 0) sweep += kTwoPi;
    eight.rays.starts.push_back(PolarPoint(a.center, a.stang0 + sweep / 2, a.hankei0));
  }
  // Just off the axes, where the exact tests take a ray's direction for the axis's.
  Fan skewed{"just off the axes", {axes.rays.starts, {1e-9, kHalfPi - 1e-9}, length}, LineTestOrder::SegmentFirst};
  // Nothing to count: no angles at all, or no starts.
  Fan noAngles{"no angles", {axes.rays.starts, {}, length}, LineTestOrder::SegmentFirst};
  Fan noStarts{"no starts", {{}, axes.rays.angles, length}, LineTestOrder::SegmentFirst};
  return {axes, diagonals, eight, skewed, noAngles, noStarts};
}

// On one thread and with the axes shared out over two, the same counts as one by one.
void ExpectSameCounts(const PolylineReading& polyline, const std::string& name) {
  const PickedOutline o = BuildSegmentLists(polyline);
  for (const Fan& fan : FansOf(o)) {
    const std::vector<int> oneByOne = CountCrossingsOneByOne(o.lines, o.arcs, fan.rays, fan.order);
    for (const int threads : {1, 2})
      ASSERT_EQ(CountCrossingsBatched(o.lines, o.arcs, fan.rays, fan.order, threads), oneByOne)
          << name << ", " << fan.name << ", " << threads << " threads";
  }
}

TEST(BatchedCrossings, CountsEqualTheOneByOneCountsOnRandomPolylines) {
  std::mt19937_64 rng(20240917);
  for (int round = 0; round < 1500; ++round)
    ExpectSameCounts(RandomGridPolyline(rng), "round " + std::to_string(round));
}

TEST(BatchedCrossings, CountsEqualTheOneByOneCountsOnAdversarialShapes) {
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
      // Rays so short that they may snap to another axis: the one-by-one form itself.
      {"tiny star", Scaled(CrossingStar(rng, 31, 7), 1e-6)},
  };
  for (const Case& c : cases) ExpectSameCounts(c.polyline, c.name);
}

}  // namespace
}  // namespace zelm
