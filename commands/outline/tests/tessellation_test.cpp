#include "commands/outline/tessellation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/primitives.h"

namespace zelm {
namespace {

TArcEnt ArcOf(double stdeg, double eddeg, double radius = 10) {
  TArcEnt a;
  a.hankei = radius;
  a.stdeg = stdeg;
  a.eddeg = eddeg;
  a.code210 = {0, 0, 1};
  return a;
}

double AngleDeg(const TAcadPoint& p) { return RadToDeg(std::atan2(p.y, p.x)); }

TEST(OutlineTessellation, ArcChordsEndOnTheExactEndAngle) {
  // clang-format off
  struct Case {
    double st, ed, deg;
    std::size_t chords;
    double lastFromDeg;  // where the last, short chord starts
  } cases[] = {
      {0, 90, 10, 10, 90},   // nine full chords and one of zero length
      {30, 60, 7, 5, 58},
      {350, 10, 5, 5, 10},   // the running angle 370 deg lands on the end angle 10 deg
  };
  // clang-format on
  for (const Case& c : cases) {
    OutlineLists lists;
    lists.ArcEnts.push_back(ArcOf(c.st, c.ed));
    ArcsToLines(lists, c.deg);
    ASSERT_EQ(lists.LineEnts.size(), c.chords) << c.st;
    for (std::size_t k = 0; k + 1 < lists.LineEnts.size(); ++k)
      EXPECT_EQ(lists.LineEnts[k].ed, lists.LineEnts[k + 1].st);
    EXPECT_NEAR(AngleDeg(lists.LineEnts.back().st), c.lastFromDeg, 1e-9) << c.st;
    EXPECT_EQ(lists.LineEnts.back().ed, PolarPoint(TAcadPoint{}, DegToRad(c.ed), 10.0)) << c.st;
    EXPECT_EQ(lists.LineEnts.front().st, PolarPoint(TAcadPoint{}, DegToRad(c.st), 10.0)) << c.st;
  }
}

TEST(OutlineTessellation, ThickArcGetsATopChainAndVerticalEdges) {
  OutlineLists lists;
  TArcEnt arc = ArcOf(0, 90);
  arc.atumi = 2;
  lists.ArcEnts.push_back(arc);
  ArcsToLines(lists, 25);  // chords 0-25, 25-50, 50-75, 75-90
  ASSERT_EQ(lists.LineEnts.size(), 4u + 4u + 4u + 1u);
  EXPECT_EQ(lists.LineEnts[4].st.z, 2.0);                 // top chain
  EXPECT_EQ(lists.LineEnts[8].st, lists.LineEnts[0].st);  // edge at the first chord's start
  EXPECT_EQ(lists.LineEnts[8].ed.z, 2.0);
  EXPECT_EQ(lists.LineEnts[12].st, lists.LineEnts[3].ed);  // edge at the arc's end
}

TEST(OutlineTessellation, CircleVertexCountDependsOnTheAngle) {
  struct Case {
    double deg;
    std::size_t chords;
  } cases[] = {{10, 35}, {1, 359}, {90, 3}, {120, 2}, {200, 1}, {250, 0}};
  for (const Case& c : cases) {
    OutlineLists lists;
    lists.CircleEnts.push_back({{5, 5, 0}, 10, 0, {0, 0, 1}});
    CirclesToLines(lists, c.deg);
    ASSERT_EQ(lists.LineEnts.size(), c.chords) << c.deg;
    if (c.chords == 0) continue;
    EXPECT_NEAR(AngleDeg({lists.LineEnts[0].st.x - 5, lists.LineEnts[0].st.y - 5, 0}),
                c.deg > 180 ? c.deg - 360 : c.deg, 1e-9);
    EXPECT_EQ(lists.LineEnts.back().ed, lists.LineEnts[0].st);  // closed
  }
}

TEST(OutlineTessellation, CircleSeenFromBelowRunsClockwise) {
  OutlineLists lists;
  lists.CircleEnts.push_back({{0, 0, 0}, 1, 0, {0, 0, -1}});
  CirclesToLines(lists, 90);
  ASSERT_EQ(lists.LineEnts.size(), 3u);
  // The vertex at 90 degrees of the circle's plane lands at 180 - 90 = 90 degrees; 180 at 0.
  EXPECT_NEAR(lists.LineEnts[1].st.x, 1, 1e-15);
  EXPECT_NEAR(lists.LineEnts[1].st.y, 0, 1e-15);
}

TEST(OutlineTessellation, OcsToWcsOfTheWorldNormalChangesNothing) {
  const TAcadPoint p{3.25, -7.5, 2};
  EXPECT_EQ(OcsToWcs(p, {0, 0, 1}), p);
  const TAcadPoint q = OcsToWcs({1, 0, 0}, {0, 0, -1});
  EXPECT_EQ(q.x, -1.0);
}

TEST(OutlineTessellation, EllipseChordsFollowTheParameter) {
  OutlineLists lists;
  TEllipseEnt e;
  e.center = {10, 0, 0};
  e.majorAxis = {4, 0, 0};
  e.hankei = 4;
  e.henpei = 0.5;
  e.kaisi = 0;
  e.owari = kTwoPi;
  e.code210 = {0, 0, 1};
  lists.EllipseEnts.push_back(e);
  EllipsesToLines(lists, 10, 1e-9);
  ASSERT_GE(lists.LineEnts.size(), 36u);
  ASSERT_LE(lists.LineEnts.size(), 37u);
  EXPECT_EQ(lists.LineEnts[0].st, (TAcadPoint{14, 0, 0}));
  // Q(t) = centre + (R cos t, q R sin t) for this orientation.
  EXPECT_NEAR(lists.LineEnts[8].ed.x, 10 + 4 * std::cos(DegToRad(90)), 1e-12);
  EXPECT_NEAR(lists.LineEnts[8].ed.y, 2, 1e-12);
  // An elliptic arc whose end parameter is the smaller runs through the parameter 0: from
  // 3 pi / 2 to pi / 2, the half right of the minor axis, in 18 chords.
  lists.LineEnts.clear();
  lists.EllipseEnts[0].kaisi = 3 * kHalfPi;
  lists.EllipseEnts[0].owari = kHalfPi;
  EXPECT_NEAR(TessellationSize(lists, 10), 20, 1e-9);
  EllipsesToLines(lists, 10, 1e-9);
  ASSERT_EQ(lists.LineEnts.size(), 18u);
  EXPECT_NEAR(lists.LineEnts[0].st.y, -2, 1e-12);
  EXPECT_NEAR(lists.LineEnts[9].st.x, 14, 1e-12);
  EXPECT_NEAR(lists.LineEnts[17].ed.y, 2, 1e-12);
  for (const TLineEnt& s : lists.LineEnts) EXPECT_GE(s.st.x, 10 - 1e-12);
  // One whose end parameter is its start gives nothing.
  lists.LineEnts.clear();
  lists.EllipseEnts[0].owari = lists.EllipseEnts[0].kaisi;
  EllipsesToLines(lists, 10, 1e-9);
  EXPECT_TRUE(lists.LineEnts.empty());
  // A parameter so large that the step cannot move it ends instead of looping.
  lists.EllipseEnts[0].kaisi = 1e300;
  lists.EllipseEnts[0].owari = 2e300;
  EllipsesToLines(lists, 10, 1e-9);
  EXPECT_TRUE(lists.LineEnts.empty());
}

TEST(OutlineTessellation, ThickLineGetsTopAndSideEdges) {
  OutlineLists lists;
  TLineEnt line;
  line.st = {0, 0, 0};
  line.ed = {10, 0, 0};
  line.atumi = 2;
  line.code210 = {0, 0, 1};
  lists.LineEnts.push_back(line);
  ExtrudeLines(lists);
  ASSERT_EQ(lists.LineEnts.size(), 4u);
  EXPECT_EQ(lists.LineEnts[0].atumi, 0.0);
  EXPECT_EQ(lists.LineEnts[1].st, (TAcadPoint{0, 0, 2}));  // top edge
  EXPECT_EQ(lists.LineEnts[1].ed, (TAcadPoint{10, 0, 2}));
  EXPECT_EQ(lists.LineEnts[2].ed, (TAcadPoint{0, 0, 2}));   // start edge
  EXPECT_EQ(lists.LineEnts[3].st, (TAcadPoint{10, 0, 0}));  // end edge
}

// A closed polyline of three vertices with a bulge on its second piece, and a second
// polyline interleaved in the vertex list: both forms give the same pieces.
TEST(OutlineTessellation, PolylinesExplodeIntoLinesAndArcsInBothForms) {
  OutlineLists lists;
  lists.LwpEnts.push_back({"A1", 1, 0, 0, 0, {0, 0, 1}});
  lists.LwpEnts.push_back({"B2", 0, 0, 0, 3, {0, 0, 1}});
  lists.LwpEles = {{"A1", {0, 0, 0}, 0},
                   {"B2", {50, 0, 0}, 0},
                   {"A1", {10, 0, 0}, 1},
                   {"B2", {60, 0, 0}, 0},
                   {"A1", {10, 10, 0}, 0}};
  OutlineLists other = lists;
  literal::ExplodePolylines(lists);
  fast::ExplodePolylines(other);
  EXPECT_EQ(lists.LineEnts, other.LineEnts);
  EXPECT_EQ(lists.ArcEnts, other.ArcEnts);
  // A1: (0,0)-(10,0) and the closing (10,10)-(0,0); the half circle; B2 with thickness 3:
  // one piece and its three extrusion copies.
  ASSERT_EQ(lists.LineEnts.size(), 2u + 4u);
  EXPECT_EQ(lists.LineEnts[1].st, (TAcadPoint{10, 10, 0}));
  ASSERT_EQ(lists.ArcEnts.size(), 1u);
  EXPECT_NEAR(lists.ArcEnts[0].center.x, 10, 1e-12);
  EXPECT_NEAR(lists.ArcEnts[0].center.y, 5, 1e-12);
  EXPECT_EQ(lists.LineEnts[3].st.z, 3.0);
  EXPECT_EQ(lists.LineEnts[4].ed, (TAcadPoint{50, 0, 3}));
  EXPECT_EQ(lists.LineEnts[5].st, (TAcadPoint{60, 0, 3}));
}

TEST(OutlineTessellation, SizeIsCountedBeforeAnyWork) {
  OutlineLists lists;
  lists.CircleEnts.push_back({{0, 0, 0}, 1, 0, {0, 0, 1}});
  lists.ArcEnts.push_back(ArcOf(0, 180));
  EXPECT_NEAR(TessellationSize(lists, 1), 360 + 182, 1e-6);
  EXPECT_GT(TessellationSize(lists, 1e-5), 1e7);
  EXPECT_FALSE(TessellationSize(lists, 1e-320) <= 1e7);
}

}  // namespace
}  // namespace zelm
