// The fast form of the contour tracing. The graph keeps its segments in place and marks
// removals, so the indexes over its ends serve the whole contour loop; the inside test
// looks only at the contour segments a ray or a nearness test can reach.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "commands/outline/acad_point_ops.h"
#include "commands/outline/contour_tracing.h"
#include "commands/outline/outline_tolerances.h"
#include "geometry/primitives.h"
#include "geometry/radix_sort.h"

namespace zelm::fast {
namespace {

using outline_index::EndsOf;
using outline_index::SortUnique;

// The ray directions of the inside test in the order it tries them: 0, then half a degree
// more each time, accumulated as the test does; the last one is the first not below 2 pi.
const std::vector<double>& RayAngles() {
  static const std::vector<double> angles = [] {
    std::vector<double> a;
    double theta = 0;
    while (theta < kTwoPi) {
      a.push_back(theta);
      theta += DegToRad(kRayStepDegrees);
    }
    a.push_back(theta);
    return a;
  }();
  return angles;
}

// Cells over a box, clamped at its border like BandGrid.
struct Cells {
  Box box;
  std::size_t nx = 1, ny = 1;
  double w = 1, h = 1;

  Cells(const Box& b, std::size_t target) : box(b) {
    const double bw = b.maxX - b.minX, bh = b.maxY - b.minY;
    if (b.IsEmpty() || !std::isfinite(bw) || !std::isfinite(bh) || (bw <= 0 && bh <= 0)) return;
    const double t = static_cast<double>(std::max<std::size_t>(target, 1));
    const double side = (bw > 0 && bh > 0) ? std::sqrt(bw * bh / t) : std::max(bw, bh) / t;
    nx = static_cast<std::size_t>(std::clamp(std::ceil(bw / side), 1.0, 4096.0));
    ny = static_cast<std::size_t>(std::clamp(std::ceil(bh / side), 1.0, 4096.0));
    w = bw > 0 ? bw / static_cast<double>(nx) : 1;
    h = bh > 0 ? bh / static_cast<double>(ny) : 1;
  }
  static std::size_t Clamp(double c, std::size_t n) {
    if (!(c > 0)) return 0;
    return c >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::size_t>(c);
  }
  std::size_t Column(double x) const { return nx == 1 ? 0 : Clamp(std::floor((x - box.minX) / w), nx); }
  std::size_t Row(double y) const { return ny == 1 ? 0 : Clamp(std::floor((y - box.minY) / h), ny); }
};

}  // namespace

// Ends by cell, as compressed rows; the ends of removed segments are dropped from a cell
// when it is next read.
struct WorkGraph::EndGrid {
  Cells cells;
  std::vector<std::uint32_t> start, count, ends;

  EndGrid(const WorkGraph& graph, const std::vector<std::uint32_t>& ids, const Box& box)
      : cells(box, ids.size() / 2 + 1) {
    const std::size_t n = cells.nx * cells.ny;
    start.assign(n + 1, 0);
    count.assign(n, 0);
    const auto cellOf = [&](std::uint32_t e) {
      const TAcadPoint& p = graph.End(e);
      return cells.Row(p.y) * cells.nx + cells.Column(p.x);
    };
    for (std::uint32_t e : ids) ++start[cellOf(e) + 1];
    for (std::size_t c = 0; c < n; ++c) start[c + 1] += start[c];
    ends.resize(ids.size());
    for (std::uint32_t e : ids) {
      const std::size_t c = cellOf(e);
      ends[start[c] + count[c]++] = e;
    }
  }
};

WorkGraph::WorkGraph(CutPieces pieces, double tol)
    : segments_(std::move(pieces.ends)), place_(std::move(pieces.places)), tol_(tol) {
  Link();
}

WorkGraph::WorkGraph(std::vector<TLineEnt> lines, double tol) : tol_(tol) {
  segments_.reserve(lines.size());
  place_.resize(lines.size());
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    segments_.push_back({lines[i].st, lines[i].ed});
    place_[i] = i;
  }
  rows_ = std::move(lines);
  Link();
}

