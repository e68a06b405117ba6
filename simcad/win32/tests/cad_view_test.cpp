// The window's picture of the drawing, painted into a bitmap through the view's mapping.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "simcad/application.h"
#include "simcad/win32/cad_window.h"

namespace zelm::simcad {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr std::uint32_t kStroke = 0xE6E6E6;  // RGB(230, 230, 230) as a DIB pixel

class Picture {
 public:
  Picture() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Picture() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  void Paint(const SimDocument& doc, const ViewMapping& view) {
    PaintDrawing(dc_, RECT{0, 0, kWidth, kHeight}, doc, view);
    GdiFlush();
  }
  std::uint32_t At(int x, int y) const { return static_cast<const std::uint32_t*>(bits_)[y * kWidth + x] & 0xFFFFFF; }
  bool StrokeNear(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy) == kStroke) return true;
    return false;
  }

 private:
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST(CadView, DrawsTheDocumentsViewFittedIntoTheArea) {
  const auto cad = SimCadApplication::Create();
  SimDocument& doc = cad->ActiveDocument();
  // Extents 25 by 10: a line along the bottom-left half of the middle, a circle at the right.
  doc.Add(Line{{0, 0, 0}, {10, 0, 0}});
  doc.Add(Circle{{20, 0, 0}, 5});
  doc.ZoomExtents();

  Picture picture;
  const ViewMapping view = ViewMapping::Fit(doc.View(), kWidth, kHeight, 8);
  ASSERT_NO_FATAL_FAILURE(picture.Paint(doc, view));

  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (picture.At(x, y) == kStroke) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left);
  const double width = right - left;
  const double height = bottom - top;
  EXPECT_NEAR(width / height, 2.5, 0.06);
  EXPECT_GT(width, kWidth * 0.9);  // fitted to the area's width, with a small margin
  EXPECT_LE(std::abs((left + right) - kWidth), 2);
  EXPECT_LE(std::abs((top + bottom) - kHeight), 2);

  // Where the mapping puts the drawing's points, the picture has them.
  const auto strokeAt = [&](double x, double y) {
    const Pixel p = view.ToPixel(Vec2{x, y});
    return picture.StrokeNear(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  };
  EXPECT_TRUE(strokeAt(0, 0));    // the line's start
  EXPECT_TRUE(strokeAt(5, 0));    // along the line
  EXPECT_FALSE(strokeAt(12, 0));  // between line and circle
  EXPECT_TRUE(strokeAt(15, 0));   // the circle's left
  EXPECT_FALSE(strokeAt(20, 0));  // the circle's centre
  EXPECT_TRUE(strokeAt(20, 5));   // the circle's top
  EXPECT_TRUE(strokeAt(25, 0));   // the circle's right
}

}  // namespace
}  // namespace zelm::simcad
