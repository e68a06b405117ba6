/*
 * Tests the plane geometry helpers on three point forms: FPoint2d, TAcadPoint with a z, and the
 * automation Variant from AutomationPoint. Each case runs through every overload and must give the
 * same bits, so the overloads cannot drift apart. Distance and direction ignore z; PolarPoint
 * keeps the z of a TAcadPoint and gives a new automation point with z of 0. Table tests fix exact
 * results at axis angles, snapping thresholds, tolerance borders and wrap-around, while seeded
 * random tests check ranges and round trips.
 */
#include "geometry/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/automation_points.h"

namespace zelm {
namespace {

// Hides a value from the optimiser so that expected values built with sin, cos or atan come
// from the same runtime library as the code under test, not from compile-time folding.
double Runtime(double x) {
  volatile double v = x;
  return v;
}

// These lift a 2D case into the other two forms; XY reads back only the first two elements, so
// automation results compare with FPoint2d.
TAcadPoint Acad(const FPoint2d& p, double z) { return {p[0], p[1], z}; }
Variant Auto(const FPoint2d& p, double z) { return AutomationPoint(p[0], p[1], z); }
FPoint2d XY(const Variant& p) { return {p[0].ToDouble(), p[1].ToDouble()}; }

TEST(PolarPoint, AxisAnglesAreExactAndAllVariantsAgree) {
  struct Case {
    const char* name;
    double angle;
    double distance;
    FPoint2d expected;
  };
  const FPoint2d base{1, 1};
  // Axis angles must give exact coordinates such as {1, 3}, with no residue from cos(pi/2);
  // EXPECT_EQ fails on any rounding.
  const Case cases[] = {
      {"0", 0.0, 2, {3, 1}},
      {"pi/2", kHalfPi, 2, {1, 3}},
      {"pi", kPi, 2, {-1, 1}},
      {"3pi/2", kThreeHalfPi, 2, {1, -1}},
      {"negative distance goes the other way", kHalfPi, -2, {1, -1}},
      {"pi/2 built from degrees", DegToRad(90), 2, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PolarPoint(base, c.angle, c.distance), c.expected);
    EXPECT_EQ(PolarPoint(Acad(base, 7), c.angle, c.distance), Acad(c.expected, 7));
    EXPECT_EQ(XY(PolarPoint(Auto(base, 7), c.angle, c.distance)), c.expected);
    // DirectionAt turns the angle into a direction first; PolarPoint with that direction must
    // match the angle overload bit for bit.
    EXPECT_EQ(PolarPoint(base, DirectionAt(c.angle), c.distance), c.expected);
  }
}

TEST(PolarPoint, OtherAnglesAreNotReducedAndUseSineAndCosine) {
  const FPoint2d base{1, 1};
  // kTwoPi, -kHalfPi and kTwoPi + kHalfPi point along axes but are not the exact axis constants,
  // so they are expected to go through sine and cosine.
  for (double angle : {kTwoPi, -kHalfPi, kTwoPi + kHalfPi, 1.0, -0.5}) {
    SCOPED_TRACE(angle);
    const FPoint2d expected{1 + 2 * std::cos(Runtime(angle)), 1 + 2 * std::sin(Runtime(angle))};
    EXPECT_EQ(PolarPoint(base, angle, 2), expected);
    EXPECT_EQ(PolarPoint(Acad(base, 7), angle, 2), Acad(expected, 7));
    EXPECT_EQ(XY(PolarPoint(Auto(base, 7), angle, 2)), expected);
    EXPECT_EQ(PolarPoint(base, DirectionAt(angle), 2), expected);
  }
  // 2pi is not taken for 0: x is 3, but y carries the rounding of sin 2pi.
  const FPoint2d full = PolarPoint(base, kTwoPi, 2);
  EXPECT_EQ(full[0], 3.0);
  EXPECT_NE(full[1], 1.0);
}

TEST(PolarPoint, AutomationResultIsNewPointWithZeroZ) {
  const Variant base = AutomationPoint(1, 1, 7);
  const Variant p = PolarPoint(base, kPi, 2);
  EXPECT_EQ(p.LBound(), 0);
  EXPECT_EQ(p.UBound(), 2);
  EXPECT_EQ(p[2].ToDouble(), 0.0);
  // The base Variant is unchanged afterwards, so PolarPoint builds its result without writing into
  // its argument.
  EXPECT_EQ(base, AutomationPoint(1, 1, 7));
}

TEST(PlaneDistance, IgnoresZ) {
  // A 3-4-5 triangle: dx 3 and dy 4 give exactly 5 whatever the z values.
  EXPECT_EQ(PlaneDistance(FPoint2d{1, 2}, FPoint2d{4, 6}), 5.0);
  EXPECT_EQ(PlaneDistance(TAcadPoint{1, 2, 100}, TAcadPoint{4, 6, -100}), 5.0);
  EXPECT_EQ(PlaneDistance(AutomationPoint(1, 2, 100), AutomationPoint(4, 6, -100)), 5.0);
}

TEST(DirectionAngle, Table) {
  struct Case {
    const char* name;
    FPoint2d p;
    FPoint2d q;
    double expected;
  };
  // atan(1) computed at run time is the expected angle for each 45-degree case, offset by pi or
  // 2pi according to the quadrant.
  const double quarter = std::atan(Runtime(1.0));
  // An offset of 9e-6 on one axis snaps to the axis angle while exactly 1e-5 does not, so snapping
  // needs an offset strictly under 1e-5; coincident points take the downward case, 3pi/2.
  const Case cases[] = {
      {"near vertical up snaps to pi/2", {0, 0}, {9e-6, 5}, kHalfPi},
      {"near vertical down snaps to 3pi/2", {0, 0}, {-9e-6, -5}, kThreeHalfPi},
      {"near horizontal left snaps to pi", {0, 0}, {-3, 9e-6}, kPi},
      {"near horizontal right snaps to 0", {0, 0}, {3, -9e-6}, 0.0},
      {"coincident points give 3pi/2", {2, 3}, {2, 3}, kThreeHalfPi},
      {"dx of exactly 1e-5 is not vertical", {0, 0}, {1e-5, 1}, std::atan(Runtime(1.0) / Runtime(1e-5))},
      {"dy of exactly 1e-5 is not horizontal", {0, 0}, {1, 1e-5}, std::atan(Runtime(1e-5))},
      {"first quadrant", {0, 0}, {1, 1}, quarter},
      {"second quadrant", {0, 0}, {-1, 1}, kPi - quarter},
      {"third quadrant", {0, 0}, {-1, -1}, kPi + quarter},
      {"fourth quadrant", {0, 0}, {1, -1}, kTwoPi - quarter},
      {"from a point off the origin", {10, 20}, {11, 21}, quarter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DirectionAngle(c.p, c.q), c.expected);
    EXPECT_EQ(DirectionAngle(Acad(c.p, 5), Acad(c.q, -5)), c.expected);
    EXPECT_EQ(DirectionAngle(Auto(c.p, 5), Auto(c.q, -5)), c.expected);
  }
}

TEST(DirectionAngle, PropertyInRangeAndPolarPointReturnsToTarget) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> coord(-100, 100);
  for (int i = 0; i < 2000; ++i) {
    const FPoint2d p{coord(rng), coord(rng)};
    // Every fourth target shares an axis with p, to cover the snapped directions as well.
    FPoint2d q{coord(rng), coord(rng)};
    // An offset of 1e-6, under the snap threshold, puts q almost on p's vertical or horizontal
    // line so that DirectionAngle snaps.
    if (i % 4 == 1) q[0] = p[0] + 1e-6;
    if (i % 4 == 2) q[1] = p[1] - 1e-6;
    const double a = DirectionAngle(p, q);
    ASSERT_GE(a, 0.0);
    ASSERT_LT(a, kTwoPi);
    // Snapping to an axis may move the direction by up to 1e-5 across it.
    const FPoint2d back = PolarPoint(p, a, PlaneDistance(p, q));
    ASSERT_NEAR(back[0], q[0], 1e-5 + 1e-9);
    ASSERT_NEAR(back[1], q[1], 1e-5 + 1e-9);
  }
}

TEST(AngleConversion, ExactValuesAndOrderOfOperations) {
  // Multiples of 90 degrees must equal the pi constants exactly, so angles built from degrees
  // reach the same exact axis cases as the constants.
  EXPECT_EQ(DegToRad(90), kHalfPi);
  EXPECT_EQ(DegToRad(180), kPi);
  EXPECT_EQ(DegToRad(270), kThreeHalfPi);
  EXPECT_EQ(DegToRad(360), kTwoPi);
  EXPECT_EQ(RadToDeg(kHalfPi), 90.0);
  EXPECT_EQ(RadToDeg(kPi), 180.0);
  EXPECT_EQ(RadToDeg(kTwoPi), 360.0);
  // Values that only the multiply-first order gives: 3 * (pi / 180) and 1.1 * (180 / pi)
  // round differently.
  EXPECT_EQ(DegToRad(3), 0.05235987755982988);
  EXPECT_EQ(RadToDeg(1.1), 63.02535746439057);
}

TEST(IsNear, StrictSquareNeighbourhood) {
  struct Case {
    const char* name;
    FPoint2d q;
    double tol;
    bool expected;
  };
  // The neighbourhood is a square, not a circle: the corner case is about 1.27e-9 from the origin
  // yet is near, while exactly tol on one axis is not.
  const Case cases[] = {
      {"same point", {0, 0}, 1e-9, true},
      {"exactly tol apart in x", {1e-9, 0}, 1e-9, false},
      {"exactly tol apart in y", {0, -1e-9}, 1e-9, false},
      {"corner of the square, farther than tol", {0.9e-9, 0.9e-9}, 1e-9, true},
      {"inside in x, outside in y", {0.5e-9, 2e-9}, 1e-9, false},
      {"zero tolerance rejects even the same point", {0, 0}, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsNear(FPoint2d{0, 0}, c.q, c.tol), c.expected);
    // Swapped arguments must agree, so nearness is symmetric.
    EXPECT_EQ(IsNear(c.q, FPoint2d{0, 0}, c.tol), c.expected);
  }
}

TEST(IsOnSegment, ExcessLengthAgainstTolerance) {
  struct Case {
    const char* name;
    FPoint2d p;
    double tol;
    bool expected;
  };
  // For p = (5, h) the excess of |pa| + |pb| over |ab| is about h*h/5: 2e-13 for h = 1e-6, under
  // 1e-9, and 2e-7 for h = 1e-3, under 1e-6 only; 1e-8 beyond the end adds 2e-8.
  const Case cases[] = {
      {"midpoint, zero tolerance", {5, 0}, 0.0, true},
      {"end point, zero tolerance", {10, 0}, 0.0, true},
      {"1e-6 off the middle", {5, 1e-6}, 1e-9, true},
      {"1e-3 off the middle", {5, 1e-3}, 1e-9, false},
      {"1e-3 off the middle, loose tolerance", {5, 1e-3}, 1e-6, true},
      {"1e-8 beyond the end", {10 + 1e-8, 0}, 1e-9, false},
      {"1e-8 beyond the end, loose tolerance", {10 + 1e-8, 0}, 1e-7, true},
      {"on the line, off the segment", {11, 0}, 1e-9, false},
  };
  const FPoint2d a{0, 0};
  const FPoint2d b{10, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsOnSegment(c.p, a, b, c.tol), c.expected);
    // The three automation points have different z values, which must not change the answer.
    EXPECT_EQ(IsOnSegment(Auto(c.p, 3), Auto(a, -8), Auto(b, 50), c.tol), c.expected);
  }
}

