/*
 * Checks both ContourCover queries, on segments and on boxes, against two closed rings at a
 * tolerance of 0.01: a U whose notch is open at the top between x 4 and 6, and a small square
 * apart from it. The segment cases cover lying inside, along or just beside an edge, crossing the
 * notch or an edge, running from one ring to the other, a single point, and a NaN coordinate.
 */
#include "commands/outline/contour_cover.h"

#include <gtest/gtest.h>

#include "commands/outline/tests/test_support.h"

namespace zelm {
namespace {

using outline_test::Seg;

// Joins each point to the next, and the last back to the first through the index taken modulo the
// size; only x and y are passed to Seg, and an empty input gives an empty ring.
std::vector<TLineEnt> Ring(const std::vector<TAcadPoint>& v) {
  std::vector<TLineEnt> ring;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const TAcadPoint& a = v[i];
    const TAcadPoint& b = v[(i + 1) % v.size()];
    ring.push_back(Seg(a.x, a.y, b.x, b.y));
  }
  return ring;
}

TEST(ContourCover, SegmentsAndBoxesAgainstAUAndASquare) {
  // A U open at the top between x 4 and 6, and a square apart from it.
  const ContourCover cover({Ring({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}}),
                            Ring({{20, 0}, {22, 0}, {22, 2}, {20, 2}})},
                           0.01);
  // clang-format off
  struct Case {
    const char* name;
    TAcadPoint a, b;
    bool covered;
  } cases[] = {
      {"inside an arm", {1, 1}, {3, 9}, true},
      {"along an edge", {0, 0}, {10, 0}, true},
      {"beside an edge within the tolerance", {0, -0.005}, {10, -0.005}, true},
      {"beside an edge beyond it", {0, -0.02}, {10, -0.02}, false},
      {"across the notch from arm to arm", {2, 8}, {8, 8}, false},
      {"across the bottom below the notch", {2, 2}, {8, 2}, true},
      {"from inside out through the edge", {5, 2}, {5, -1}, false},
      {"in the other contour", {20.5, 0.5}, {21.5, 1.5}, true},
      {"from one contour to the other", {9, 1}, {21, 1}, false},
      {"a point inside", {21, 1}, {21, 1}, true},
      {"a point in the notch", {5, 8}, {5, 8}, false},
      {"not a number", {NAN, 1}, {1, 1}, false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(cover.Covers(c.a, c.b), c.covered) << c.name;

  EXPECT_TRUE(cover.Covers(Box{1, 1, 3, 9}));
  EXPECT_FALSE(cover.Covers(Box{1, 5, 9, 9}));  // over the notch
  EXPECT_FALSE(cover.Covers(Box{}));
}

}  // namespace
}  // namespace zelm
