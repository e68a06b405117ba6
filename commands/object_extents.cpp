#include "commands/object_extents.h"

namespace zelm {

Box BoundingBoxOf(std::size_t count, const std::function<Variant(std::size_t)>& item) {
  Box box{0, 0, 0, 0};
  Variant lower = AutomationPoint();
  Variant upper = AutomationPoint();
  for (std::size_t i = 0; i < count; ++i) {
    item(i).Call("GetBoundingBox", Ref(lower), Ref(upper));
    const double lx = lower[0].ToDouble(), ly = lower[1].ToDouble();
    const double ux = upper[0].ToDouble(), uy = upper[1].ToDouble();
    // The first box sets all four bounds, so the origin never sneaks into the result.
    if (i == 0) {
      box = Box{lx, ly, ux, uy};
      continue;
    }
    if (box.minX > lx) box.minX = lx;
    if (box.minY > ly) box.minY = ly;
    if (box.maxX < ux) box.maxX = ux;
    if (box.maxY < uy) box.maxY = uy;
  }
  return box;
}

Box BoundingBoxOf(const std::vector<Variant>& objects) {
  return BoundingBoxOf(objects.size(), [&](std::size_t i) { return objects[i]; });
}

}  // namespace zelm
