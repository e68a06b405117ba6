/*
 * Spreads an nx by ny grid over the box and files each used band under every cell its widened
 * segment may cross, as compressed rows: start_ holds each cell's first place in ids_. AddBands
 * and CollectBand both find cells through ForBandCells, so a query band gets the stored ids of
 * every cell the two share. Column and Row put coordinates outside the box into the border cells.
 */
#include "geometry/band_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelm {

BandGrid::BandGrid(const Box& box, std::size_t targetCells) : box_(box) {
  const double w = box.maxX - box.minX;
  const double h = box.maxY - box.minY;
  const double target = static_cast<double>(std::max<std::size_t>(targetCells, 1));
  // A box that is empty, flat in both directions or wider than a double: one cell.
  if (!box.IsEmpty() && std::isfinite(w) && std::isfinite(h) && (w > 0 || h > 0)) {
    // Near-square cells of the side that fits targetCells into the area: a 100 by 25 box with 100
    // cells gets side 5, so 20 columns and 5 rows. A flat 10 by 0 box with 4 cells gets side 2.5,
    // so 4 columns and 1 row.
    const double side = (w > 0 && h > 0) ? std::sqrt(w * h / target) : std::max(w, h) / target;
    const double limit = 4096;
    nx_ = static_cast<std::size_t>(std::clamp(std::ceil(w / side), 1.0, limit));
    ny_ = static_cast<std::size_t>(std::clamp(std::ceil(h / side), 1.0, limit));
    cellW_ = w > 0 ? w / static_cast<double>(nx_) : 1;
    cellH_ = h > 0 ? h / static_cast<double>(ny_) : 1;
  }
  // All offsets are zero, so a CollectBand before AddBands finds every cell empty.
  start_.assign(nx_ * ny_ + 1, 0);
}

std::size_t BandGrid::Column(double x) const {
  if (nx_ == 1) return 0;
  const double c = std::floor((x - box_.minX) / cellW_);
  if (!(c > 0)) return 0;  // also NaN
  // The value is compared as a double before the cast, so a far coordinate never goes through an
  // overflowing conversion.
  return c >= static_cast<double>(nx_ - 1) ? nx_ - 1 : static_cast<std::size_t>(c);
}

std::size_t BandGrid::Row(double y) const {
  if (ny_ == 1) return 0;
  const double r = std::floor((y - box_.minY) / cellH_);
  if (!(r > 0)) return 0;
  return r >= static_cast<double>(ny_ - 1) ? ny_ - 1 : static_cast<std::size_t>(r);
}

template <class Fn>
void BandGrid::ForBandCells(const TAcadPoint& p, const TAcadPoint& q, double margin, Fn fn) const {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double segLoX = std::min(p.x, q.x), segHiX = std::max(p.x, q.x);
  const double xlo = segLoX - margin, xhi = segHiX + margin;
  const std::size_t i0 = Column(xlo), i1 = Column(xhi);
  for (std::size_t i = i0; i <= i1; ++i) {
    // The band's part over this column: the border columns reach to infinity.
    const double colLo = i == 0 ? -kInf : box_.minX + static_cast<double>(i) * cellW_;
    const double colHi = i + 1 == nx_ ? kInf : box_.minX + static_cast<double>(i + 1) * cellW_;
    const double cx0 = std::max(colLo, xlo), cx1 = std::min(colHi, xhi);
    // The segment's y over the x-range whose points the band's part can be near.
    const double sx0 = std::clamp(cx0 - margin, segLoX, segHiX);
    const double sx1 = std::clamp(cx1 + margin, segLoX, segHiX);
    double ya = std::min(p.y, q.y), yb = std::max(p.y, q.y);
    if (p.x != q.x) {
      ya = p.y + (q.y - p.y) * ((sx0 - p.x) / (q.x - p.x));
      yb = p.y + (q.y - p.y) * ((sx1 - p.x) / (q.x - p.x));
    }
    // Slack for the rounding of the interpolation.
    const double slack = 1e-9 * (std::abs(ya) + std::abs(yb)) + 1e-6 * cellH_;
    const std::size_t j0 = Row(std::min(ya, yb) - margin - slack);
    const std::size_t j1 = Row(std::max(ya, yb) + margin + slack);
    for (std::size_t j = j0; j <= j1; ++j) fn(j * nx_ + i);
  }
}

void BandGrid::AddBands(const std::vector<TAcadPoint>& ends, const std::vector<double>& margins,
                        const std::vector<bool>& used) {
  const std::size_t bands = ends.size() / 2;
  start_.assign(nx_ * ny_ + 1, 0);
  for (std::size_t i = 0; i < bands; ++i)
    if (used[i]) ForBandCells(ends[2 * i], ends[2 * i + 1], margins[i], [&](std::size_t c) { ++start_[c + 1]; });
  // Prefix sums: counts of 2, 0 and 3 in cells 0 to 2 give offsets 0, 2, 2 and 5.
  for (std::size_t c = 0; c + 1 < start_.size(); ++c) start_[c + 1] += start_[c];
  ids_.resize(start_.back());
  // The second pass visits the same cells as the first, so each cell fills exactly its counted
  // range, with its ids rising.
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (std::uint32_t i = 0; i < bands; ++i)
    if (used[i]) ForBandCells(ends[2 * i], ends[2 * i + 1], margins[i], [&](std::size_t c) { ids_[next[c]++] = i; });
}

void BandGrid::CollectBand(const TAcadPoint& p, const TAcadPoint& q, double margin,
                           std::vector<std::uint32_t>& out) const {
  ForBandCells(p, q, margin,
               [&](std::size_t c) { out.insert(out.end(), ids_.begin() + start_[c], ids_.begin() + start_[c + 1]); });
}

}  // namespace zelm
