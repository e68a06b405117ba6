#include "commands/outline/acad_point_ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelm {
namespace {

TEST(OutlinePointOps, IsNearIsAStrictSquare) {
  EXPECT_TRUE(IsNear({0, 0, 0}, {0.9e-9, -0.9e-9, 50}, 1e-9));  // z plays no part
  EXPECT_FALSE(IsNear({0, 0, 0}, {1e-9, 0, 0}, 1e-9));
  EXPECT_FALSE(IsNear({0, 0, 0}, {0, -1e-9, 0}, 1e-9));
  EXPECT_FALSE(IsNear({0, 0, 0}, {NAN, 0, 0}, 1e-9));
}

TEST(OutlinePointOps, IsOnSegmentHasItsOwnFixedStrictTolerance) {
  const TAcadPoint a{0, 0, 0}, b{10, 0, 0};
  EXPECT_TRUE(IsOnSegment({5, 0, 0}, a, b));
  EXPECT_TRUE(IsOnSegment({10 + 4e-6, 0, 0}, a, b));   // path 8e-6 longer
  EXPECT_FALSE(IsOnSegment({10 + 6e-6, 0, 0}, a, b));  // 1.2e-5 longer
  EXPECT_TRUE(IsOnSegment({5, 0.005, 0}, a, b));       // excess 5e-6 near the middle
  EXPECT_FALSE(IsOnSegment({5, 0.01, 0}, a, b));
}

TEST(OutlinePointOps, IsCollinearMeasuresBothPointsAgainstTheFirstLine) {
  EXPECT_TRUE(IsCollinear({0, 0, 0}, {10, 0, 0}, {20, 0.009, 0}, {-5, -0.009, 0}));
  EXPECT_FALSE(IsCollinear({0, 0, 0}, {10, 0, 0}, {20, 0.011, 0}, {5, 0, 0}));
  EXPECT_FALSE(IsCollinear({0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0.011, 0}));
  EXPECT_TRUE(IsCollinear({0, 0, 0}, {10, 10, 0}, {3, 3.005, 0}, {20, 20, 0}));
}

TEST(OutlinePointOps, SweptAngleIsCounterClockwiseFromTheFirstRay) {
  const TAcadPoint c{0, 0, 0};
  EXPECT_DOUBLE_EQ(SweptAngle({0, -1, 0}, c, {1, 0, 0}), kHalfPi);
  EXPECT_DOUBLE_EQ(SweptAngle({0, -1, 0}, c, {-1, 0, 0}), 3 * kHalfPi);
  EXPECT_EQ(SweptAngle({1, 1, 0}, c, {1, 1, 0}), 0.0);  // never 2 pi
}

TEST(OutlinePointOps, LineIntersectionHasNoSharedEndShortcutAndIsHalfOpen) {
  TAcadPoint r{7, 7, 7};
  // Ends meeting end to end: the start of the second does not count, nor does the
  // shortcut of the kernel's variant make it count.
  EXPECT_FALSE(LineIntersection({0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 5, 0}, true, r));
  EXPECT_EQ(r, (TAcadPoint{7, 7, 7}));
  // A crossing at the end of the second does count.
  ASSERT_TRUE(LineIntersection({0, 0, 3}, {10, 0, 0}, {5, -5, 9}, {5, 0, 0}, true, r));
  EXPECT_EQ(r, (TAcadPoint{5, 0, 3}));  // z of the first line's start
  EXPECT_FALSE(LineIntersection({0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {5, 5, 0}, true, r));
  ASSERT_TRUE(LineIntersection({0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, 5, 0}, false, r));
  EXPECT_EQ(r, (TAcadPoint{5, 0, 0}));
  // Parallel and collinear lines find nothing.
  EXPECT_FALSE(LineIntersection({0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, false, r));
}

TEST(OutlinePointOps, FarthestPairTakesTheFirstStrictlyLongestPair) {
  TAcadPoint r1{}, r2{};
  FarthestPair({0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, r1, r2);
  EXPECT_EQ(r1, (TAcadPoint{0, 0, 0}));
  EXPECT_EQ(r2, (TAcadPoint{15, 0, 0}));
  // Two pairs equally long: the earlier pair (0,1) stays.
  FarthestPair({0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, -5, 0}, r1, r2);
  EXPECT_EQ(r1, (TAcadPoint{0, 0, 0}));
  EXPECT_EQ(r2, (TAcadPoint{10, 0, 0}));
  TAcadPoint k1{1, 2, 3}, k2{4, 5, 6};
  FarthestPair({1, 1, 0}, {1, 1, 0}, {1, 1, 5}, {1, 1, 0}, k1, k2);  // all distances 0
  EXPECT_EQ(k1, (TAcadPoint{1, 2, 3}));
  EXPECT_EQ(k2, (TAcadPoint{4, 5, 6}));
}

}  // namespace
}  // namespace zelm
