/*
 * Checks the Box bounding rectangle: a default box is empty and overlaps nothing, adding points or
 * boxes widens its bounds, infinite and NaN coordinates are kept as described, overlap counts
 * shared edges and corners, and BoxOf spans a segment's two ends in either order. Every test
 * compares all four bounds exactly through ExpectBounds.
 */
#include "geometry/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelm {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Uses exact equality, so infinite bounds match themselves but a NaN bound never matches; the NaN
// case checks those fields with std::isnan instead.
void ExpectBounds(const Box& b, double minX, double minY, double maxX, double maxY) {
  EXPECT_EQ(b.minX, minX);
  EXPECT_EQ(b.minY, minY);
  EXPECT_EQ(b.maxX, maxX);
  EXPECT_EQ(b.maxY, maxY);
}

TEST(Box, StartsEmptyAndTakesTheBoundsOfWhatIsAdded) {
  Box b;
  EXPECT_TRUE(b.IsEmpty());
  // An empty box overlaps nothing, not even itself or a box covering nearly the whole plane.
  EXPECT_FALSE(Overlaps(b, b));
  EXPECT_FALSE(Overlaps(b, Box{-1e300, -1e300, 1e300, 1e300}));

  // The z of a TAcadPoint plays no part: adding {3, -2, 7} sets both corners to (3, -2).
  b.Add(TAcadPoint{3, -2, 7});
  EXPECT_FALSE(b.IsEmpty());
  ExpectBounds(b, 3, -2, 3, -2);
  b.Add(FPoint2d{-1, 5});
  b.Add(TAcadPoint{0, 0, 0});
  ExpectBounds(b, -1, -2, 3, 5);

  const Box before = b;
  // Adding an empty box leaves the bounds unchanged; adding a box to an empty one takes its bounds
  // as they are.
  b.Add(Box{});
  ExpectBounds(b, before.minX, before.minY, before.maxX, before.maxY);
  Box c;
  c.Add(Box{1, 2, 3, 4});
  ExpectBounds(c, 1, 2, 3, 4);
  // Union of {1, 2, 3, 4} and {-5, 3, 2, 9}: the smaller mins -5 and 2, the larger maxes 3 and 9.
  c.Add(Box{-5, 3, 2, 9});
  ExpectBounds(c, -5, 2, 3, 9);
}

// The first point sets the bounds as they are, infinite or NaN; a NaN coming later leaves
// them alone. Indexes rely on both to leave out what they cannot place.
TEST(Box, KeepsTheFirstPointsCoordinatesWhateverTheyAre) {
  Box infinite;
  infinite.Add(HUGE_VAL, -HUGE_VAL);
  EXPECT_FALSE(infinite.IsEmpty());
  ExpectBounds(infinite, HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL);
  // From the infinite first point, (1, 1) lowers minX from +inf to 1 and raises maxY from -inf to
  // 1; the other two bounds stay infinite.
  infinite.Add(1, 1);
  ExpectBounds(infinite, 1, -HUGE_VAL, HUGE_VAL, 1);

  Box nan;
  nan.Add(kNaN, 2);
  // With minX and maxX already NaN, the x of (5, 1) moves neither, while y still widens to 1..2.
  nan.Add(5, 1);
  EXPECT_FALSE(nan.IsEmpty());
  EXPECT_TRUE(std::isnan(nan.minX) && std::isnan(nan.maxX));
  EXPECT_EQ(nan.minY, 1);
  EXPECT_EQ(nan.maxY, 2);
  EXPECT_FALSE(IsFinite(nan));

  Box later;
  later.Add(1, 2);
  // Comparisons with NaN are false, so this point moves no bound.
  later.Add(kNaN, kNaN);
  ExpectBounds(later, 1, 2, 1, 2);
  EXPECT_TRUE(IsFinite(later));
}

TEST(Box, OverlapsCountsTouchingEdgesAndCorners) {
  const Box unit{0, 0, 1, 1};
  // clang-format off
  struct Case {
    Box other;
    bool overlaps;
  } cases[] = {
      {{0.5, 0.5, 0.6, 0.6}, true},   // inside
      {{-1, -1, 2, 2}, true},         // around
      {{1, 0.2, 2, 0.3}, true},       // touching the right edge
      {{1, 1, 2, 2}, true},           // touching a corner
      {{0.2, -3, 0.3, -1e-12}, false},  // just below
      {{1 + 1e-12, 0, 2, 1}, false},  // just to the right
      {{2, 2, 3, 3}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Both argument orders are checked, so overlap must be symmetric.
    EXPECT_EQ(Overlaps(unit, c.other), c.overlaps) << c.other.minX << " " << c.other.minY;
    EXPECT_EQ(Overlaps(c.other, unit), c.overlaps) << c.other.minX << " " << c.other.minY;
  }
}

TEST(Box, BoxOfASegmentHoldsBothEndsInEitherOrder) {
  ExpectBounds(BoxOf(FPoint2d{3, -1}, FPoint2d{-2, 4}), -2, -1, 3, 4);
  ExpectBounds(BoxOf(TAcadPoint{-2, 4, 1}, TAcadPoint{3, -1, 9}), -2, -1, 3, 4);
  ExpectBounds(BoxOf(TAcadPoint{5, 6, 0}, TAcadPoint{5, 6, 0}), 5, 6, 5, 6);
  // One infinite end is enough to make the segment's box not finite.
  EXPECT_FALSE(IsFinite(BoxOf(FPoint2d{0, 0}, FPoint2d{HUGE_VAL, 0})));
}

}  // namespace
}  // namespace zelm
