/*
 * Table-driven and property tests for the plane routines of geometry/arcs.h: segment and line
 * crossings, perpendicular feet, angles within arcs, arc length, bulge-to-arc conversion, and
 * circle, arc and segment-arc intersections. Each call receives result parameters preset to a
 * marker, so a case can tell a written result from one left alone. Most tables are also run on
 * automation points, where each input carries its own z. The z of a result then shows whether the
 * result was copied from an input, computed with only x and y written, or built as a new point.
 */
#include "geometry/arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

#include "geometry/automation_points.h"
#include "geometry/primitives.h"

namespace zelm {

// gtest prints TAcadPoint values in failure messages through this overload; it sits in zelm
// itself, outside the unnamed namespace, because argument-dependent lookup only searches the
// argument's own namespace.
static void PrintTo(const TAcadPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

namespace {

// What a result parameter holds before the call, to tell "left alone" from "written".
constexpr FPoint2d kUntouched{-777, 888};
// The marker's z: after a call, a z of 9 means the result was either left alone or had only its x
// and y written.
constexpr double kUntouchedZ = 9;
// An end angle just short of a full turn stands for a whole circle, because an end of exactly 2π
// reduces to 0 and leaves only direction 0 (see the AngleInArc table).
const double kFullTurnEnd = kTwoPi - 1e-9;

// Inputs get distinct z values so that a result copied from one of them can be identified by its
// z.
Variant Auto(const FPoint2d& p, double z) { return AutomationPoint(p[0], p[1], z); }
Variant UntouchedAuto() { return Auto(kUntouched, kUntouchedZ); }
// Drops z so that automation results can be compared with the FPoint2d results of the same case.
FPoint2d XY(const Variant& p) { return {p[0].ToDouble(), p[1].ToDouble()}; }

// Absolute 1e-12 per coordinate, for results that pass through division, sin or cos and so need
// not be exact.
void ExpectNear(const FPoint2d& actual, const FPoint2d& expected) {
  EXPECT_NEAR(actual[0], expected[0], 1e-12);
  EXPECT_NEAR(actual[1], expected[1], 1e-12);
}

// The table pins down half-open segment ends: a crossing at a segment's end counts and one at its
// start does not. It also checks a shortcut: when an end of b lies within 1e-12 of a1 or a2, that
// a end is returned as a copy, even for collinear segments. Lines, unlike segments, count
// crossings beyond the given points.
TEST(LineIntersection, Table) {
  // Which result the call leaves: none, the computed crossing, or a copy of a1 or a2.
  enum class Written { None, Crossing, A1, A2 };
  struct Case {
    const char* name;
    FPoint2d a1, a2, b1, b2;
    bool segmentsOnly;
    bool found;
    Written written;
    FPoint2d expected;
  };
  // clang-format off
  const Case cases[] = {
      {"crossing at the end of the second segment counts",
       {0, 0}, {10, 0}, {5, -5}, {5, 0}, true, true, Written::Crossing, {5, 0}},
      {"crossing at the start of the second segment does not",
       {0, 0}, {10, 0}, {5, 0}, {5, 5}, true, false, Written::None, kUntouched},
      {"the same as lines",
       {0, 0}, {10, 0}, {5, 0}, {5, 5}, false, true, Written::Crossing, {5, 0}},
      {"crossing at the start of the first segment does not count",
       {5, 0}, {5, 5}, {0, 0}, {10, 0}, true, false, Written::None, kUntouched},
      {"crossing at the end of the first segment counts",
       {5, -5}, {5, 0}, {0, 0}, {10, 0}, true, true, Written::Crossing, {5, 0}},
      {"interior crossing",
       {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, true, Written::Crossing, {5, 5}},
      {"end to end: a2 by the shortcut",
       {0, 0}, {10, 0}, {10, 0}, {20, 5}, true, true, Written::A2, {10, 0}},
      {"shared start: a1 by the shortcut",
       {0, 0}, {10, 0}, {-5, 5}, {0, 0}, true, true, Written::A1, {0, 0}},
      {"collinear end to end still meet",
       {0, 0}, {10, 0}, {10, 0}, {20, 0}, true, true, Written::A2, {10, 0}},
      {"end 1e-12 away returns a1 itself",
       {0, 0}, {10, 0}, {1e-12, 0}, {1e-12, 5}, true, true, Written::A1, {0, 0}},
      {"end 2e-12 away is no shortcut, and a start crossing",
       {0, 0}, {10, 0}, {2e-12, 0}, {2e-12, 5}, true, false, Written::None, kUntouched},
      {"collinear overlap without common end",
       {0, 0}, {10, 0}, {5, 0}, {15, 0}, true, false, Written::None, kUntouched},
      {"parallel lines",
       {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, false, Written::None, kUntouched},
      {"lines crossing beyond both segments",
       {0, 0}, {1, 0}, {5, 1}, {5, 2}, false, true, Written::Crossing, {5, 0}},
      {"segments that would cross if extended",
       {0, 0}, {1, 0}, {5, 1}, {5, 2}, true, false, Written::None, kUntouched},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the marker lets a case expecting kUntouched check that a failed call writes
    // nothing.
    FPoint2d result = kUntouched;
    EXPECT_EQ(LineIntersection(c.a1, c.a2, c.b1, c.b2, c.segmentsOnly, result), c.found);
    EXPECT_EQ(result, c.expected);

    // Automation points: a crossing keeps the result's z, a shortcut copies the end point.
    Variant autoResult = UntouchedAuto();
    EXPECT_EQ(LineIntersection(Auto(c.a1, 1), Auto(c.a2, 2), Auto(c.b1, 3), Auto(c.b2, 4), c.segmentsOnly, autoResult),
              c.found);
    // Worked example: "end to end" copies a2, which has z 2, so its z is 2. A computed crossing
    // writes only x and y and keeps the marker's 9, and so does no result at all.
    const double z = c.written == Written::A1 ? 1 : c.written == Written::A2 ? 2 : kUntouchedZ;
    EXPECT_EQ(autoResult, Auto(c.expected, z));
  }
}

// A vertical ray through the vertex (5,0) shared by two segments must count it exactly once. Here
// v0→v1 ends at (5,0), which counts, and v1→v2 starts there, which does not. The result is the
// same whether the segments are passed as the first or the second pair.
TEST(LineIntersection, RayThroughSharedVertexMeetsExactlyOneSegment) {
  const FPoint2d v0{0, 1}, v1{5, 0}, v2{10, 1};
  const FPoint2d from{5, -5}, to{5, 5};
  FPoint2d hit = kUntouched;
  int asFirst = 0;
  asFirst += LineIntersection(v0, v1, from, to, true, hit);
  asFirst += LineIntersection(v1, v2, from, to, true, hit);
  EXPECT_EQ(asFirst, 1);
  int asSecond = 0;
  asSecond += LineIntersection(from, to, v0, v1, true, hit);
  asSecond += LineIntersection(from, to, v1, v2, true, hit);
  EXPECT_EQ(asSecond, 1);
}

// The foot is written even when the on-segment test fails. The FPoint2d overload accepts feet
// within 1e-9 of the segment and the automation overload within 1e-7; the 1e-8 case separates the
// two. A degenerate line writes nothing and returns false.
TEST(PerpendicularFoot, Table) {
  struct Case {
    const char* name;
    FPoint2d p, a, b;
    bool onSegmentOnly;
    bool found;      // FPoint2d variant, tolerance 1e-9
    bool foundAuto;  // automation variant, tolerance 1e-7
    FPoint2d foot;
    bool footIsP;  // the end-point shortcut hands back p itself
  };
  // clang-format off
  const Case cases[] = {
      {"above the segment", {3, 7}, {0, 0}, {10, 0}, true, true, true, {3, 0}, false},
      {"beyond the end, on-segment test fails but the foot is written",
       {12, 7}, {0, 0}, {10, 0}, true, false, false, {12, 0}, false},
      {"beyond the end as a line", {12, 7}, {0, 0}, {10, 0}, false, true, true, {12, 0}, false},
      {"1e-8 beyond the end: only the automation tolerance accepts it",
       {10 + 1e-8, 7}, {0, 0}, {10, 0}, true, false, true, {10 + 1e-8, 0}, false},
      {"vertical line", {7, 3}, {0, 0}, {0, 10}, true, true, true, {0, 3}, false},
      {"point on the line", {4, 0}, {0, 0}, {10, 0}, true, true, true, {4, 0}, false},
      {"point at an end", {0, 0}, {0, 0}, {10, 0}, true, true, true, {0, 0}, true},
      {"degenerate line fixes no direction", {0, 0}, {5, 5}, {5, 5}, false, false, false,
       kUntouched, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FPoint2d foot = kUntouched;
    EXPECT_EQ(PerpendicularFoot(c.p, c.a, c.b, c.onSegmentOnly, foot), c.found);
    EXPECT_EQ(foot, c.foot);

    Variant autoFoot = UntouchedAuto();
    EXPECT_EQ(PerpendicularFoot(Auto(c.p, 5), Auto(c.a, 6), Auto(c.b, 7), c.onSegmentOnly, autoFoot), c.foundAuto);
    // A computed foot keeps the marker's z of 9. When p lies at an end, p itself (z 5) is handed
    // back instead.
    EXPECT_EQ(autoFoot, Auto(c.foot, c.footIsP ? 5 : kUntouchedZ));
  }
}

// The foot of (0,10) on the line y = x is (5,5), reached through a division, hence the near
// comparison.
TEST(PerpendicularFoot, SlantedLine) {
  FPoint2d foot = kUntouched;
  EXPECT_TRUE(PerpendicularFoot(FPoint2d{0, 10}, FPoint2d{0, 0}, FPoint2d{10, 10}, true, foot));
  ExpectNear(foot, {5, 5});
}

// Start and end bound a counter-clockwise arc, with margins on each side. A plain arc accepts
// angles up to 1e-12 outside its ends. An arc through direction 0 has a lower margin of only 1e-13
// below its start, but accepts angles from just below 0 up to 2π + 1e-12. A start of 2π or more is
// reduced, and an end of exactly 2π becomes 0. Negative starts and the angle itself are not
// reduced.
TEST(AngleInArc, Table) {
  struct Case {
    const char* name;
    double angle, start, end;
    bool expected;
  };
  const Case cases[] = {
      {"through 0, small angle", 0.05, 6.0, 0.1, true},
      {"through 0, angle outside", 3.0, 6.0, 0.1, false},
      {"through 0, 2pi itself", kTwoPi, 6.0, 0.1, true},
      {"through 0, upper bound 2pi + 1e-12", 6.283185307180586, 6.0, 0.1, true},
      {"through 0, just above the upper bound", std::nextafter(6.283185307180586, 7.0), 6.0, 0.1, false},
      {"through 0, lower margin is 1e-13: 5e-14 below start", 6.0 - 5e-14, 6.0, 0.1, true},
      {"through 0, lower margin is 1e-13: 5e-13 below start", 6.0 - 5e-13, 6.0, 0.1, false},
      {"through 0, slightly negative angle", -5e-13, 6.0, 0.1, true},
      {"through 0, too negative", -2e-12, 6.0, 0.1, false},
      {"through 0, just past the end", 0.1 + 5e-13, 6.0, 0.1, true},
      {"through 0, too far past the end", 0.1 + 2e-12, 6.0, 0.1, false},
      {"plain arc, margin 1e-12 below start", 1.0 - 5e-13, 1.0, 2.0, true},
      {"plain arc, below start", 1.0 - 2e-12, 1.0, 2.0, false},
      {"plain arc, margin 1e-12 past end", 2.0 + 5e-13, 1.0, 2.0, true},
      {"plain arc, past end", 2.0 + 2e-12, 1.0, 2.0, false},
      {"start of 2pi + 1 is reduced", 1.5, kTwoPi + 1.0, 2.0, true},
      {"start of 2pi + 1 is reduced, outside", 0.5, kTwoPi + 1.0, 2.0, false},
      {"end of 2pi reduces to 0: only direction 0 remains", kPi, 0.0, kTwoPi, false},
      {"end of 2pi reduces to 0: direction 0", 0.0, 0.0, kTwoPi, true},
      {"negative start is not reduced", -0.5, -1.0, 1.0, true},
      {"the angle is not reduced", kTwoPi + 0.5, 0.0, 1.0, false},
      {"start equals end", 1.0, 1.0, 1.0, true},
      {"start equals end, 2e-12 off", 1.0 + 2e-12, 1.0, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AngleInArc(c.angle, c.start, c.end), c.expected);
  }
}

// Radius times the counter-clockwise sweep from start to end. From 6 to 0.5 the sweep wraps
// through 0 and is 2π − 5.5; equal angles give 0. Unlike in AngleInArc, an end of 2π gives a full
// turn here.
TEST(ArcLength, Table) {
  EXPECT_EQ(ArcLength(2, 1, 3), 4.0);
  EXPECT_EQ(ArcLength(3, 1, 1), 0.0);
  EXPECT_EQ(ArcLength(1, 6, 0.5), kTwoPi - 5.5);
  EXPECT_EQ(ArcLength(2, 6, 0.5), 2 * (kTwoPi - 5.5));
  EXPECT_EQ(ArcLength(1, 0, kTwoPi), kTwoPi);
}

// Arcs are stored counter-clockwise. Bulge 1 from (0,0) to (10,0) runs from the first vertex:
// start π, end 0, passing direction 3π/2. Bulge −1 is stored from the second vertex instead: start
// 0, end π, over (5,5).
TEST(BulgeToArc, HalfCirclesAreExact) {
  const Arc2d ccw = BulgeToArc(FPoint2d{0, 0}, FPoint2d{10, 0}, 1);
  EXPECT_EQ(ccw.centre, (FPoint2d{5, 0}));
  EXPECT_EQ(ccw.radius, 5.0);
  EXPECT_EQ(ccw.start, kPi);  // the lower half, from (0,0) through (5,-5)
  EXPECT_EQ(ccw.end, 0.0);

  const Arc2d cw = BulgeToArc(FPoint2d{0, 0}, FPoint2d{10, 0}, -1);
  EXPECT_EQ(cw.centre, (FPoint2d{5, 0}));
  EXPECT_EQ(cw.radius, 5.0);
  EXPECT_EQ(cw.start, 0.0);  // the upper half, stored from (10,0) to (0,0)
  EXPECT_EQ(cw.end, kPi);
}

// The centre takes its z from the first vertex (3), not the second (8).
TEST(BulgeToArc, AcadCentreTakesFirstVertexZ) {
  const AcadArc arc = BulgeToArc(TAcadPoint{0, 0, 3}, TAcadPoint{10, 0, 8}, -1);
  EXPECT_EQ(arc.centre, (TAcadPoint{5, 0, 3}));
  EXPECT_EQ(arc.radius, 5.0);
  EXPECT_EQ(arc.start, 0.0);
  EXPECT_EQ(arc.end, kPi);
}

// The fixed seed makes the 2000 random cases repeatable. Vertex pairs less than 1 apart are
// skipped, and the sign of the bulge alternates from case to case.
TEST(BulgeToArc, PropertyEndsLandOnVerticesCounterClockwise) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> coord(-100, 100);
  std::uniform_real_distribution<double> magnitude(0.01, 10);
  for (int i = 0; i < 2000; ++i) {
    const FPoint2d p{coord(rng), coord(rng)};
    const FPoint2d q{coord(rng), coord(rng)};
    if (PlaneDistance(p, q) < 1) continue;
    const double bulge = (i % 2 ? 1 : -1) * magnitude(rng);
    const Arc2d arc = BulgeToArc(p, q, bulge);
    // The arc's start is p for a positive bulge, q for a negative one. DirectionAngle snaps
    // within 1e-5 of an axis, so the ends may miss their vertex by that much.
    const FPoint2d& first = bulge > 0 ? p : q;
    const FPoint2d& last = bulge > 0 ? q : p;
    const FPoint2d start = PolarPoint(arc.centre, arc.start, arc.radius);
    const FPoint2d end = PolarPoint(arc.centre, arc.end, arc.radius);
    // 1e-5 absolute covers the axis snapping of DirectionAngle; 1e-9 scaled by radius covers
    // rounding on the large arcs that small bulges give.
    const double tol = 1e-5 + 1e-9 * arc.radius;
    ASSERT_NEAR(start[0], first[0], tol) << "bulge " << bulge;
    ASSERT_NEAR(start[1], first[1], tol) << "bulge " << bulge;
    ASSERT_NEAR(end[0], last[0], tol) << "bulge " << bulge;
    ASSERT_NEAR(end[1], last[1], tol) << "bulge " << bulge;
    ASSERT_GE(arc.start, 0.0);
    ASSERT_LT(arc.start, kTwoPi);
    // Counter-clockwise from start to end spans the included angle 4 atan |bulge|.
    ASSERT_NEAR(ArcLength(1, arc.start, arc.end), 4 * std::atan(std::abs(bulge)), 1e-5 / arc.radius + 1e-9)
        << "bulge " << bulge;
  }
}

struct CircleCase {
  const char* name;
  FPoint2d c1;
  double r1;
  FPoint2d c2;
  double r2;
  int count;
  FPoint2d p1;
  FPoint2d p2;
  // Results along the axes come from sin and cos of multiples of π/2, which these tests expect to
  // be exact, so they are compared with EXPECT_EQ.
  bool exact;  // axis-parallel results carry no rounding of sin and cos
};

// Radius-6 circles with centres 10 apart meet 5 along the line of centres and √(36 − 25) = √11 off
// it. Gaps within 1e-5 still count as touching. With no crossing, P1 is still written; in these
// cases it is the point of the first circle facing the second centre, or direction 3π/2 when the
// centres coincide.
TEST(CircleIntersection, Table) {
  const double h = std::sqrt(11.0);
  const CircleCase cases[] = {
      {"touching from outside", {0, 0}, 5, {10, 0}, 5, 1, {5, 0}, kUntouched, true},
      {"just apart, within 1e-5, still touching", {0, 0}, 5, {10 + 5e-6, 0}, 5, 1, {5, 0}, kUntouched, true},
      {"crossing: P1 counter-clockwise from the line of centres", {0, 0}, 6, {10, 0}, 6, 2, {5, h}, {5, -h}, false},
      {"crossing, centres one above the other", {0, 0}, 6, {0, 10}, 6, 2, {-h, 5}, {h, 5}, false},
      {"disjoint: 0, but P1 is written", {0, 0}, 1, {10, 0}, 1, 0, {1, 0}, kUntouched, true},
      {"touching from inside gives 0", {0, 0}, 5, {2, 0}, 3, 0, {5, 0}, kUntouched, true},
      {"one inside the other", {0, 0}, 5, {1, 0}, 1, 0, {5, 0}, kUntouched, true},
      {"small circles fall below the area threshold", {0, 0}, 0.01, {0.01, 0}, 0.01, 0, {0.01, 0}, kUntouched, true},
      {"concentric: direction 3pi/2", {0, 0}, 5, {0, 0}, 5, 0, {0, -5}, kUntouched, true},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.name);
    FPoint2d p1 = kUntouched, p2 = kUntouched;
    EXPECT_EQ(CircleIntersection(c.c1, c.r1, c.c2, c.r2, p1, p2), c.count);
    Variant v1 = UntouchedAuto(), v2 = UntouchedAuto();
    EXPECT_EQ(CircleIntersection(Auto(c.c1, 3), c.r1, Auto(c.c2, 4), c.r2, v1, v2), c.count);
    if (c.exact) {
      EXPECT_EQ(p1, c.p1);
      EXPECT_EQ(p2, c.p2);
    } else {
      ExpectNear(p1, c.p1);
      ExpectNear(p2, c.p2);
    }
    // Same results on automation points; written points are new points with z 0.
    EXPECT_EQ(XY(v1), p1);
    EXPECT_EQ(XY(v2), p2);
    // The z check on P1 applies to every case here, because each case writes P1 even when the
    // count is 0.
    EXPECT_EQ(v1[2].ToDouble(), 0.0);
    // P2 is written only when there are two crossings; otherwise it keeps the marker's z of 9.
    EXPECT_EQ(v2[2].ToDouble(), c.count == 2 ? 0.0 : kUntouchedZ);
  }
}

// Each expected result is taken from the crossings of the two full circles, with index 0 meaning
// "left alone". Crossings on both arcs fill P1 first. So when only the second crossing survives,
// it becomes P1, as in the lower-half case.
TEST(ArcIntersection, Table) {
  // Which crossing of the two full circles each result must be: 0 for left alone.
  struct Case {
    const char* name;
    FPoint2d c1;
    double r1, start1, end1;
    FPoint2d c2;
    double r2, start2, end2;
    int count;
    int p1From, p2From;
  };
  // clang-format off
  const Case cases[] = {
      {"both crossings on both arcs", {0, 0}, 6, 0, kFullTurnEnd, {10, 0}, 6, 0, kFullTurnEnd, 2, 1, 2},
      {"first arc only upper half", {0, 0}, 6, 0, kPi, {10, 0}, 6, 0, kFullTurnEnd, 1, 1, 0},
      {"first arc only lower half: P1 is the second crossing",
       {0, 0}, 6, kPi, kFullTurnEnd, {10, 0}, 6, 0, kFullTurnEnd, 1, 2, 0},
      {"second arc only upper half", {0, 0}, 6, 0, kFullTurnEnd, {10, 0}, 6, 0, kPi, 1, 1, 0},
      {"arcs on opposite halves miss", {0, 0}, 6, 0, kPi, {10, 0}, 6, kPi, kFullTurnEnd, 0, 0, 0},
      {"first arc through direction 0", {0, 0}, 6, 5.5, 1.0, {10, 0}, 6, 0, kFullTurnEnd, 2, 1, 2},
      {"touching circles, both arcs at the point", {0, 0}, 5, 5.5, 1.0, {10, 0}, 5, 2, 4, 1, 1, 0},
      {"touching circles, second arc away", {0, 0}, 5, 5.5, 1.0, {10, 0}, 5, 4, 5, 0, 0, 0},
      {"disjoint circles", {0, 0}, 1, 0, kFullTurnEnd, {10, 0}, 1, 0, kFullTurnEnd, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // q[0] stays the marker. q[1] and q[2] receive the full-circle crossings that the expected
    // results point into.
    FPoint2d q[3] = {kUntouched, kUntouched, kUntouched};
    CircleIntersection(c.c1, c.r1, c.c2, c.r2, q[1], q[2]);
    FPoint2d p1 = kUntouched, p2 = kUntouched;
    EXPECT_EQ(ArcIntersection(c.c1, c.r1, c.start1, c.end1, c.c2, c.r2, c.start2, c.end2, p1, p2), c.count);
    EXPECT_EQ(p1, q[c.p1From]);
    EXPECT_EQ(p2, q[c.p2From]);
  }
}

// P1 is the crossing nearer s2, as the reversed segment shows. A tangent line counts twice, with
// both results at the touching point. The chord y = 3 meets the radius-5 circle at x = ±4, from
// the 3-4-5 triangle. Degenerate segments and negative radii return 0 and write nothing.
TEST(SegmentArcIntersection, Table) {
  struct Case {
    const char* name;
    FPoint2d s1, s2, centre;
    double radius, start, end;
    int count;
    FPoint2d p1, p2;
  };
  const Case cases[] = {
      {"through a full turn", {-10, 0}, {10, 0}, {0, 0}, 5, 0, kFullTurnEnd, 2, {5, 0}, {-5, 0}},
      {"reversed segment: P1 is nearer s2", {10, 0}, {-10, 0}, {0, 0}, 5, 0, kFullTurnEnd, 2, {-5, 0}, {5, 0}},
      {"segment from the centre outwards", {0, 0}, {10, 0}, {0, 0}, 5, 0, kFullTurnEnd, 1, {5, 0}, kUntouched},
      {"only the crossing towards s1", {-10, 0}, {0, 0}, {0, 0}, 5, 0, kFullTurnEnd, 1, {-5, 0}, kUntouched},
      {"chord, upper half arc", {-10, 3}, {10, 3}, {0, 0}, 5, 0, kPi, 2, {4, 3}, {-4, 3}},
      {"chord, lower half arc", {-10, 3}, {10, 3}, {0, 0}, 5, kPi, kFullTurnEnd, 0, kUntouched, kUntouched},
      {"chord, first quarter", {-10, 3}, {10, 3}, {0, 0}, 5, 0, kHalfPi, 1, {4, 3}, kUntouched},
      {"chord, second quarter", {-10, 3}, {10, 3}, {0, 0}, 5, kHalfPi, kPi, 1, {-4, 3}, kUntouched},
      {"tangent counts twice", {-10, 5}, {10, 5}, {0, 0}, 5, 0, kFullTurnEnd, 2, {0, 5}, {0, 5}},
      {"line misses the circle", {-10, 6}, {10, 6}, {0, 0}, 5, 0, kFullTurnEnd, 0, kUntouched, kUntouched},
      {"segment inside the circle", {-3, 0}, {3, 0}, {0, 0}, 5, 0, kFullTurnEnd, 0, kUntouched, kUntouched},
      {"degenerate segment", {7, 7}, {7, 7}, {0, 0}, 5, 0, kFullTurnEnd, 0, kUntouched, kUntouched},
      {"negative radius", {-10, 0}, {10, 0}, {0, 0}, -5, 0, kFullTurnEnd, 0, kUntouched, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FPoint2d p1 = kUntouched, p2 = kUntouched;
    EXPECT_EQ(SegmentArcIntersection(c.s1, c.s2, c.centre, c.radius, c.start, c.end, p1, p2), c.count);
    EXPECT_EQ(p1, c.p1);
    EXPECT_EQ(p2, c.p2);
  }
}

}  // namespace
}  // namespace zelm
