#pragma once
// How a drawing lies on a view area of the screen: a scale (pixels per drawing unit) and the
// drawing point at the area's centre. Pixels count from the area's top-left corner, x to the
// right and y down; the drawing's y axis points up. The window draws through it, and turns
// the mouse back into drawing points through it.

#include "simcad/document.h"
#include "simcad/shapes/shape_types.h"

namespace zelm::simcad {

struct Pixel {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

class ViewMapping {
 public:
  // Zooming stops at these scales: past them the pixels of a drawing drown in rounding.
  static constexpr double kMinScale = 1e-9;
  static constexpr double kMaxScale = 1e12;

  ViewMapping() = default;
  // The drawing point `centre` at the middle of an area `width` by `height` pixels.
  ViewMapping(Vec2 centre, double scale, double width, double height);

  // The box as large as fits into the area, centred, with `margin` pixels left free on each
  // side (less when the area is smaller than two margins). An empty box shows at the scale of
  // its larger side, a point at scale 1.
  static ViewMapping Fit(const ViewBox& box, double width, double height, double margin);

  Pixel ToPixel(Vec2 p) const;
  Vec2 ToDrawing(Pixel p) const;
  // The drawing's box that the whole area shows.
  ViewBox Visible() const;

  // Scales by `factor` (above 1 enlarges) and keeps the drawing point under `at` where it is.
  void ZoomAbout(Pixel at, double factor);
  // Moves the picture by (dx, dy) pixels, as a hand dragging it would.
  void Pan(double dx, double dy);
  // A new area size: the centre and the scale stay.
  void Resize(double width, double height);

  double scale() const { return scale_; }
  Vec2 centre() const { return centre_; }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  Vec2 centre_{0.0, 0.0};
  double scale_ = 1.0;
  double width_ = 1.0;
  double height_ = 1.0;
};

}  // namespace zelm::simcad