TEST(MidPoint, AveragesAllThreeElementsIntoNewPoint) {
  const Variant p = AutomationPoint(0, 0, 4);
  const Variant q = AutomationPoint(2, 2, 0);
  const Variant m = MidPoint(p, q);
  // All three elements are averaged, z included: (4 + 0) / 2 = 2.
  EXPECT_EQ(m, AutomationPoint(1, 1, 2));
  EXPECT_EQ(m.LBound(), 0);
  EXPECT_EQ(m.UBound(), 2);
  EXPECT_EQ(p, AutomationPoint(0, 0, 4));
}

TEST(SweptAngle, Table) {
  struct Case {
    const char* name;
    FPoint2d p1;
    FPoint2d p2;
    double forward;
    double reverse;
  };
  // forward turns counter-clockwise from the ray to p1 to the ray to p2, reverse clockwise: a
  // quarter turn gives pi/2 one way and 3pi/2 the other.
  const Case cases[] = {
      {"same point gives 0, never 2pi", {3, 4}, {3, 4}, 0.0, 0.0},
      {"quarter turn", {1, 0}, {0, 1}, kHalfPi, kThreeHalfPi},
      {"three quarters", {0, 1}, {1, 0}, kThreeHalfPi, kHalfPi},
      {"half turn", {-1, 0}, {1, 0}, kPi, kPi},
      // The direction to p1 is about 2e-17: adding 2pi rounds to 2pi, which must wrap to 0.
      {"rounding up to 2pi wraps to 0", {1e12, 2e-5}, {1, 0}, 0.0, std::atan(Runtime(2e-5) / Runtime(1e12))},
  };
  const FPoint2d c{0, 0};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(SweptAngle(k.p1, c, k.p2, false), k.forward);
    EXPECT_EQ(SweptAngle(k.p1, c, k.p2, true), k.reverse);
    EXPECT_EQ(SweptAngle(Auto(k.p1, 1), Auto(c, 2), Auto(k.p2, 3), false), k.forward);
    EXPECT_EQ(SweptAngle(Auto(k.p1, 1), Auto(c, 2), Auto(k.p2, 3), true), k.reverse);
  }
}

TEST(SweptAngle, PropertyInRangeAndModesComplementary) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<double> coord(-50, 50);
  for (int i = 0; i < 2000; ++i) {
    const FPoint2d p1{coord(rng), coord(rng)};
    const FPoint2d c{coord(rng), coord(rng)};
    const FPoint2d p2{coord(rng), coord(rng)};
    const double f = SweptAngle(p1, c, p2, false);
    const double r = SweptAngle(p1, c, p2, true);
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, kTwoPi);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, kTwoPi);
    // The two modes measure the same pair of rays from opposite sides.
    const double sum = f + r;
    // Coincident rays give 0 in both modes, hence a sum of 0 as the other allowed result.
    ASSERT_TRUE(std::abs(sum) < 1e-12 || std::abs(sum - kTwoPi) < 1e-12) << sum;
  }
}

}  // namespace
}  // namespace zelm