void WorkGraph::Link() {
  const std::size_t n = segments_.size();
  alive_.assign(n, 1);
  aliveCount_ = n;
  byPlace_.resize(n);
  for (std::uint32_t s = 0; s < n; ++s) byPlace_[place_[s]] = s;
  Box box;
  for (const SegmentEnds& s : segments_)
    for (const TAcadPoint& p : {s.st, s.ed})
      if (IsFinite(p)) box.Add(p);
  if (!box.IsEmpty()) diagonal_ = std::hypot(box.maxX - box.minX, box.maxY - box.minY);

  const std::uint32_t ends = static_cast<std::uint32_t>(2 * n);
  clusters_ = PointClusters(
      ends, [&](std::uint32_t e) { return End(e); }, tol_);
  links_.assign(ends, 0);
  for (std::uint32_t e = 0; e < ends; ++e)
    for (const std::uint32_t f : clusters_.Around(e))
      if (f / 2 != e / 2 && IsNear(End(e), End(f), tol_)) ++links_[e];
  suspects_.resize(n);
  std::iota(suspects_.begin(), suspects_.end(), 0u);
}

void WorkGraph::Order() {
  if (ordered_) return;
  ordered_ = true;
  // Ends in place order, sorted stably by the high half of the coordinate's ordered key;
  // each run of equal halves then by the coordinate itself, keeping place order among equals.
  std::vector<KeyedId<std::uint32_t>> keyed;
  keyed.reserve(2 * aliveCount_);
  const auto order = [&](double TAcadPoint::*axis, std::vector<std::uint32_t>& out) {
    keyed.clear();
    for (const std::uint32_t s : byPlace_) {
      if (!alive_[s]) continue;
      for (const std::uint32_t e : {2 * s, 2 * s + 1})
        keyed.push_back({static_cast<std::uint32_t>(OrderedKey(End(e).*axis) >> 32), e});
    }
    RadixSort(keyed);
    out.resize(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) out[k] = keyed[k].id;
    for (std::size_t begin = 0; begin < keyed.size();) {
      std::size_t end = begin + 1;
      while (end < keyed.size() && keyed[end].key == keyed[begin].key) ++end;
      if (end - begin > 1)
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(begin),
                         out.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::uint32_t a, std::uint32_t b) { return End(a).*axis < End(b).*axis; });
      begin = end;
    }
  };
  order(&TAcadPoint::x, byX_);
  order(&TAcadPoint::y, byY_);
  keyed = {};
  Box box;
  for (const std::uint32_t e : byX_) box.Add(End(e));
  grid_ = std::make_unique<EndGrid>(*this, byX_, box);
}

WorkGraph::~WorkGraph() = default;
WorkGraph& WorkGraph::operator=(WorkGraph&&) noexcept = default;

std::vector<TLineEnt> WorkGraph::TakeLines() {
  std::vector<TLineEnt> out;
  out.reserve(aliveCount_);
  for (std::uint32_t place = 0; place < byPlace_.size(); ++place) {
    const std::uint32_t s = byPlace_[place];
    if (!alive_[s]) continue;
    if (!rows_.empty()) {
      out.push_back(rows_[place]);
    } else {
      out.emplace_back();
      out.back().st = segments_[s].st;
      out.back().ed = segments_[s].ed;
    }
    out.back().id = 0;
  }
  *this = WorkGraph(CutPieces{}, tol_);
  return out;
}

void WorkGraph::RemoveDuplicates() {
  std::vector<std::uint32_t> doomed;
  for (std::uint32_t a = 0; a < segments_.size(); ++a) {
    if (!alive_[a]) continue;
    // A later equal segment has an end near this one's start.
    for (const std::uint32_t f : clusters_.Around(2 * a)) {
      const std::uint32_t b = f / 2;
      if (alive_[b] && place_[b] > place_[a] &&
          IsSameSegment(segments_[a].st, segments_[a].ed, segments_[b].st, segments_[b].ed, tol_)) {
        doomed.push_back(a);
        break;
      }
    }
  }
  Remove(doomed);
}

