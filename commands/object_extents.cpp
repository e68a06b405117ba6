#include "commands/object_extents.h"

#include <exception>

#include "cadlink/automation_error.h"

namespace zelm {
namespace {

// Widens `box` by the object's bounding box; the first box sets all four bounds, so the
// origin never sneaks into the result.
void AddBoundingBox(const Variant& object, std::optional<Box>& box) {
  Variant lower = AutomationPoint();
  Variant upper = AutomationPoint();
  object.Call("GetBoundingBox", Ref(lower), Ref(upper));
  const double lx = lower[0].ToDouble(), ly = lower[1].ToDouble();
  const double ux = upper[0].ToDouble(), uy = upper[1].ToDouble();
  if (!box) {
    box = Box{lx, ly, ux, uy};
    return;
  }
  if (box->minX > lx) box->minX = lx;
  if (box->minY > ly) box->minY = ly;
  if (box->maxX < ux) box->maxX = ux;
  if (box->maxY < uy) box->maxY = uy;
}

// The object's handle for the log, or its number where even that cannot be read.
std::string HandleOrNumber(const Variant& object, std::size_t i) {
  try {
    return object.Get("Handle").ToString();
  } catch (const std::exception&) {
    return "#" + std::to_string(i);
  }
}

}  // namespace

Box BoundingBoxOf(const std::vector<Variant>& objects) {
  std::optional<Box> box;
  for (const Variant& object : objects) AddBoundingBox(object, box);
  return box.value_or(Box{0, 0, 0, 0});
}

MeasuredExtents MeasureExtents(std::size_t count, const std::function<Variant(std::size_t)>& item,
                               std::vector<std::string>& log) {
  MeasuredExtents extents;
  for (std::size_t i = 0; i < count; ++i) {
    const Variant object = item(i);
    try {
      AddBoundingBox(object, extents.box);
    } catch (const AutomationError& e) {
      if (e.IsCancel()) throw;
      extents.skipped.push_back(i);
      log.push_back(extents_text::kSkippedLog + HandleOrNumber(object, i) + " " + e.what());
    }
  }
  return extents;
}

}  // namespace zelm
