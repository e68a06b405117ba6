/*
 * Checks how a picked polyline is read before it is offset: which vertex lists are accepted, which
 * way they run, their signed area with arcs counted, the diagonal of their vertex box, and how
 * BuildSegmentLists splits them into line and arc lists that keep vertex numbers. Polylines come
 * from the offset_shapes helpers, where Polyline takes x, y and an optional bulge per vertex, and
 * the cases passed false are the ones named open; Reversed runs one the other way. Most tests are
 * tables of named cases whose name goes into the failure message.
 */
#include "commands/offset/polyline_acquisition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/points.h"
#include "offset_shapes.h"

namespace zelm {
namespace {

using offset_shapes::Polyline;
using offset_shapes::Reversed;

// A closed list needs two vertices, and an open one passes only when its last vertex comes back to
// the first. The tolerance is not a plain distance under 1e-9: (1e-9, -1e-9) lies about 1.41e-9
// from the origin yet passes, while (2e-9, 0) fails.
TEST(OffsetAcquisition, AcceptsTwoVerticesOrMoreThatCloseTheOutline) {
  struct Case {
    const char* name;
    std::vector<FPoint2d> vertices;
    bool closed;
    bool accepted;
  };
  const Case cases[] = {
      {"one vertex, closed", {{0, 0}}, true, false},
      {"two vertices, closed", {{0, 0}, {10, 0}}, true, true},
      {"open, not returning", {{0, 0}, {10, 0}, {10, 10}}, false, false},
      {"open, last repeats the first", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false, true},
      {"open, last within 1e-9", {{0, 0}, {10, 0}, {10, 10}, {1e-9, -1e-9}}, false, true},
      {"open, last 2e-9 away", {{0, 0}, {10, 0}, {10, 10}, {2e-9, 0}}, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptedPolyline(c.vertices, c.closed), c.accepted) << c.name;
}

TEST(OffsetAcquisition, OrientationIsReadAtTheFirstLowestVertex) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    bool counterClockwise;
  };
  const PolylineReading square = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // Third case worked through: the lowest vertex (5,-3) is reached from (0,10) and left towards
  // (10,0), a left turn, so the list runs counter-clockwise even though its lowest vertex is not
  // first.
  const Case cases[] = {
      {"square counter-clockwise", square, true},
      {"square clockwise", Polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), false},
      {"lowest vertex in the middle of the list", Polyline({{10, 10}, {0, 10}, {5, -3}, {10, 0}}), true},
      {"lowest vertex last", Polyline({{10, 0}, {10, 10}, {0, 10}, {5, -3}}), true},
      {"lowest vertex last, clockwise", Reversed(Polyline({{10, 0}, {10, 10}, {0, 10}, {5, -3}})), false},
      // A neighbour on the very spot of the lowest vertex is stepped over.
      {"repeated lowest vertex", Polyline({{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}), true},
      {"closed and repeating its first vertex", Polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), false},
      // Open: the repeated closing vertex is not a neighbour of vertex 0.
      {"open, returning", Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false), true},
      {"open, returning, clockwise", Polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, false), false},
      // Two vertices: both neighbours of the lowest one are the same vertex, the arcs decide.
      {"half-disc counter-clockwise", Polyline({{0, 0}, {10, 0, 1}}), true},
      {"half-disc clockwise", Polyline({{0, 0}, {10, 0, -1}}), false},
      {"half-disc below the line, from the arc", Polyline({{0, 0, 1}, {10, 0}}), true},
      {"lens", Polyline({{0, 0, 0.5}, {10, 0, 0.5}}), true},
      {"lens clockwise", Polyline({{0, 0, -0.5}, {10, 0, -0.5}}), false},
      {"lens, upper vertex first", Polyline({{3, 4, 0.2}, {0, 0, 0.3}}), true},
      {"open, returning, half-disc", Polyline({{0, 0}, {10, 0, 1}, {0, 0}}, false), true},
      {"open, returning, half-disc clockwise", Polyline({{0, 0}, {10, 0, -1}, {0, 0}}, false), false},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsCounterClockwise(c.polyline), c.counterClockwise) << c.name;
}

// Bulged segments add or take away their circular segment: a half-disc of radius 5 is 12.5π, two
// clockwise half-circles of radius 5 give -25π, and the open triangle that returns to its start
// counts as its closed area, 50.
TEST(OffsetAcquisition, SignedAreaCountsTheArcs) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    double area;
  };
  const Case cases[] = {
      {"square", Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 100},
      {"square clockwise", Polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), -100},
      {"half-disc of radius 5", Polyline({{0, 0}, {10, 0, 1}}), 12.5 * kPi},
      {"circle of two half-circles, clockwise", Polyline({{0, 0, -1}, {10, 0, -1}}), -25 * kPi},
      // A square with a half-disc bitten out of its top side.
      {"notched block", offset_shapes::NotchedBlock(), 600 - 12.5 * kPi},
      {"open, returning", Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false), 50},
  };
  for (const Case& c : cases) EXPECT_NEAR(SignedArea(c.polyline), c.area, 1e-9) << c.name;
}