void WorkGraph::SegmentsNear(const TAcadPoint& p, std::uint32_t e, std::vector<std::uint32_t>& out) {
  out.clear();
  if (e == kNoEnd) {
    // No end to start from: the ends in a box about p, a little wider than the test's reach.
    const double reach = 2 * tol_ + 1e-15 * (std::abs(p.x) + std::abs(p.y));
    SegmentsWithEndIn({p.x - reach, p.y - reach, p.x + reach, p.y + reach}, out);
  } else {
    for (const std::uint32_t f : clusters_.Around(e))
      if (alive_[f / 2]) out.push_back(f / 2);
  }
  std::sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) { return place_[a] < place_[b]; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void WorkGraph::SegmentsWithEndIn(const Box& box, std::vector<std::uint32_t>& out) {
  out.clear();
  Order();
  EndGrid& g = *grid_;
  const Cells& c = g.cells;
  const std::size_t i0 = c.Column(box.minX), i1 = c.Column(box.maxX);
  const std::size_t j0 = c.Row(box.minY), j1 = c.Row(box.maxY);
  for (std::size_t j = j0; j <= j1; ++j) {
    for (std::size_t i = i0; i <= i1; ++i) {
      const std::size_t cell = j * c.nx + i;
      std::uint32_t* ends = g.ends.data() + g.start[cell];
      std::uint32_t kept = 0;
      for (std::uint32_t k = 0; k < g.count[cell]; ++k) {
        const std::uint32_t e = ends[k];
        if (!alive_[e / 2]) continue;
        ends[kept++] = e;
        const TAcadPoint& p = End(e);
        if (p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY) out.push_back(e / 2);
      }
      g.count[cell] = kept;
    }
  }
  SortUnique(out);
}

std::uint32_t WorkGraph::LeftmostEnd() {
  Order();
  while (!alive_[byX_[xFront_] / 2]) ++xFront_;
  return byX_[xFront_];
}

std::uint32_t WorkGraph::LowestEnd() {
  Order();
  while (!alive_[byY_[yFront_] / 2]) ++yFront_;
  return byY_[yFront_];
}

std::uint32_t WorkGraph::FirstSegment() {
  while (!alive_[byPlace_[firstPlace_]]) ++firstPlace_;
  return byPlace_[firstPlace_];
}

void WorkGraph::Unlink(std::uint32_t segment) {
  for (const std::uint32_t f : {2 * segment, 2 * segment + 1}) {
    for (const std::uint32_t e : clusters_.Around(f)) {
      if (e / 2 == segment || !alive_[e / 2] || !IsNear(End(e), End(f), tol_)) continue;
      --links_[e];
      suspects_.push_back(e / 2);
    }
  }
}

void WorkGraph::Remove(const std::vector<std::uint32_t>& segments) {
  for (std::uint32_t s : segments) {
    if (!alive_[s]) continue;
    alive_[s] = 0;
    --aliveCount_;
  }
  for (std::uint32_t s : segments) Unlink(s);
}

void WorkGraph::PruneRound() {
  // Decided on the graph as the round finds it, then removed together.
  SortUnique(suspects_);
  std::vector<std::uint32_t> doomed;
  for (std::uint32_t s : suspects_)
    if (alive_[s] && (links_[2 * s] == 0 || links_[2 * s + 1] == 0)) doomed.push_back(s);
  suspects_.clear();
  Remove(doomed);
}

void PruneDangling(WorkGraph& graph) { graph.PruneRound(); }

void LowerLeftCorner(OutlineLists& lists, WorkGraph& graph) {
  if (graph.Count() == 0) return;
  const std::vector<SegmentEnds>& s = graph.all();
  const std::uint32_t left = graph.LeftmostEnd(), low = graph.LowestEnd();
  const TAcadPoint& l = left % 2 == 0 ? s[left / 2].st : s[left / 2].ed;
  const TAcadPoint& b = low % 2 == 0 ? s[low / 2].st : s[low / 2].ed;
  lists.CornerPt = {l.x, b.y, s[graph.FirstSegment()].st.z};
}

TAcadPoint FindStartPoint(const OutlineLists& lists, WorkGraph& graph, double tol) {
  const std::vector<SegmentEnds>& s = graph.all();
  const TAcadPoint& corner = lists.CornerPt;
  TAcadPoint result{};
  double best = 0;
  std::uint32_t bestEnd = kNoEnd;
  const auto placeOf = [&](std::uint32_t e) { return 2 * std::uint64_t{graph.place(e / 2)} + e % 2; };
  graph.startEnd = kNoEnd;
  if (graph.Count() == 0) return result;
  graph.ForEndsByX([&](std::uint32_t e) {
    const TAcadPoint& p = e % 2 == 0 ? s[e / 2].st : s[e / 2].ed;
    // x - corner.x rises with x: past the first end at tol or more, none qualifies.
    if (p.x - corner.x >= tol) return false;
    if (!(std::abs(p.x - corner.x) < tol)) return true;
    const double d = PlaneDistance(p, corner);
    // The literal scan keeps the first in list order among equal distances.
    if (bestEnd == kNoEnd || d < best || (d == best && placeOf(e) < placeOf(bestEnd))) {
      result = p;
      best = d;
      bestEnd = e;
    }
    return true;
  });
  graph.startEnd = bestEnd;
  return result;
}

bool TraceContour(OutlineLists& lists, WorkGraph& graph, double tol) {
  const std::vector<SegmentEnds>& s = graph.all();
  // The walk starts from the end FindStartPoint chose, unless StartPt was set otherwise.
  std::uint32_t start = graph.startEnd;
  if (start != kNoEnd) {
    const TAcadPoint& e = start % 2 == 0 ? s[start / 2].st : s[start / 2].ed;
    if (!(e.x == lists.StartPt.x && e.y == lists.StartPt.y)) start = kNoEnd;
  }
  return WalkContour(
      lists, s, graph.Count(), start,
      [&](const TAcadPoint& cur, std::uint32_t curEnd, std::vector<std::uint32_t>& ids) {
        graph.SegmentsNear(cur, curEnd, ids);
      },
      tol);
}

// ---- the inside test ---------------------------------------------------------------------

namespace {

constexpr double kParallelBin = 1e-6;

std::int64_t DirectionBin(double angle) {
  double a = std::fmod(angle, kPi);
  if (a < 0) a += kPi;
  return static_cast<std::int64_t>(std::floor(a / kParallelBin));
}

// ---- error bounds of the index ---------------------------------------------------------
// The index hands the exact tests every segment or end that could pass them: it looks into
// the bins within a pad of the ray's line. The pads bound how far from that line (measured
// on the ray's normal, in drawing units) a passing end or segment can lie.
//
// BlockerPad: an end E blocks the angle theta from P when |theta - DirectionAngle(P, E)| < tol.
//  - DirectionAngle snaps to an axis when E is within 1e-5 of P across it, so at the axis
//    directions E may lie up to 1e-5 off the line whatever its distance: 1.5e-5 holds that.
//  - Otherwise E's true direction is within tol of theta, plus the rounding of the arc
//    tangent (far below 1e-12 rad), so E lies within distance * sin(tol + 1e-12) of the
//    line, distance being how far E is from P; 1.1 covers the rounding of that distance.
//  - Projecting onto the normal rounds by a few ulps of the coordinates involved:
//    1e-12 per unit of their magnitude.
double BlockerPad(double tol, double distance, double magnitude) {
  return 1.5e-5 + 1.1 * (tol + 1e-12) * distance + 1e-12 * magnitude;
}

// CrossingPad: within this of a segment lies every point that the on-segment tests accept
// and, for a ray not almost parallel to the segment, every crossing the crossing test reports.
//  - Near an end: within tol on both axes, under 2 tol away. At the foot: the foot is within
//    tol on both axes of P and on the segment's line, and the path through P is less than
//    1e-5 longer than the segment, so P lies under 2 tol off the line and under 1e-5 beyond
//    an end. 3e-5 + 4 tol holds these with room.
//  - A reported crossing has both parameters computed within rounding of the true ones;
//    for rays not almost parallel this moves it by a few ulps of the lengths involved,
//    bounded by 1e-8 per unit of `distance` (the reach of the points tested plus the
//    contour's diagonal), and 1e-12 per unit of the coordinates' magnitude.
// Almost parallel segments are looked up by direction instead (Parallels).
double CrossingPad(double tol, double distance, double magnitude) {
  return 3e-5 + 4 * tol + 1e-8 * distance + 1e-12 * magnitude;
}

// Bins along one axis over [low, low + bins * width), the outer ones open-ended.
struct Bins {
  double low = 0, width = 1;
  std::size_t count = 1;

  Bins(double lo, double hi, std::size_t n) : low(lo), count(std::max<std::size_t>(n, 1)) {
    width = (hi - lo) / static_cast<double>(count);
    if (!(width > 0) || !std::isfinite(width)) count = 1;
  }
  std::size_t Of(double v) const {
    if (count == 1) return 0;
    const double b = std::floor((v - low) / width);
    if (!(b > 0)) return 0;
    return b >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(b);
  }
};

// Compressed rows: ids grouped by bin, each id in the bins of its range.
void Fill(std::size_t bins, const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
          std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& ids) {
  start.assign(bins + 1, 0);
  for (const auto& [lo, hi] : ranges)
    for (std::size_t b = lo; b <= hi; ++b) ++start[b + 1];
  for (std::size_t b = 0; b < bins; ++b) start[b + 1] += start[b];
  ids.resize(start[bins]);
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::uint32_t i = 0; i < ranges.size(); ++i)
    for (std::size_t b = ranges[i].first; b <= ranges[i].second; ++b) ids[next[b]++] = i;
}

}  // namespace

