// The view's pixel <-> drawing mapping: fitting a box, the round trip, zooming about the
// cursor, panning and resizing.
#include "simcad/view_mapping.h"

#include <gtest/gtest.h>

namespace zelm::simcad {
namespace {

void ExpectNear(Pixel a, Pixel b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}
void ExpectNear(Vec2 a, Vec2 b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(ViewMapping, FitsTheBoxCentredWithItsMarginAndYUp) {
  const struct {
    ViewBox box;
    double width, height, margin;
    double scale;
  } cases[] = {
      {{0, 0, 100, 50}, 220, 220, 10, 2.0},   // the width decides
      {{0, 0, 100, 50}, 1000, 120, 10, 2.0},  // the height decides
      {{-5, 3, 5, 3}, 120, 80, 10, 10.0},     // a horizontal line: its length decides
      {{2, 2, 2, 2}, 120, 80, 10, 1.0},       // a point
      {{0, 0, 10, 10}, 12, 12, 10, 0.6},      // the margin gives way to a small area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const ViewMapping m = ViewMapping::Fit(c.box, c.width, c.height, c.margin);
    EXPECT_NEAR(m.scale(), c.scale, 1e-12);
    const Vec2 middle{(c.box.minX + c.box.maxX) / 2, (c.box.minY + c.box.maxY) / 2};
    ExpectNear(m.ToPixel(middle), Pixel{c.width / 2, c.height / 2});
    // Up in the drawing is up on the screen: a smaller pixel row.
    EXPECT_LT(m.ToPixel(Vec2{middle.x, middle.y + 1}).y, c.height / 2);
    EXPECT_GT(m.ToPixel(Vec2{middle.x + 1, middle.y}).x, c.width / 2);
  }
}

TEST(ViewMapping, PixelsAndDrawingPointsMapBothWaysAndTheVisibleBoxIsTheArea) {
  const ViewMapping m(Vec2{1e6, -250.5}, 3.75, 640, 480);
  for (const Vec2 p : {Vec2{1e6, -250.5}, Vec2{1e6 + 12.25, -300}, Vec2{999000, 17}}) {
    ExpectNear(m.ToDrawing(m.ToPixel(p)), p, 1e-6);
  }
  ExpectNear(m.ToPixel(Vec2{1e6 - 640 / 2 / 3.75, -250.5 + 480 / 2 / 3.75}), Pixel{0, 0});
  const ViewBox v = m.Visible();
  EXPECT_NEAR(v.maxX - v.minX, 640 / 3.75, 1e-6);
  EXPECT_NEAR(v.maxY - v.minY, 480 / 3.75, 1e-6);
  ExpectNear(m.ToPixel(Vec2{v.minX, v.minY}), Pixel{0, 480});
  // The visible box fitted without margin gives the same mapping back.
  const ViewMapping again = ViewMapping::Fit(v, 640, 480, 0);
  EXPECT_NEAR(again.scale(), m.scale(), 1e-9);
  ExpectNear(again.centre(), m.centre(), 1e-6);
}

TEST(ViewMapping, ZoomKeepsThePointUnderTheCursorAndPanFollowsTheHand) {
  ViewMapping m = ViewMapping::Fit(ViewBox{0, 0, 100, 100}, 400, 400, 0);
  const Pixel cursor{100, 300};
  const Vec2 under = m.ToDrawing(cursor);
  m.ZoomAbout(cursor, 2.0);
  EXPECT_NEAR(m.scale(), 8.0, 1e-12);
  ExpectNear(m.ToDrawing(cursor), under);
  m.ZoomAbout(cursor, 0.25);
  ExpectNear(m.ToDrawing(cursor), under);
  EXPECT_NEAR(m.scale(), 2.0, 1e-12);
  // Factors that mean nothing leave the view alone; the scale stops at its limits.
  m.ZoomAbout(cursor, 0.0);
  m.ZoomAbout(cursor, -2.0);
  EXPECT_NEAR(m.scale(), 2.0, 1e-12);
  for (int i = 0; i < 200; ++i) m.ZoomAbout(cursor, 10.0);
  EXPECT_EQ(m.scale(), ViewMapping::kMaxScale);
  for (int i = 0; i < 400; ++i) m.ZoomAbout(cursor, 0.1);
  EXPECT_EQ(m.scale(), ViewMapping::kMinScale);

  ViewMapping p = ViewMapping::Fit(ViewBox{0, 0, 100, 100}, 400, 400, 0);
  const Vec2 grabbed = p.ToDrawing(Pixel{50, 60});
  p.Pan(30, -20);  // dragged right and up
  ExpectNear(p.ToPixel(grabbed), Pixel{80, 40});
}

TEST(ViewMapping, ResizingKeepsCentreAndScale) {
  ViewMapping m = ViewMapping::Fit(ViewBox{0, 0, 100, 50}, 400, 300, 0);
  m.Resize(800, 100);
  EXPECT_NEAR(m.scale(), 4.0, 1e-12);
  ExpectNear(m.ToPixel(Vec2{50, 25}), Pixel{400, 50});
  m.Resize(0, -5);  // a minimised window
  EXPECT_EQ(m.width(), 1.0);
  EXPECT_EQ(m.height(), 1.0);
}

}  // namespace
}  // namespace zelm::simcad
