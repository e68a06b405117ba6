#pragma once
// Points by square cells far wider than a tolerance, for the question "which points may lie
// within tol of this one on both axes": they lie in the one to four cells the query's
// tol-square touches. The cells live in one open-addressing table and their points in one
// list, so that building allocates nothing per cell. Points with a coordinate that is not
// finite are never near anything and are left out.

#include <cstdint>
#include <vector>

#include "geometry/points.h"

namespace zelm {

class NearPointIndex {
 public:
  NearPointIndex(const std::vector<TAcadPoint>& points, double tol);

  // Ids (positions in the constructor's list) of the points that may be near p, each once,
  // in no particular order, appended. A superset: the caller applies its own test.
  void Collect(const TAcadPoint& p, std::vector<std::uint32_t>& out) const;

 private:
  struct CellKey {
    std::int64_t x, y;
    friend bool operator==(const CellKey&, const CellKey&) = default;
  };
  // One cell of an open-addressing table: its key and its ids' range in ids_; a cell of no
  // ids is a free slot.
  struct Cell {
    CellKey key{0, 0};
    std::uint32_t begin = 0, count = 0;
  };
  CellKey KeyOf(const TAcadPoint& p) const;
  std::size_t SlotOf(const CellKey& k) const;

  double tol_ = 0, cell_ = 0;
  std::vector<std::uint32_t> ids_;  // grouped by cell
  std::vector<Cell> cells_;         // a power of two in size, under 70% used
  std::size_t mask_ = 0;
};

}  // namespace zelm