// The segments binned by their range in y (widened by the crossing pad), with their
// largest x: the candidates of a horizontal ray, and of the on-contour tests.
struct ContourIndex::Slabs {
  Bins bins;
  std::vector<std::uint32_t> start, ids;
  std::vector<double> reach;
};

// The vertices by their projection across one ray direction.
struct ContourIndex::Vertices {
  std::size_t k = 0;
  double nx = 0, ny = 1;
  Bins bins{0, 0, 1};
  std::vector<std::uint32_t> start, ids;
};

ContourIndex::ContourIndex(const std::vector<TLineEnt>& contour, double reach, double tol)
    : contour_(contour), tol_(tol), reach_(reach) {
  for (const TLineEnt& s : contour_) {
    box_.Add(s.st);
    box_.Add(s.ed);
    largest_ = std::max({largest_, std::abs(s.st.x), std::abs(s.st.y), std::abs(s.ed.x), std::abs(s.ed.y)});
  }
  const double diagonal = box_.IsEmpty() ? 0 : std::hypot(box_.maxX - box_.minX, box_.maxY - box_.minY);
  crossingPad_ = CrossingPad(tol_, reach_ + diagonal, largest_);
  const double pad = std::max(crossingPad_, BlockerPad(tol_, reach_ + diagonal, 2 * largest_ + reach_));
  if (!box_.IsEmpty()) {
    // Nothing to the right of the box or above or below it is inside: the ray at angle 0
    // is free there and meets no segment. Left of it the ray may cross the contour.
    region_ = box_;
    region_.minX = -HUGE_VAL;
    region_.maxX += pad;
    region_.minY -= pad;
    region_.maxY += pad;
  }

  const std::size_t n = contour_.size();
  vertices_.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    vertices_.push_back(contour_[i].st);
    if (!(contour_[i].ed == contour_[(i + 1) % n].st)) vertices_.push_back(contour_[i].ed);
  }

  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const TAcadPoint& p : vertices_) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  horizontal_ = std::make_unique<Slabs>(Slabs{Bins(lo, hi, n), {}, {}, {}});
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  ranges.reserve(n);
  horizontal_->reach.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TLineEnt& seg = contour_[i];
    ranges.push_back({horizontal_->bins.Of(std::min(seg.st.y, seg.ed.y) - crossingPad_),
                      horizontal_->bins.Of(std::max(seg.st.y, seg.ed.y) + crossingPad_)});
    horizontal_->reach[i] = std::max(seg.st.x, seg.ed.x);
  }
  Fill(horizontal_->bins.count, ranges, horizontal_->start, horizontal_->ids);

  directions_.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TLineEnt& s = contour_[i];
    if (s.st.x == s.ed.x && s.st.y == s.ed.y) continue;  // no direction, crosses nothing
    directions_.push_back({DirectionBin(std::atan2(s.ed.y - s.st.y, s.ed.x - s.st.x)), i});
  }
  std::sort(directions_.begin(), directions_.end());
  directionBins_ = DirectionBin(kPi - 1e-12) + 1;
}

