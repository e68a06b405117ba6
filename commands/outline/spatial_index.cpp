#include "commands/outline/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zelm::outline_index {

bool IsFinite(const TAcadPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::vector<TAcadPoint> EndsOf(const std::vector<TLineEnt>& lines) {
  std::vector<TAcadPoint> ends;
  ends.reserve(2 * lines.size());
  for (const TLineEnt& s : lines) {
    ends.push_back(s.st);
    ends.push_back(s.ed);
  }
  return ends;
}

void Box::Add(const TAcadPoint& p) {
  if (empty) {
    minX = maxX = p.x;
    minY = maxY = p.y;
    empty = false;
    return;
  }
  minX = std::min(minX, p.x);
  maxX = std::max(maxX, p.x);
  minY = std::min(minY, p.y);
  maxY = std::max(maxY, p.y);
}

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
  std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4FULL;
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

BandGrid::BandGrid(const Box& box, std::size_t targetCells) : box_(box) {
  const double w = box.maxX - box.minX;
  const double h = box.maxY - box.minY;
  const double target = static_cast<double>(std::max<std::size_t>(targetCells, 1));
  // A box that is empty, flat in both directions or wider than a double: one cell.
  if (!box.empty && std::isfinite(w) && std::isfinite(h) && (w > 0 || h > 0)) {
    const double side = (w > 0 && h > 0) ? std::sqrt(w * h / target) : std::max(w, h) / target;
    const double limit = 4096;
    nx_ = static_cast<std::size_t>(std::clamp(std::ceil(w / side), 1.0, limit));
    ny_ = static_cast<std::size_t>(std::clamp(std::ceil(h / side), 1.0, limit));
    cellW_ = w > 0 ? w / static_cast<double>(nx_) : 1;
    cellH_ = h > 0 ? h / static_cast<double>(ny_) : 1;
  }
  start_.assign(nx_ * ny_ + 1, 0);
}

std::size_t BandGrid::Column(double x) const {
  if (nx_ == 1) return 0;
  const double c = std::floor((x - box_.minX) / cellW_);
  if (!(c > 0)) return 0;  // also NaN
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

void BandGrid::AddBands(const std::vector<SegmentEnds>& segments, const std::vector<double>& margins,
                        const std::vector<bool>& used) {
  start_.assign(nx_ * ny_ + 1, 0);
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (used[i]) ForBandCells(segments[i].st, segments[i].ed, margins[i], [&](std::size_t c) { ++start_[c + 1]; });
  for (std::size_t c = 0; c + 1 < start_.size(); ++c) start_[c + 1] += start_[c];
  ids_.resize(start_.back());
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (std::uint32_t i = 0; i < segments.size(); ++i)
    if (used[i]) ForBandCells(segments[i].st, segments[i].ed, margins[i], [&](std::size_t c) { ids_[next[c]++] = i; });
}

void BandGrid::CollectBand(const TAcadPoint& p, const TAcadPoint& q, double margin,
                           std::vector<std::uint32_t>& out) const {
  ForBandCells(p, q, margin, [&](std::size_t c) { out.insert(out.end(), ids_.begin() + start_[c], ids_.begin() + start_[c + 1]); });
}

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kLeafSize = 8;

// The points within `reach` of the segment p-q, for tests of whole boxes against it. The
// margin covers the rounding of the projections of any box within `spread` of p on both
// axes; it lies far below any reach the callers use.
struct Band {
  double minX, minY, maxX, maxY;  // the segment's box widened by the reach
  double px, py, nx, ny, r;
  bool flat;  // a segment of no length: the box test is all

  Band(const TAcadPoint& p, const TAcadPoint& q, double reach, double spread) : px(p.x), py(p.y) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    r = reach * (1 + 1e-9) + 1e-12 * std::max({spread, std::abs(dx), std::abs(dy)});
    minX = std::min(p.x, q.x) - r;
    maxX = std::max(p.x, q.x) + r;
    minY = std::min(p.y, q.y) - r;
    maxY = std::max(p.y, q.y) + r;
    const double length = std::hypot(dx, dy);
    flat = !(length > 0);
    nx = flat ? 0 : -dy / length;
    ny = flat ? 0 : dx / length;
  }

  // Whether the box may hold a point of the band. Separating axes: the two of the box,
  // then the segment's normal (the box's corners all beyond the band on one side).
  template <class B>
  bool MayMeet(const B& b) const {
    if (b.minX > maxX || b.maxX < minX || b.minY > maxY || b.maxY < minY) return false;
    if (flat) return true;
    const double ax = nx * (b.minX - px), bx = nx * (b.maxX - px);
    const double ay = ny * (b.minY - py), by = ny * (b.maxY - py);
    return std::min(ax, bx) + std::min(ay, by) <= r && std::max(ax, bx) + std::max(ay, by) >= -r;
  }
};

}  // namespace

