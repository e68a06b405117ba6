/*
 * Maps drawing points to pixels of a view area and back, using a scale and the drawing point shown
 * at the area's centre. Fit chooses both from a box, ZoomAbout and Pan change them in place, and
 * Visible turns the whole area back into a drawing box. The constructor clamps the scale and keeps
 * width and height at least 1; ZoomAbout clamps the scale too.
 */
#include "simcad/view_mapping.h"

#include <algorithm>
#include <cmath>

namespace zelm::simcad {

ViewMapping::ViewMapping(Vec2 centre, double scale, double width, double height)
    : centre_(centre),
      scale_(std::clamp(scale, kMinScale, kMaxScale)),
      width_(std::max(width, 1.0)),
      height_(std::max(height, 1.0)) {}

ViewMapping ViewMapping::Fit(const ViewBox& box, double width, double height, double margin) {
  width = std::max(width, 1.0);
  height = std::max(height, 1.0);
  // Margins come off both sides but never leave less than half the area: width 100 with margin 40
  // gives max(20, 50) = 50 usable pixels.
  const double usableX = std::max(width - 2.0 * margin, width / 2.0);
  const double usableY = std::max(height - 2.0 * margin, height / 2.0);
  const double spanX = std::abs(box.maxX - box.minX);
  const double spanY = std::abs(box.maxY - box.minY);
  double scale = 1.0;
  // The smaller ratio makes both sides fit: a 200 by 100 box in 500 by 300 usable pixels gets
  // min(2.5, 3) = 2.5. A zero span drops that side; a point keeps 1. The constructor then clamps
  // the result.
  if (spanX > 0.0 && spanY > 0.0) scale = std::min(usableX / spanX, usableY / spanY);
  else if (spanX > 0.0) scale = usableX / spanX;
  else if (spanY > 0.0) scale = usableY / spanY;
  const Vec2 centre{(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0};
  return ViewMapping(centre, scale, width, height);
}

Pixel ViewMapping::ToPixel(Vec2 p) const {
  // Pixel y grows downward, so the y offset is subtracted: centre (0,0), scale 2, area 100 by 100
  // maps (10,5) to (70,40).
  return Pixel{width_ / 2.0 + (p.x - centre_.x) * scale_, height_ / 2.0 - (p.y - centre_.y) * scale_};
}

Vec2 ViewMapping::ToDrawing(Pixel p) const {
  // Exact inverse of ToPixel, with the same y flip.
  return Vec2{centre_.x + (p.x - width_ / 2.0) / scale_, centre_.y - (p.y - height_ / 2.0) / scale_};
}

ViewBox ViewMapping::Visible() const {
  const Vec2 topLeft = ToDrawing(Pixel{0.0, 0.0});
  const Vec2 bottomRight = ToDrawing(Pixel{width_, height_});
  // The top-left pixel gives the smallest x and largest y, and the bottom-right pixel the largest
  // x and smallest y.
  return ViewBox{topLeft.x, bottomRight.y, bottomRight.x, topLeft.y};
}

void ViewMapping::ZoomAbout(Pixel at, double factor) {
  // The negated comparison also rejects NaN, which fails every comparison.
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  const Vec2 held = ToDrawing(at);
  // Clamping can make the step smaller than asked, so the centre below is solved with the new
  // scale.
  scale_ = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  // The held point goes back under the pixel.
  centre_.x = held.x - (at.x - width_ / 2.0) / scale_;
  // Solves ToDrawing(at) == held for the centre, so the point under the cursor stays put.
  centre_.y = held.y + (at.y - height_ / 2.0) / scale_;
}

void ViewMapping::Pan(double dx, double dy) {
  // Dragging right by dx pixels moves the centre left by dx / scale units; dragging down moves it
  // up, because the y axes run opposite.
  centre_.x -= dx / scale_;
  centre_.y += dy / scale_;
}

void ViewMapping::Resize(double width, double height) {
  width_ = std::max(width, 1.0);
  height_ = std::max(height, 1.0);
}

}  // namespace zelm::simcad