ContourIndex::~ContourIndex() = default;

bool ContourIndex::WithinReach(const TAcadPoint& P) const {
  return std::max({box_.minX - P.x, P.x - box_.maxX, box_.minY - P.y, P.y - box_.maxY}) <= reach_;
}

void ContourIndex::NearHorizontal(const TAcadPoint& P, std::vector<std::uint32_t>& out) const {
  const Slabs& s = *horizontal_;
  const std::size_t b = s.bins.Of(P.y);
  const double along = P.x - crossingPad_;
  for (std::uint32_t i = s.start[b]; i < s.start[b + 1]; ++i)
    if (s.reach[s.ids[i]] >= along) out.push_back(s.ids[i]);
}

bool ContourIndex::OnContour(const TAcadPoint& P) const {
  scratch_.clear();
  NearHorizontal(P, scratch_);
  for (std::uint32_t i : scratch_)
    if (OnContourSegment(P, contour_[i], tol_)) return true;
  return false;
}

std::unique_ptr<ContourIndex::Vertices> ContourIndex::VerticesAcross(std::size_t k) const {
  auto v = std::make_unique<Vertices>();
  const double theta = RayAngles()[k];
  v->k = k;
  v->nx = -std::sin(theta);
  v->ny = std::cos(theta);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const TAcadPoint& p : vertices_) {
    lo = std::min(lo, v->nx * p.x + v->ny * p.y);
    hi = std::max(hi, v->nx * p.x + v->ny * p.y);
  }
  v->bins = Bins(lo, hi, vertices_.size());
  // One bin per vertex: a counting sort, filled from the back so that each bin's ids ascend.
  const std::size_t n = vertices_.size(), bins = v->bins.count;
  std::vector<std::uint32_t> binOf(n);
  v->start.assign(bins + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    binOf[i] = static_cast<std::uint32_t>(v->bins.Of(v->nx * vertices_[i].x + v->ny * vertices_[i].y));
    ++v->start[binOf[i]];
  }
  for (std::size_t b = 0; b < bins; ++b) v->start[b + 1] += v->start[b];
  v->ids.resize(n);
  for (std::size_t i = n; i-- > 0;) v->ids[--v->start[binOf[i]]] = static_cast<std::uint32_t>(i);
  return v;
}

