#pragma once
// A bounded grid over a box for thick segments ("bands": the points within a margin of a
// segment), for the question "which bands may this band meet". Anything outside the box
// falls into the border cells, so two bands that meet always share a cell. The cells are
// filled once, as compressed rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "geometry/points.h"

namespace zelm {

class BandGrid {
 public:
  // About targetCells cells over the box; a box that is empty, flat in both directions or
  // wider than a double gets one cell.
  BandGrid(const Box& box, std::size_t targetCells);

  // Band i is the segment from ends[2i] to ends[2i + 1] widened by margins[i]; those not
  // `used` are left out.
  void AddBands(const std::vector<TAcadPoint>& ends, const std::vector<double>& margins, const std::vector<bool>& used);
  // Ids stored in the cells that the band touches, appended with repeats.
  void CollectBand(const TAcadPoint& p, const TAcadPoint& q, double margin, std::vector<std::uint32_t>& out) const;

 private:
  template <class Fn>
  void ForBandCells(const TAcadPoint& p, const TAcadPoint& q, double margin, Fn fn) const;
  std::size_t Column(double x) const;
  std::size_t Row(double y) const;

  Box box_;
  std::size_t nx_ = 1, ny_ = 1;
  double cellW_ = 1, cellH_ = 1;
  std::vector<std::uint32_t> start_, ids_;  // cell c holds ids_[start_[c], start_[c + 1])
};

}  // namespace zelm
