/*
 * Checks OffsetSegments, which moves every line sideways and gives every arc a new radius by the
 * distance parsed from Edit1's text, writing the moved ends into the fields numbered 1 and copying
 * them into those numbered 2. The Offset helper runs BuildSegmentLists and then OffsetSegments
 * with a throwaway log. Results are checked against hand-worked points, against PolarPoint bit for
 * bit on random polylines, and against the log lines the step appends.
 */
#include "commands/offset/segment_offset.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "commands/offset/arc_concavity.h"
#include "geometry/primitives.h"
#include "offset_shapes.h"

namespace zelm {
namespace {

using namespace offset_shapes;

// OffsetSegments fills the offset fields of the outline it is given, so the segment lists must be
// built first.
PickedOutline Offset(const PolylineReading& polyline, double distance) {
  PickedOutline outline = BuildSegmentLists(polyline);
  DevelopmentLog log;
  OffsetSegments(outline, distance, log);
  return outline;
}

void ExpectNear(const FPoint2d& actual, const FPoint2d& expected, const char* what) {
  EXPECT_NEAR(actual[0], expected[0], 1e-12) << what;
  EXPECT_NEAR(actual[1], expected[1], 1e-12) << what;
}

// The whole text, trimmed, must be a finite decimal number, exponents allowed; NaN, infinity,
// hexadecimal, a comma as decimal mark, overflow as with 1e400, or no number at all give 10.
TEST(OffsetSegments, DistanceIsTheDecimalNumberInEdit1Or10) {
  struct Case {
    const char* text;
    double distance;
  };
  const Case cases[] = {{"2", 2}, {"2.5", 2.5}, {" 4 ", 4},  {"-3", -3},   {"1e1", 10},   {"abc", 10},
                        {"", 10}, {"nan", 10},  {"inf", 10}, {"0x10", 10}, {"1e400", 10}, {"1,5", 10}};
  for (const Case& c : cases) EXPECT_EQ(OffsetDistance(c.text), c.distance) << '"' << c.text << '"';
}

TEST(OffsetSegments, RectangleLinesMoveOutwardInBothOrientations) {
  const PickedOutline ccw = Offset(Rectangle20x10(), 2);
  ASSERT_EQ(ccw.lines.size(), 4u);
  // Side angle 3pi/2 on a line of direction 0: an exact axis step.
  EXPECT_EQ(ccw.lines[0].stpt1, (FPoint2d{0, -2}));
  EXPECT_EQ(ccw.lines[0].edpt1, (FPoint2d{20, -2}));
  // Each side moves 2 outward: the bottom down to y = -2, the right out to x = 22, the top up to y
  // = 12 and the left out to x = -2.
  const FPoint2d expected[4][2] = {{{0, -2}, {20, -2}}, {{22, 0}, {22, 10}}, {{20, 12}, {0, 12}}, {{-2, 10}, {-2, 0}}};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(ccw.lines[i].stpt1, expected[i][0], "counter-clockwise start");
    ExpectNear(ccw.lines[i].edpt1, expected[i][1], "counter-clockwise end");
    // Before any trimming, the copies equal the offset ends.
    EXPECT_EQ(ccw.lines[i].stpt2, ccw.lines[i].stpt1);
    EXPECT_EQ(ccw.lines[i].edpt2, ccw.lines[i].edpt1);
  }

  // Listed clockwise from (0,10): top, right, bottom, left, each run the other way.
  const PickedOutline cw = Offset(Reversed(Rectangle20x10()), 2);
  ASSERT_EQ(cw.lines.size(), 4u);
  // same[i] is the counter-clockwise side that clockwise line i retraces, so its start is that
  // side's end; the result lies outward in both orientations because the side angle flips.
  const int same[4] = {2, 1, 0, 3};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(cw.lines[i].stpt1, expected[same[i]][1], "clockwise start");
    ExpectNear(cw.lines[i].edpt1, expected[same[i]][0], "clockwise end");
  }
}

