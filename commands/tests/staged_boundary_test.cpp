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

TEST(StagedBoundary, KeepsTheLargestBelowTheFrameAndDropsTheLastFrameSized) {
  // The box (0,0)-(10,20) has the area 200; its frame's boundary 11 by 22 has 242.
  const Box box{0, 0, 10, 20};
  const Box far{1e7, 1e7, 1e7 + 10, 1e7 + 20};
  struct Case {
    const char* name;
    std::vector<double> areas;
    Box box;
    int keep, frame;
  };
  const Case cases[] = {
      {"frame and outline", {242, 150}, box, 1, 0},
      {"two groups and a smaller closed shape", {242, 40, 120, 7}, box, 2, 0},
      {"first of equal ones", {100, 100, 242}, box, 0, 2},
      // An axis-parallel rectangle's outline is as large as the box: it is the outline all the same.
      {"a rectangle's outline equals the box", {242, 200}, box, 1, 0},
      {"the outline before the frame", {200, 242}, box, 0, 1},
      // Unselected shapes touching the selected ones widen the island past the box.
      {"an island reaching past the box", {242, 230}, box, 1, 0},
      {"the frame's area as the CAD rounds it", {242 * (1 - 1e-9), 200}, box, 1, 0},
      {"the frame far from the origin", {242 - 3e-6, 200}, far, 1, 0},
      {"no outline: only the frame", {242}, box, -1, 0},
      {"no outline: the last frame-sized one is the frame", {242, 242}, box, -1, 1},
      {"zero height: a line of a frame", {5, 0}, Box{0, 4, 10, 4}, -1, 1},
      {"zero width", {5}, Box{3, 0, 3, 10}, -1, 0},
      {"nothing", {}, box, -1, -1},
  };
  for (const Case& c : cases) {
    const BoundaryChoice choice = ChooseBoundary(c.areas, c.box);
    EXPECT_EQ(choice.keep, c.keep) << c.name;
    EXPECT_EQ(choice.frame, c.frame) << c.name;
  }
}

}  // namespace
}  // namespace zelm
