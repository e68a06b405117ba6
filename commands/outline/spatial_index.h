#pragma once
// The indexes behind the fast forms. Each answers with a superset of what the literal
// scan would accept; the caller then applies the literal test to the candidates, in the
// literal order, so that results stay identical to the bit.

#include <cstdint>
#include <vector>

#include "commands/outline/outline_records.h"
#include "geometry/points.h"

namespace zelm::outline_index {

bool IsFinite(const TAcadPoint& p);

// Both ends of every segment: end 2i is the start of segment i, 2i + 1 its end.
std::vector<TAcadPoint> EndsOf(const std::vector<TLineEnt>& lines);

struct Box {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool empty = true;
  void Add(const TAcadPoint& p);
};

// Points by square cells far wider than tol: the points within tol of a query point on
// both axes lie in the one to four cells its tol-square touches. Points with a
// coordinate that is not finite are never near anything and are left out.
class NearPointIndex {
 public:
  NearPointIndex(const std::vector<TAcadPoint>& points, double tol);

  // Ids (positions in the constructor's list) of the points that may be near p, each once,
  // in no particular order.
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

// A bounded grid over a box for thick segments ("bands": the points within a margin of a
// segment). Anything outside the box falls into the border cells, so two bands that meet
// always share a cell. The cells are filled once, as compressed rows.
class BandGrid {
 public:
  BandGrid(const Box& box, std::size_t targetCells);

  // Band i is segment i widened by margins[i]; those not `used` are left out.
  void AddBands(const std::vector<SegmentEnds>& segments, const std::vector<double>& margins, const std::vector<bool>& used);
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

// Items (points or segments, by their boxes) in a tree of boxes; items can be switched off
// and on again. A search looks only into the subtrees that still hold live items and whose
// boxes come within reach of a segment, so a long segment over a stretch whose items are
// all off costs next to nothing. Items whose box is not finite are left out (a point with
// such a coordinate is near nothing).
class LiveBoxTree {
 public:
  // Every item starts live. Item 2i is the start of segment i, 2i + 1 its end.
  static LiveBoxTree OfEnds(const std::vector<TLineEnt>& segments);
  // Item i is segment i.
  static LiveBoxTree OfSegments(const std::vector<TLineEnt>& segments);

  void SetLive(std::uint32_t id, bool live);
  // Ids of the live items whose boxes may come within `reach` of the segment p-q, appended.
  void CollectNearSegment(const TAcadPoint& p, const TAcadPoint& q, double reach, std::vector<std::uint32_t>& out) const;

 private:
  struct Rect {
    double minX, minY, maxX, maxY;
  };
  struct Node {
    Rect box;
    std::uint32_t begin = 0, end = 0;   // in ids_
    std::uint32_t left = 0, right = 0;  // 0: a leaf
    std::uint32_t parent = 0;
    std::uint32_t live = 0;
  };
  explicit LiveBoxTree(std::vector<Rect> boxes);
  std::uint32_t Build(std::uint32_t begin, std::uint32_t end, std::uint32_t parent);

  std::vector<Rect> boxes_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> ids_;     // grouped by leaf
  std::vector<std::uint32_t> leafOf_;  // per item; kNone when left out
  std::vector<char> live_;
  mutable std::vector<std::uint32_t> stack_;
};

// Sorts and removes repeats: candidates in the literal's index order.
void SortUnique(std::vector<std::uint32_t>& ids);

}  // namespace zelm::outline_index