LiveBoxTree::LiveBoxTree(std::vector<Rect> boxes)
    : boxes_(std::move(boxes)), leafOf_(boxes_.size(), kNone), live_(boxes_.size(), 0) {
  ids_.reserve(boxes_.size());
  for (std::uint32_t i = 0; i < boxes_.size(); ++i) {
    const Rect& b = boxes_[i];
    if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY))
      ids_.push_back(i);
  }
  nodes_.reserve(2 * (ids_.size() / kLeafSize + 1));
  if (!ids_.empty()) Build(0, static_cast<std::uint32_t>(ids_.size()), kNone);
}

LiveBoxTree LiveBoxTree::OfEnds(const std::vector<TLineEnt>& segments) {
  std::vector<Rect> boxes;
  boxes.reserve(2 * segments.size());
  for (const TLineEnt& s : segments) {
    boxes.push_back({s.st.x, s.st.y, s.st.x, s.st.y});
    boxes.push_back({s.ed.x, s.ed.y, s.ed.x, s.ed.y});
  }
  return LiveBoxTree(std::move(boxes));
}

LiveBoxTree LiveBoxTree::OfSegments(const std::vector<TLineEnt>& segments) {
  std::vector<Rect> boxes;
  boxes.reserve(segments.size());
  for (const TLineEnt& s : segments)
    boxes.push_back({std::min(s.st.x, s.ed.x), std::min(s.st.y, s.ed.y), std::max(s.st.x, s.ed.x), std::max(s.st.y, s.ed.y)});
  return LiveBoxTree(std::move(boxes));
}

std::uint32_t LiveBoxTree::Build(std::uint32_t begin, std::uint32_t end, std::uint32_t parent) {
  const std::uint32_t id = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node n;
  n.box = boxes_[ids_[begin]];
  for (std::uint32_t i = begin + 1; i < end; ++i) {
    const Rect& b = boxes_[ids_[i]];
    n.box.minX = std::min(n.box.minX, b.minX);
    n.box.minY = std::min(n.box.minY, b.minY);
    n.box.maxX = std::max(n.box.maxX, b.maxX);
    n.box.maxY = std::max(n.box.maxY, b.maxY);
  }
  n.begin = begin;
  n.end = end;
  n.parent = parent;
  n.live = end - begin;
  if (end - begin > kLeafSize) {
    // Split at the median of the box centres along the wider side.
    const bool byX = n.box.maxX - n.box.minX >= n.box.maxY - n.box.minY;
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(ids_.begin() + begin, ids_.begin() + mid, ids_.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
      const Rect& x = boxes_[a];
      const Rect& y = boxes_[b];
      return byX ? x.minX + x.maxX < y.minX + y.maxX : x.minY + x.maxY < y.minY + y.maxY;
    });
    n.left = Build(begin, mid, id);
    n.right = Build(mid, end, id);
  } else {
    for (std::uint32_t i = begin; i < end; ++i) {
      leafOf_[ids_[i]] = id;
      live_[ids_[i]] = 1;
    }
  }
  nodes_[id] = n;
  return id;
}

void LiveBoxTree::SetLive(std::uint32_t id, bool live) {
  if (leafOf_[id] == kNone || (live_[id] != 0) == live) return;
  live_[id] = live ? 1 : 0;
  for (std::uint32_t n = leafOf_[id]; n != kNone; n = nodes_[n].parent) nodes_[n].live += live ? 1 : -1;
}

void LiveBoxTree::CollectNearSegment(const TAcadPoint& p, const TAcadPoint& q, double reach,
                                     std::vector<std::uint32_t>& out) const {
  if (nodes_.empty()) return;
  // Every box in the tree lies within the root's box: its spread from p bounds them all.
  const Rect& all = nodes_[0].box;
  const Band band(p, q, reach,
                  std::max({std::abs(all.minX - p.x), std::abs(all.maxX - p.x), std::abs(all.minY - p.y),
                            std::abs(all.maxY - p.y)}));
  stack_.assign(1, 0);
  while (!stack_.empty()) {
    const Node& n = nodes_[stack_.back()];
    stack_.pop_back();
    if (n.live == 0 || !band.MayMeet(n.box)) continue;
    if (n.left != 0) {
      stack_.push_back(n.left);
      stack_.push_back(n.right);
      continue;
    }
    for (std::uint32_t i = n.begin; i < n.end; ++i) {
      const std::uint32_t id = ids_[i];
      if (live_[id] && band.MayMeet(boxes_[id])) out.push_back(id);
    }
  }
}

void SortUnique(std::vector<std::uint32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace zelm::outline_index
