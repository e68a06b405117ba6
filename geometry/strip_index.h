#pragma once
// Boxes sorted into parallel strips across one axis, so that a thin axis-parallel ray need
// only look at the boxes of the one or two strips it runs in. Within a crowded strip the boxes
// are also ordered by where they begin and by where they end across the strip, so that a ray
// passing just beside many of them (a row of equal arcs under it) does not visit them all.

#include <cstdint>
#include <vector>

#include "geometry/box.h"

namespace zelm {

class StripIndex {
 public:
  enum class Across { X, Y };  // strips across x are columns, across y rows

  // Finite boxes only. The strip count follows the boxes' total extent along the axis, so
  // that the index holds a few entries per box however long or short the boxes are.
  StripIndex(std::vector<Box> boxes, Across across);

  // Positions of the boxes that overlap `query`, each once.
  void Find(const Box& query, std::vector<std::int32_t>& found) const;

 private:
  double Low(const Box& b) const { return across_ == Across::X ? b.minX : b.minY; }
  double High(const Box& b) const { return across_ == Across::X ? b.maxX : b.maxY; }
  std::int32_t StripOf(double value) const;
  // An entry is a box's position, or its complement where the box began in an earlier strip.
  const Box& BoxOf(std::int32_t entry) const { return boxes_[static_cast<std::size_t>(entry < 0 ? ~entry : entry)]; }
  void SortCrowdedStrips();

  std::vector<Box> boxes_;
  Across across_;
  double origin_ = 0;
  double width_ = 1;
  std::int32_t strips_ = 1;
  std::vector<std::int32_t> firstEntry_;  // per strip, into entries_; one more at the end
  std::vector<std::int32_t> entries_;     // per strip: by Low ascending where crowded, else in box order
  std::vector<std::int32_t> byHigh_;      // per crowded strip: by High descending; same layout
};

}  // namespace zelm
