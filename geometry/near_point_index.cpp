#include "geometry/near_point_index.h"

#include <algorithm>
#include <cmath>

namespace zelm {

NearPointIndex::NearPointIndex(const std::vector<TAcadPoint>& points, double tol) {
  if (!(tol > 0)) return;  // nothing is nearer than a tolerance of zero
  double largest = 0;
  std::size_t finite = 0;
  for (const TAcadPoint& p : points) {
    if (!IsFinite(p)) continue;
    largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
    ++finite;
  }
  if (finite == 0) return;
  // Far wider than the tolerance, so that a query mostly looks into one cell, and wide
  // enough for cell numbers that stay far inside 64 bits.
  tol_ = tol;
  cell_ = std::max(64 * tol, std::ldexp(largest, -40));

  // Count per cell, growing the table to stay under 70% full, then place the ids: no
  // allocation per cell, and room for the cells there are rather than for the points.
  std::size_t size = 16;
  while (size < finite / 2) size *= 2;
  cells_.assign(size, Cell{});
  mask_ = size - 1;
  std::size_t used = 0;
  for (const TAcadPoint& p : points) {
    if (!IsFinite(p)) continue;
    if (10 * (used + 1) > 7 * cells_.size()) {
      std::vector<Cell> old(2 * cells_.size());
      old.swap(cells_);
      mask_ = cells_.size() - 1;
      for (const Cell& c : old)
        if (c.count != 0) cells_[SlotOf(c.key)] = c;
    }
    const CellKey k = KeyOf(p);
    Cell& c = cells_[SlotOf(k)];
    if (c.count == 0) {
      c.key = k;
      ++used;
    }
    ++c.count;
  }
  // Each cell's range is filled from its end down, so that the counts, which the lookups
  // need, stay as they are.
  std::uint32_t next = 0;
  for (Cell& c : cells_) {
    next += c.count;
    c.begin = next;
  }
  ids_.resize(next);
  for (std::uint32_t i = 0; i < points.size(); ++i)
    if (IsFinite(points[i])) ids_[--cells_[SlotOf(KeyOf(points[i]))].begin] = i;
}

NearPointIndex::CellKey NearPointIndex::KeyOf(const TAcadPoint& p) const {
  return {static_cast<std::int64_t>(std::floor(p.x / cell_)), static_cast<std::int64_t>(std::floor(p.y / cell_))};
}

std::size_t NearPointIndex::SlotOf(const CellKey& k) const {
  std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL ^
                    static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 29;
  std::size_t slot = static_cast<std::size_t>(h) & mask_;
  while (cells_[slot].count != 0 && !(cells_[slot].key == k)) slot = (slot + 1) & mask_;
  return slot;
}

void NearPointIndex::Collect(const TAcadPoint& p, std::vector<std::uint32_t>& out) const {
  if (cells_.empty() || !IsFinite(p)) return;
  // Far beyond every indexed point (whose cell numbers stay below 2^41): nothing is near.
  if (std::abs(p.x / cell_) > 0x1p50 || std::abs(p.y / cell_) > 0x1p50) return;
  // Points near p differ by less than tol (rounding of the difference included) on both
  // axes: they lie in the cells of the square p +- reach, at most two on each axis.
  const double reach = tol_ * 1.001 + (std::abs(p.x) + std::abs(p.y)) * 0x1p-50;
  const CellKey lo = KeyOf({p.x - reach, p.y - reach, 0}), hi = KeyOf({p.x + reach, p.y + reach, 0});
  for (std::int64_t x = lo.x; x <= hi.x; ++x) {
    for (std::int64_t y = lo.y; y <= hi.y; ++y) {
      const Cell& c = cells_[SlotOf({x, y})];
      out.insert(out.end(), ids_.begin() + c.begin, ids_.begin() + c.begin + c.count);
    }
  }
}

}  // namespace zelm