namespace {

// BlocksRay for the vertex E, with the ray's normal (nx, ny). Off both axes by 1e-5 or
// more, the direction from P to E is E's true direction within rounding: behind P it is
// half a turn from the ray's, which needs no arc tangent to see.
bool BlocksRayFrom(double theta, double nx, double ny, const TAcadPoint& P, const TAcadPoint& E, double tol) {
  const double dx = E.x - P.x, dy = E.y - P.y;
  if (std::abs(dx) >= 1e-5 && std::abs(dy) >= 1e-5 && dx * ny - dy * nx < 0) return false;
  return BlocksRay(theta, P, E, tol);
}

}  // namespace

double ContourIndex::BlockerPadAt(const TAcadPoint& P) const {
  const double fx = std::max(std::abs(box_.minX - P.x), std::abs(box_.maxX - P.x));
  const double fy = std::max(std::abs(box_.minY - P.y), std::abs(box_.maxY - P.y));
  const double farthest = std::sqrt(fx * fx + fy * fy) * (1 + 1e-12);
  return BlockerPad(tol_, farthest, largest_ + std::abs(P.x) + std::abs(P.y));
}

bool ContourIndex::Blocked(const Vertices& across, const TAcadPoint& P) const {
  const double theta = RayAngles()[across.k];
  const double pad = BlockerPadAt(P);
  const double v = across.nx * P.x + across.ny * P.y;
  for (std::size_t b = across.bins.Of(v - pad), last = across.bins.Of(v + pad); b <= last; ++b)
    for (std::uint32_t i = across.start[b]; i < across.start[b + 1]; ++i)
      if (BlocksRayFrom(theta, across.nx, across.ny, P, vertices_[across.ids[i]], tol_)) return true;
  return false;
}

