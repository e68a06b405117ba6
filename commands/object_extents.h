#pragma once
// The extents of the CAD's objects as their GetBoundingBox reports them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cadlink/variant.h"
#include "geometry/box.h"

namespace zelm {

// The texts around objects that have no extents, exactly as shown.
namespace extents_text {
// The sources are UTF-8 and so must be the program's narrow strings.
static_assert(sizeof("範") == 4, "narrow string literals must be UTF-8");
// A log line per object left out: this, its handle, a space and the CAD's reason.
inline constexpr const char* kSkippedLog = "範囲を取得できない図形を除外: ";
// Shown when no selected object has extents.
inline constexpr const char* kNoneMeasurable = "選択した図形の範囲を取得できませんでした．";
}  // namespace extents_text

// The box of the bounding boxes of the objects, the first one setting all four bounds. Every
// object must have extents: the first that has none raises the CAD's error.
Box BoundingBoxOf(const std::vector<Variant>& objects);

// The box of those of `count` objects that have extents. Object i is taken by `item(i)` just
// before its box is asked for, so that a selection set can be walked item by item. Real
// drawings hold objects whose box the CAD cannot tell (a reference to an empty block, a block
// of images or proxies only): each is left out with a line in `log`.
struct MeasuredExtents {
  std::optional<Box> box;            // none when no object has extents
  std::vector<std::size_t> skipped;  // the objects left out, ascending
};
MeasuredExtents MeasureExtents(std::size_t count, const std::function<Variant(std::size_t)>& item,
                               std::vector<std::string>& log);

}  // namespace zelm
