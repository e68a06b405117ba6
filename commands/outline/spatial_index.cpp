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
  for (const TAcadPoint& p : points)
    if (IsFinite(p)) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
  // Far wider than the tolerance, so that a query mostly looks into one cell, and wide
  // enough for cell numbers that stay far inside 64 bits.
  tol_ = tol;
  cell_ = std::max(64 * tol, std::ldexp(largest, -40));

  std::vector<std::pair<CellKey, std::uint32_t>> keyed;
  keyed.reserve(points.size());
  for (std::uint32_t i = 0; i < points.size(); ++i)
    if (IsFinite(points[i])) keyed.push_back({KeyOf(points[i]), i});
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first.x != b.first.x ? a.first.x < b.first.x : (a.first.y != b.first.y ? a.first.y < b.first.y : a.second < b.second);
  });
  ids_.reserve(keyed.size());
  cells_.reserve(keyed.size());
  for (std::size_t i = 0; i < keyed.size();) {
    std::size_t j = i;
    while (j < keyed.size() && keyed[j].first == keyed[i].first) ids_.push_back(keyed[j++].second);
    cells_.emplace(keyed[i].first, Range{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)});
    i = j;
  }
}

NearPointIndex::CellKey NearPointIndex::KeyOf(const TAcadPoint& p) const {
  return {static_cast<std::int64_t>(std::floor(p.x / cell_)), static_cast<std::int64_t>(std::floor(p.y / cell_))};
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
      const auto found = cells_.find({x, y});
      if (found == cells_.end()) continue;
      out.insert(out.end(), ids_.begin() + found->second.begin, ids_.begin() + found->second.end);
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
  cells_.resize(nx_ * ny_);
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

void BandGrid::AddPoint(const TAcadPoint& p, std::uint32_t id) { cells_[Row(p.y) * nx_ + Column(p.x)].push_back(id); }

void BandGrid::AddBand(const TAcadPoint& p, const TAcadPoint& q, double margin, std::uint32_t id) {
  ForBandCells(p, q, margin, [&](std::size_t c) { cells_[c].push_back(id); });
}

void BandGrid::CollectBand(const TAcadPoint& p, const TAcadPoint& q, double margin,
                           std::vector<std::uint32_t>& out) const {
  ForBandCells(p, q, margin, [&](std::size_t c) { out.insert(out.end(), cells_[c].begin(), cells_[c].end()); });
}

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kLeafSize = 8;

// Whether the box may hold a point within `reach` of the segment p-q. Conservative: the
// margin covers the rounding of the projections, far below any reach the callers use.
bool MayMeetBand(const Box& b, const TAcadPoint& p, const TAcadPoint& q, double reach) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double spread = std::max({std::abs(b.minX - p.x), std::abs(b.maxX - p.x), std::abs(b.minY - p.y),
                                  std::abs(b.maxY - p.y), std::abs(dx), std::abs(dy)});
  const double r = reach * (1 + 1e-9) + 1e-12 * spread;
  if (b.minX > std::max(p.x, q.x) + r || b.maxX < std::min(p.x, q.x) - r) return false;
  if (b.minY > std::max(p.y, q.y) + r || b.maxY < std::min(p.y, q.y) - r) return false;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return true;
  // The box's corners on the segment's normal: all beyond the band on one side, no meeting.
  const double nx = -dy / length, ny = dx / length;
  const double ax = nx * (b.minX - p.x), bx = nx * (b.maxX - p.x);
  const double ay = ny * (b.minY - p.y), by = ny * (b.maxY - p.y);
  const double lo = std::min(ax, bx) + std::min(ay, by), hi = std::max(ax, bx) + std::max(ay, by);
  return lo <= r && hi >= -r;
}

}  // namespace

LiveBoxTree::LiveBoxTree(std::vector<Box> boxes)
    : boxes_(std::move(boxes)), leafOf_(boxes_.size(), kNone), live_(boxes_.size(), 0) {
  ids_.reserve(boxes_.size());
  for (std::uint32_t i = 0; i < boxes_.size(); ++i) {
    const Box& b = boxes_[i];
    if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY))
      ids_.push_back(i);
  }
  nodes_.reserve(2 * (ids_.size() / kLeafSize + 1));
  if (!ids_.empty()) Build(0, static_cast<std::uint32_t>(ids_.size()), kNone);
}

LiveBoxTree LiveBoxTree::OfPoints(const std::vector<TAcadPoint>& points) {
  std::vector<Box> boxes(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) boxes[i] = {points[i].x, points[i].y, points[i].x, points[i].y, false};
  return LiveBoxTree(std::move(boxes));
}

LiveBoxTree LiveBoxTree::OfSegments(const std::vector<TLineEnt>& segments) {
  std::vector<Box> boxes(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    boxes[i].Add(segments[i].st);
    boxes[i].Add(segments[i].ed);
  }
  return LiveBoxTree(std::move(boxes));
}

std::uint32_t LiveBoxTree::Build(std::uint32_t begin, std::uint32_t end, std::uint32_t parent) {
  const std::uint32_t id = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node n;
  n.box = boxes_[ids_[begin]];
  for (std::uint32_t i = begin + 1; i < end; ++i) {
    const Box& b = boxes_[ids_[i]];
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
      const Box& x = boxes_[a];
      const Box& y = boxes_[b];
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
  stack_.assign(1, 0);
  while (!stack_.empty()) {
    const Node& n = nodes_[stack_.back()];
    stack_.pop_back();
    if (n.live == 0 || !MayMeetBand(n.box, p, q, reach)) continue;
    if (n.left != 0) {
      stack_.push_back(n.left);
      stack_.push_back(n.right);
      continue;
    }
    for (std::uint32_t i = n.begin; i < n.end; ++i) {
      const std::uint32_t id = ids_[i];
      if (live_[id] && MayMeetBand(boxes_[id], p, q, reach)) out.push_back(id);
    }
  }
}

void SortUnique(std::vector<std::uint32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace zelm::outline_index