bool ContourIndex::BlockedAt(std::size_t k, const TAcadPoint& P) const {
  const double theta = RayAngles()[k];
  const double nx = -std::sin(theta), ny = std::cos(theta);
  const double pad = BlockerPadAt(P);
  const double v = nx * P.x + ny * P.y;
  // The projections as VerticesAcross works them out: within the pad of P's, as its bins
  // would find them.
  for (const TAcadPoint& E : vertices_) {
    const double across = nx * E.x + ny * E.y;
    if (across >= v - pad && across <= v + pad && BlocksRayFrom(theta, nx, ny, P, E, tol_)) return true;
  }
  return false;
}

void ContourIndex::Parallels(std::size_t k, std::vector<std::uint32_t>& out) const {
  const std::int64_t bin = DirectionBin(RayAngles()[k]);
  for (std::int64_t d = -1; d <= 1; ++d) {
    const std::int64_t b = ((bin + d) % directionBins_ + directionBins_) % directionBins_;
    auto it = std::lower_bound(directions_.begin(), directions_.end(), std::pair<std::int64_t, std::uint32_t>{b, 0});
    for (; it != directions_.end() && it->first == b; ++it) out.push_back(it->second);
  }
}

bool ContourIndex::RayVerdictAt(std::size_t k, const TAcadPoint& P, double span) const {
  const std::vector<double>& angles = RayAngles();
  const TAcadPoint far = PolarPoint(P, angles[k], span * kSpanFactor);
  std::vector<std::uint32_t>& candidates = scratch_;
  candidates.clear();
  if (k + 1 == angles.size()) {
    candidates.resize(contour_.size());
    std::iota(candidates.begin(), candidates.end(), 0u);
  } else if (k == 0) {
    // At angle 0 exactly the ray has no rise at all and its test cannot go astray.
    NearHorizontal(P, candidates);
  } else {
    // Besides the segments near the ray within the box, almost parallel ones, which may
    // report a crossing anywhere.
    if (!segments_) segments_ = std::make_unique<LiveBoxTree>(outline_index::TreeOfSegments(contour_));
    const double fx = std::max(std::abs(box_.minX - P.x), std::abs(box_.maxX - P.x));
    const double fy = std::max(std::abs(box_.minY - P.y), std::abs(box_.maxY - P.y));
    const double farthest = std::sqrt(fx * fx + fy * fy) * (1 + 1e-12);
    const TAcadPoint end{P.x + farthest * std::cos(angles[k]), P.y + farthest * std::sin(angles[k]), 0};
    segments_->CollectNearSegment(P, end, crossingPad_, candidates);
    Parallels(k, candidates);
  }
  SortUnique(candidates);
  return RayVerdict(contour_, &candidates, P, far, tol_);
}