// Only vertices enter the box: 20 by 10 gives sqrt(400 + 100) = sqrt(500), and (-3,4) to (3,-4)
// spans 6 by 8, a diagonal of 10.
TEST(OffsetAcquisition, DiagonalOfTheVerticesBox) {
  EXPECT_DOUBLE_EQ(OutlineDiagonal(offset_shapes::Rectangle20x10().vertices), std::sqrt(500.0));
  EXPECT_DOUBLE_EQ(OutlineDiagonal(Polyline({{-3, 4}, {0, 0}, {3, -4}}).vertices), 10.0);
}

TEST(OffsetAcquisition, SegmentListsKeepVertexNumbersAndSkipZeroLengths) {
  // 0: line, 1: arc, 2: zero length (3 repeats 2), 3: line, 4: arc (negative bulge), closing.
  const PickedOutline o = BuildSegmentLists(
      Polyline({{0, 0}, {10, 0, 1}, {10, 10}, {10, 10}, {0, 10, -1e-13}, {0, 5, -0.5}}));
  // Each triple is a segment's start vertex number, its place in the arcs list and its place in
  // the lines list, with -1 for the kind it is not; vertex 2 has no entry because vertex 3 repeats
  // it.
  const std::vector<std::array<std::int32_t, 3>> expected = {
      {0, -1, 0}, {1, 0, -1}, {3, -1, 1}, {4, -1, 2}, {5, 1, -1}};
  ASSERT_EQ(o.segments.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(o.segments[i].index, expected[i][0]) << i;
    EXPECT_EQ(o.segments[i].arcindex, expected[i][1]) << i;
    EXPECT_EQ(o.segments[i].lineindex, expected[i][2]) << i;
  }
  // The lines start at vertices 0, 3 and 4, the last being the one with bulge -1e-13.
  ASSERT_EQ(o.lines.size(), 3u);
  // A bulge of 1e-13 is straight.
  EXPECT_EQ(o.lines[2].stpt0, (FPoint2d{0, 10}));
  EXPECT_EQ(o.lines[2].edpt0, (FPoint2d{0, 5}));
  EXPECT_FALSE(o.lines[2].revFlag);

  ASSERT_EQ(o.arcs.size(), 2u);
  const FArcEnt& half = o.arcs[0];
  EXPECT_EQ(half.index, 1);
  // Bulge 1 from (10,0) to (10,10) is a half circle, so its centre is the chord's midpoint and its
  // radius is half of the chord's length of 10.
  EXPECT_NEAR(half.center[0], 10, 1e-12);
  EXPECT_NEAR(half.center[1], 5, 1e-12);
  EXPECT_NEAR(half.hankei0, 5, 1e-12);
  // A negative bulge stores the arc from the segment's end to its start.
  const FArcEnt& back = o.arcs[1];
  // Index 5 is the closing arc, from (0,5) back to vertex 0 at (0,0).
  EXPECT_EQ(back.index, 5);
  EXPECT_NEAR(back.stpt0[0], 0, 1e-12);
  EXPECT_NEAR(back.stpt0[1], 0, 1e-12);
  EXPECT_NEAR(back.edpt0[0], 0, 1e-12);
  EXPECT_NEAR(back.edpt0[1], 5, 1e-12);
}

// An open list gives no segment from its last vertex, two vertices with bulge 1 give a whole
// circle as two arcs, and steps of 5e-11 still count as zero length.
TEST(OffsetAcquisition, OddPolylinesGiveWhatTheyHold) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    std::size_t lines, arcs;
  };
  const Case cases[] = {
      {"open, returning: the last vertex starts nothing", Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false), 3, 0},
      {"two vertices, two arcs", Polyline({{0, 0, 1}, {10, 0, 1}}), 0, 2},
      {"all vertices on one spot", Polyline({{3, 3}, {3, 3}, {3, 3}}), 0, 0},
      {"only zero-length segments", Polyline({{3, 3}, {3 + 5e-11, 3}, {3, 3 + 5e-11}}), 0, 0},
  };
  for (const Case& c : cases) {
    const PickedOutline o = BuildSegmentLists(c.polyline);
    EXPECT_EQ(o.lines.size(), c.lines) << c.name;
    EXPECT_EQ(o.arcs.size(), c.arcs) << c.name;
    // Skipped segments leave no entry, so segments holds exactly one entry per line and per arc.
    EXPECT_EQ(o.segments.size(), c.lines + c.arcs) << c.name;
  }
}

}  // namespace
}  // namespace zelm
