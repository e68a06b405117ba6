#include "commands/offset/corner_resolution.h"

#include <gtest/gtest.h>

#include "commands/offset/segment_offset.h"
#include "geometry/primitives.h"
#include "offset_shapes.h"

namespace zelm {
namespace {

using namespace offset_shapes;

struct Resolved {
  PickedOutline before;  // after the segment offset
  PickedOutline after;
  DevelopmentLog log;
};

Resolved Resolve(const PolylineReading& polyline, double distance) {
  Resolved r;
  r.before = BuildSegmentLists(polyline);
  DevelopmentLog offsetLog;
  OffsetSegments(r.before, distance, offsetLog);
  r.after = r.before;
  ResolveCorners(r.after, r.log);
  return r;
}

void ExpectNear(const FPoint2d& actual, const FPoint2d& expected, const std::string& what) {
  EXPECT_NEAR(actual[0], expected[0], 1e-12) << what;
  EXPECT_NEAR(actual[1], expected[1], 1e-12) << what;
}

TEST(OffsetCorners, LogsEveryPairByItsKinds) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    DevelopmentLog log;
  };
  // clang-format off
  const Case cases[] = {
      {"rectangle", Rectangle20x10(), {"0:L-L", "1:L-L", "2:L-L", "3:L-L", "オフセット処理終了"}},
      {"slot", Slot(), {"0:L-A", "1:A-L", "2:L-A", "3:A-L", "オフセット処理終了"}},
      {"two arcs in a row", ArcPair(0.5, 0.5), {"0:L-L", "1:L-A", "2:A-A", "3:A-L", "4:L-L", "オフセット処理終了"}},
      // The zero-length segment at vertex 3 is not in the list: positions, not vertex numbers.
      {"repeated vertex", Polyline({{0, 0}, {20, 0}, {20, 10}, {20, 10}, {0, 10}}),
       {"0:L-L", "1:L-L", "2:L-L", "3:L-L", "オフセット処理終了"}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.polyline, 2).log, c.log) << c.name;
}

TEST(OffsetCorners, OutwardCornersStayOpenAndTangentJointsAlone) {
  for (const auto& [name, polyline] : {std::pair{"rectangle", Rectangle20x10()}, std::pair{"slot", Slot()},
                                       std::pair{"slot, clockwise", Reversed(Slot())}}) {
    const Resolved r = Resolve(polyline, 2);
    for (std::size_t i = 0; i < r.after.lines.size(); ++i) {
      EXPECT_EQ(r.after.lines[i].stpt1, r.before.lines[i].stpt1) << name;
      EXPECT_EQ(r.after.lines[i].edpt1, r.before.lines[i].edpt1) << name;
    }
    for (std::size_t i = 0; i < r.after.arcs.size(); ++i) {
      EXPECT_EQ(r.after.arcs[i].stang1, r.before.arcs[i].stang1) << name;
      EXPECT_EQ(r.after.arcs[i].edang1, r.before.arcs[i].edang1) << name;
    }
  }
}

TEST(OffsetCorners, InnerCornerOfTwoLinesIsCutToTheCrossing) {
  const Resolved r = Resolve(LShape(), 2);
  // Line 2 runs (20,10)->(10,10), line 3 (10,10)->(10,20); their offsets cross at (12,12).
  ExpectNear(r.after.lines[2].edpt1, {12, 12}, "end of the first");
  ExpectNear(r.after.lines[3].stpt1, {12, 12}, "start of the second");
  EXPECT_EQ(r.after.lines[2].edpt1, r.after.lines[3].stpt1);
  // Their other ends, at outward corners, stay.
  EXPECT_EQ(r.after.lines[2].stpt1, r.before.lines[2].stpt1);
  EXPECT_EQ(r.after.lines[3].edpt1, r.before.lines[3].edpt1);
}

TEST(OffsetCorners, CrossingArcsAreCutUnlessBothShrink) {
  // Two outward arcs meeting at an inner corner: both grow, and both are cut to their crossing,
  // the first at its end and the second at its start (counter-clockwise outline).
  {
    const Resolved r = Resolve(ArcPair(0.5, 0.5), 2);
    const FArcEnt& w = r.after.arcs[0];
    const FArcEnt& z = r.after.arcs[1];
    EXPECT_EQ(w.edpt1, z.stpt1);
    ExpectNear(w.edpt1, {10, 12.812202374203345}, "crossing");
    EXPECT_EQ(w.stang1, r.before.arcs[0].stang1);
    EXPECT_NE(w.edang1, r.before.arcs[0].edang1);
    EXPECT_NE(z.stang1, r.before.arcs[1].stang1);
    EXPECT_EQ(z.edang1, r.before.arcs[1].edang1);
  }
  // Two inward arcs at an inner corner: both shrink; their offsets cross, and stay as they are.
  {
    const Resolved r = Resolve(Polyline({{0, 0}, {20, 0}, {20, 10, -0.1}, {10, 10, -0.1}, {10, 20}, {0, 20}}), 2);
    ASSERT_EQ(r.after.arcs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_LT(r.after.arcs[i].hankei1, r.after.arcs[i].hankei0);
      EXPECT_EQ(r.after.arcs[i].stang1, r.before.arcs[i].stang1);
      EXPECT_EQ(r.after.arcs[i].edang1, r.before.arcs[i].edang1);
    }
  }
}

TEST(OffsetCorners, LinesMeetingAnArcAtInnerCornersAreCutWithIt) {
  // A bump on the top side: the arc leaves and rejoins the side at inner corners.
  for (const bool counterClockwise : {true, false}) {
    const PolylineReading bump = Polyline({{0, 0}, {30, 0}, {30, 20}, {20, 20, 0.5}, {10, 20}, {0, 20}});
    const Resolved r = Resolve(counterClockwise ? bump : Reversed(bump), 1);
    ASSERT_EQ(r.after.arcs.size(), 1u);
    const FArcEnt& arc = r.after.arcs[0];
    ASSERT_GT(arc.hankei1, arc.hankei0);
    // Counter-clockwise the grown arc runs with its stored direction: entered at its start.
    const FLineEnt& right = r.after.lines[counterClockwise ? 2 : 1];  // the part of the side at x 20..30
    const FLineEnt& left = r.after.lines[counterClockwise ? 3 : 0];   // at x 0..10
    const FPoint2d& rightEnd = counterClockwise ? right.edpt1 : right.stpt1;
    const FPoint2d& leftEnd = counterClockwise ? left.stpt1 : left.edpt1;
    EXPECT_EQ(rightEnd, arc.stpt1) << counterClockwise;
    EXPECT_EQ(leftEnd, arc.edpt1) << counterClockwise;
    for (const FPoint2d& x : {arc.stpt1, arc.edpt1}) {
      EXPECT_NEAR(x[1], 21, 1e-12) << counterClockwise;
      EXPECT_NEAR(PlaneDistance(arc.center, x), arc.hankei1, 1e-12) << counterClockwise;
    }
    EXPECT_GT(arc.stpt1[0], 20);
    EXPECT_LT(arc.edpt1[0], 10);
  }
}

}  // namespace
}  // namespace zelm