bool ContourIndex::PointInContour(const TAcadPoint& P, double span) const {
  if (contour_.empty()) return false;
  const std::vector<double>& angles = RayAngles();
  std::size_t k = 0;
  if (WithinReach(P)) {
    // A point on the contour is inside whichever way the ray would go: no need to choose it.
    if (OnContour(P)) return true;
    while (k + 1 < angles.size() && BlockedAt(k, P)) ++k;
    return RayVerdictAt(k, P, span);
  }
  // Out of the pads' reach: the literal scans.
  while (k + 1 < angles.size()) {
    bool blocked = false;
    for (const TLineEnt& s : contour_)
      for (const TAcadPoint& e : {s.st, s.ed}) blocked = blocked || BlocksRay(angles[k], P, e, tol_);
    if (!blocked) break;
    ++k;
  }
  return RayVerdict(contour_, nullptr, P, PolarPoint(P, angles[k], span * kSpanFactor), tol_);
}

bool PointInContour(const ContourIndex& index, const TAcadPoint& P, double span) {
  return index.PointInContour(P, span);
}

// Below this many points waiting on a direction, they look at every vertex.
constexpr std::size_t kScanBelow = 4;

void RemoveEnclosed(OutlineLists& lists, WorkGraph& graph, double span, double tol) {
  const ContourIndex index(lists.LineEnts, graph.Diagonal(), tol);
  std::vector<std::uint32_t> near;
  graph.SegmentsWithEndIn(index.Region(), near);
  const std::vector<SegmentEnds>& lines = graph.all();
  std::vector<char> doomed(near.size(), 0);
  // Points not yet decided, direction by direction: each direction's index of the vertices
  // lives only while its points are tested, so memory stays that of one contour.
  struct Pending {
    std::uint32_t at;  // in near
    TAcadPoint P;
  };
  std::vector<Pending> pending, blocked;
  for (std::uint32_t at = 0; at < near.size(); ++at) {
    for (const TAcadPoint& P : {lines[near[at]].st, lines[near[at]].ed}) {
      if (!index.WithinReach(P)) {
        if (index.PointInContour(P, span)) doomed[at] = 1;
      } else if (index.OnContour(P)) {
        doomed[at] = 1;
      } else {
        pending.push_back({at, P});
      }
      if (doomed[at]) break;
    }
  }
  const std::size_t last = RayAngles().size() - 1;
  for (std::size_t k = 0; !pending.empty(); ++k) {
    // An index of the vertices pays for itself over a few points; one or two look at each.
    const bool indexed = k < last && pending.size() > kScanBelow;
    const std::unique_ptr<ContourIndex::Vertices> across = indexed ? index.VerticesAcross(k) : nullptr;
    blocked.clear();
    for (const Pending& p : pending) {
      if (doomed[p.at]) continue;
      const bool turn = k < last && (across ? index.Blocked(*across, p.P) : index.BlockedAt(k, p.P));
      if (turn) blocked.push_back(p);
      else if (index.RayVerdictAt(k, p.P, span)) doomed[p.at] = 1;
    }
    std::swap(pending, blocked);
  }
  std::vector<std::uint32_t> removed;
  for (std::uint32_t at = 0; at < near.size(); ++at)
    if (doomed[at]) removed.push_back(near[at]);
  graph.Remove(removed);
}

}  // namespace zelm::fast
