#include "commands/outline/reference_frame.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "commands/outline/tests/test_support.h"

namespace zelm {
namespace {

OutlineLists Lines(std::vector<TLineEnt> lines) {
  OutlineLists l;
  l.LineEnts = std::move(lines);
  return l;
}

// The frame is the box of what the entities draw: curves by the part of their circle they
// pass, thick lines with their extrusion.
TEST(ReferenceFrame, FrameOfTheEntitiesBox) {
  OutlineLists circle;
  circle.CircleEnts.push_back({{5, 5, 0}, 2, 0, {0, 0, 1}});
  // Ten degrees of a circle of a million: nearly straight, and far smaller than its circle.
  OutlineLists flatArc;
  flatArc.ArcEnts.push_back({{0, -1e6, 0}, 1e6, 85, 95, 0, {0, 0, 1}});
  const double half = 1e6 * std::cos(85 * kPi / 180), sag = 1e6 * (1 - std::sin(85 * kPi / 180));
  // A half circle below the chord from (0, 0) to (10, 0).
  OutlineLists bulge;
  bulge.LwpEnts.push_back({"A", 0, 0, 0, 0, {0, 0, 1}});
  bulge.LwpEles = {{"A", {0, 0, 0}, 1}, {"A", {10, 0, 0}, 0}};
  TLineEnt thick = outline_test::Seg(0, 0, 0, 4);
  thick.atumi = 6;
  thick.code210 = {1, 0, 0};
  // clang-format off
  struct Case {
    const char* name;
    OutlineLists lists;
    double x, y, size;
  } cases[] = {
      {"a line", Lines({outline_test::Seg(0, 0, 10, 4)}), 5, 2, 10},
      {"a circle", circle, 5, 5, 4},
      {"a flat arc of a huge circle", flatArc, 0, -sag / 2, 2 * half},
      {"a bulged polyline piece", bulge, 5, -2.5, 10},
      {"a line thick along x", Lines({thick}), 3, 2, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ReferenceFrame f = ReferenceFrameOf(c.lists);
    EXPECT_NEAR(f.originX, c.x, 1e-9 * c.size) << c.name;
    EXPECT_NEAR(f.originY, c.y, 1e-9 * c.size) << c.name;
    EXPECT_NEAR(f.scale * kReferenceSize, c.size, 1e-9 * c.size) << c.name;
    EXPECT_EQ(f.tolerance, kOutlineTolerance) << c.name;
  }
}

TEST(ReferenceFrame, ToleranceCoversTheRoundingOfCoordinatesFarAway) {
  // A line one unit long ten million units away: its coordinates are rounded to some 2e-9,
  // which the frame's one unit magnifies a thousand times.
  const ReferenceFrame far = ReferenceFrameOf(Lines({outline_test::Seg(1e7, 0, 1e7 + 1, 0)}));
  EXPECT_DOUBLE_EQ(far.tolerance, kRoundingUlps * DBL_EPSILON * (1e7 + 1) / far.scale);
  EXPECT_GT(far.tolerance, 1000 * kOutlineTolerance);
  // Nothing to measure: the identity.
  const ReferenceFrame none = ReferenceFrameOf(OutlineLists{});
  EXPECT_EQ(none.scale, 1);
  EXPECT_EQ(none.tolerance, kOutlineTolerance);
}

}  // namespace
}  // namespace zelm