TEST(OffsetSegments, ArcsGrowWhenTheyBulgeOutAndShrinkWhenTheyBulgeIn) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    double distance;
    std::vector<double> radii;  // hankei1 of every arc
  };
  // The slot's half-circles of radius 5 bulge out and grow to 6 at distance 1; the notch's radius
  // 5 bulges in and shrinks to 3 at distance 2, in either orientation.
  const Case cases[] = {
      {"slot", Slot(), 1, {6, 6}},
      {"slot, clockwise", Reversed(Slot()), 1, {6, 6}},
      {"notch", NotchedBlock(), 2, {3}},
      {"notch, clockwise", Reversed(NotchedBlock()), 2, {3}},
      // A negative distance takes radius + distance for every arc, the notch too.
      {"notch, negative distance", NotchedBlock(), -1, {4}},
      {"slot, negative distance", Slot(), -1, {4, 4}},
      // Radii that go negative are kept.
      {"slot, negative distance beyond the radius", Slot(), -7, {-2, -2}},
      {"distance 0", Slot(), 0, {5, 5}},
  };
  for (const Case& c : cases) {
    const PickedOutline o = Offset(c.polyline, c.distance);
    ASSERT_EQ(o.arcs.size(), c.radii.size()) << c.name;
    for (std::size_t i = 0; i < o.arcs.size(); ++i) {
      const FArcEnt& a = o.arcs[i];
      EXPECT_NEAR(a.hankei1, c.radii[i], 1e-12) << c.name;
      EXPECT_EQ(a.dist, c.distance) << c.name;
      // Only the radius changes: centre, angles and distance are kept, and the end points are
      // recomputed from them, so a negative radius puts them across the centre.
      EXPECT_EQ(a.stang1, a.stang0) << c.name;
      EXPECT_EQ(a.edang1, a.edang0) << c.name;
      ExpectNear(a.stpt1,
                 {a.center[0] + c.radii[i] * std::cos(a.stang0), a.center[1] + c.radii[i] * std::sin(a.stang0)},
                 c.name);
      ExpectNear(a.edpt1,
                 {a.center[0] + c.radii[i] * std::cos(a.edang0), a.center[1] + c.radii[i] * std::sin(a.edang0)},
                 c.name);
      EXPECT_EQ(a.stpt2, a.stpt1) << c.name;
      EXPECT_EQ(a.edpt2, a.edpt1) << c.name;
      EXPECT_EQ(a.stang2, a.stang1) << c.name;
      EXPECT_EQ(a.edang2, a.edang1) << c.name;
    }
  }
}

// The directions are taken once per line and once per arc end; the points stay those that
// PolarPoint gives, to the bit (signed zeros included), on the exact axis angles too.
TEST(OffsetSegments, PointsAreTheLiteralPolarPointsToTheBit) {
  // Compares bit patterns, so -0.0 and 0.0 count as different.
  const auto same = [](const FPoint2d& a, const FPoint2d& b) {
    return std::bit_cast<std::uint64_t>(a[0]) == std::bit_cast<std::uint64_t>(b[0]) &&
           std::bit_cast<std::uint64_t>(a[1]) == std::bit_cast<std::uint64_t>(b[1]);
  };
  // A fixed seed makes the 400 random polylines the same on every run.
  std::mt19937_64 rng(5);
  for (int round = 0; round < 400; ++round) {
    const PolylineReading polyline = RandomGridPolyline(rng);
    // The distances cycle through negative, zero and positive.
    const double distance = round % 3 == 0 ? -1.5 : round % 3 == 1 ? 0.0 : 2.25;
    const PickedOutline o = Offset(polyline, distance);
    // The side angle is 3π/2 for a counter-clockwise outline and π/2 for a clockwise one, and it
    // is added to each line's direction from start to end.
    const double side = o.counterClockwise ? kHalfPi + kPi : kHalfPi;
    for (const FLineEnt& l : o.lines) {
      const double a = DirectionAngle(l.stpt0, l.edpt0);
      ASSERT_TRUE(same(l.stpt1, PolarPoint(l.stpt0, a + side, distance))) << "round " << round;
      ASSERT_TRUE(same(l.edpt1, PolarPoint(l.edpt0, a + side, distance))) << "round " << round;
    }
    for (const FArcEnt& a : o.arcs) {
      ASSERT_TRUE(same(a.stpt0, PolarPoint(a.center, a.stang0, a.hankei0))) << "round " << round;
      ASSERT_TRUE(same(a.edpt0, PolarPoint(a.center, a.edang0, a.hankei0))) << "round " << round;
      ASSERT_TRUE(same(a.stpt1, PolarPoint(a.center, a.stang1, a.hankei1))) << "round " << round;
      ASSERT_TRUE(same(a.edpt1, PolarPoint(a.center, a.edang1, a.hankei1))) << "round " << round;
    }
  }
}

TEST(OffsetSegments, LogsItsTwoStepsAndAnEmptyLine) {
  PickedOutline outline = BuildSegmentLists(Slot());
  DevelopmentLog log{"before"};
  // The two step lines and an empty line are appended after whatever the log already holds.
  OffsetSegments(outline, 1, log);
  EXPECT_EQ(log, (DevelopmentLog{"before", "オフセット終了", "円弧半径の変更終了", ""}));
}

}  // namespace
}  // namespace zelm
