// The staging of the CAD's boundary command: the frame, the pick point, the texts typed and the
// choice among the boundaries, with the worked numbers of both commands that use it.
#include "commands/staged_boundary.h"

#include <gtest/gtest.h>

namespace zelm {
namespace {

TEST(StagedBoundary, FrameAndPickPointOfTheWorkedBoxes) {
  struct Case {
    Box box;
    std::vector<double> frame;
    double pickX, pickY;
  };
  const Case cases[] = {
      {{0, 0, 10, 20}, {-0.5, -1, 10.5, -1, 10.5, 21, -0.5, 21}, -0.25, -0.5},
      {{0, 0, 100, 50}, {-5, -2.5, 105, -2.5, 105, 52.5, -5, 52.5}, -2.5, -1.25},
  };
  for (const Case& c : cases) {
    const std::vector<double> frame = FrameCorners(c.box);
    EXPECT_EQ(frame, c.frame);
    const Variant pick = BoundaryPickPoint(c.box, frame);
    EXPECT_EQ(pick.ToDoubles(), (std::vector<double>{c.pickX, c.pickY, 0}));
  }
  EXPECT_EQ(Box({0, 0, 10, 20}).Area(), 200);
}

TEST(StagedBoundary, TextsAreTypedByteForByte) {
  const Box box{0, 0, 10, 20};
  const std::vector<double> frame = FrameCorners(box);
  EXPECT_EQ(FenceText(frame),
            "(setq ssf (ssget \"_F\" (list (list -0.5 -1)(list 10.5 -1)(list 10.5 21)(list -0.5 21)(list -0.5 -1))))"
            "(princ)\r");
  EXPECT_EQ(BoundaryText(BoundaryPickPoint(box, frame)), "-BOUNDARY\r-0.25,-0.5\r\r");
  EXPECT_EQ(std::string(kFenceEraseText), "(if (and ssf (> (sslength ssf) 0))(command \"_erase\" ssf \"\"))(princ)\r");
  EXPECT_EQ(std::string(kFenceRestoreText), "(if (and ssf (> (sslength ssf) 0))(command \"_oops\"))(princ)\r");
  // Fifteen significant digits, no trailing zeros.
  EXPECT_EQ(BoundaryText(AutomationPoint(1.0 / 3, -2e-7, 0)), "-BOUNDARY\r0.333333333333333,-2E-7\r\r");
}

TEST(StagedBoundary, KeepsTheLargestBelowTheBoxAndDropsTheLastFrameSized) {
  struct Case {
    const char* name;
    std::vector<double> areas;
    double boxArea;
    int keep, frame;
  };
  const Case cases[] = {
      {"frame and outline", {242, 150}, 200, 1, 0},
      {"two groups and a smaller closed shape", {242, 40, 120, 7}, 200, 2, 0},
      {"first of equal ones", {100, 100, 242}, 200, 0, 2},
      {"a rectangle's outline equals the box", {242, 200}, 200, -1, 1},
      {"degenerate box", {5, 0}, 0, -1, 1},
      {"nothing", {}, 200, -1, -1},
  };
  for (const Case& c : cases) {
    const BoundaryChoice choice = ChooseBoundary(c.areas, c.boxArea);
    EXPECT_EQ(choice.keep, c.keep) << c.name;
    EXPECT_EQ(choice.frame, c.frame) << c.name;
  }
}

}  // namespace
}  // namespace zelm
