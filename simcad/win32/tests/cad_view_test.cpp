// The window's picture, painted into a bitmap: the view fitted above the panel.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "simcad/application.h"
#include "simcad/win32/cad_window.h"

namespace zelm::simcad {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr std::uint32_t kStroke = 0xE6E6E6;           // RGB(230, 230, 230) as a DIB pixel
constexpr std::uint32_t kPanelBackground = 0x14181C;  // RGB(20, 24, 28)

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

  void Paint(SimCadApplication& cad) {
    PaintCadView(dc_, RECT{0, 0, kWidth, kHeight}, cad);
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

TEST(CadView, DrawsTheViewFittedAboveThePromptsAndTheCommandLine) {
  const auto cad = SimCadApplication::Create();
  SimDocument& doc = cad->ActiveDocument();
  // Extents 25 by 10: a line along the bottom-left half of the middle, a circle at the right.
  doc.Add(Line{{0, 0, 0}, {10, 0, 0}});
  doc.Add(Circle{{20, 0, 0}, 5});
  doc.ZoomExtents();
  doc.Type("_LINE\r1,1");

  Picture picture;
  ASSERT_NO_FATAL_FAILURE(picture.Paint(*cad));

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
  EXPECT_GT(width, kWidth * 0.9);  // fitted to the window's width, with a small margin
  EXPECT_LE(std::abs((left + right) - kWidth), 2);
  EXPECT_LT(bottom, kHeight * 3 / 4);  // the panel lies below

  const int middle = (top + bottom) / 2;
  const auto at = [&](double fraction) { return left + static_cast<int>(fraction * width + 0.5); };
  EXPECT_TRUE(picture.StrokeNear(left, middle));      // the line's start
  EXPECT_TRUE(picture.StrokeNear(at(0.2), middle));   // along the line
  EXPECT_FALSE(picture.StrokeNear(at(0.5), middle));  // between line and circle
  EXPECT_TRUE(picture.StrokeNear(at(0.6), middle));   // the circle's left
  EXPECT_FALSE(picture.StrokeNear(at(0.8), middle));  // the circle's centre
  EXPECT_TRUE(picture.StrokeNear(at(0.8), top));      // the circle's top
  EXPECT_TRUE(picture.StrokeNear(right, middle));     // the circle's right

  // The panel shows text: its last lines are not all background.
  int text = 0;
  for (int y = kHeight - 40; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (picture.At(x, y) != kPanelBackground) ++text;
  EXPECT_GT(text, 20);
}

}  // namespace
}  // namespace zelm::simcad
