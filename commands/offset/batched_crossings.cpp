#include "commands/offset/batched_crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "commands/offset/crossing_count_tree.h"
#include "commands/offset/offset_tolerances.h"
#include "commands/worker_threads.h"
#include "geometry/arcs.h"
#include "geometry/interval_sweep.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

// Segments and starts together below this: one thread.
constexpr std::size_t kOwnThreadFrom = 4000;

// The picked segments as the exact tests see them, and an arc's ends as acquisition placed
// them. Read from the records as needed: copies would cost more in fresh memory than they save
// in reading.
struct RayLine {
  FPoint2d from, to;
};
struct RayArc {
  FPoint2d center;
  double radius, start, end;
  FPoint2d from, to;  // at start and end
};
RayLine Picked(const FLineEnt& line) { return {line.stpt0, line.edpt0}; }
RayArc Picked(const FArcEnt& arc) { return {arc.center, arc.hankei0, arc.stang0, arc.edang0, arc.stpt0, arc.edpt0}; }

// The exact tests, as both forms make them.
bool RayMeetsLine(const FPoint2d& from, const FPoint2d& to, const RayLine& line, LineTestOrder order) {
  FPoint2d crossing{};
  return order == LineTestOrder::SegmentFirst ? LineIntersection(line.from, line.to, from, to, true, crossing)
                                              : LineIntersection(from, to, line.from, line.to, true, crossing);
}
int RayMeetsArc(const FPoint2d& from, const FPoint2d& to, const RayArc& arc) {
  FPoint2d p1{};
  FPoint2d p2{};
  return SegmentArcIntersection(from, to, arc.center, arc.radius, arc.start, arc.end, p1, p2);
}

// The coordinates of the rays along one axis: u along the axis (c, s), v across it. Along x
// or y the multiplications by 0 and 1 keep every coordinate exact.
struct Frame {
  double c = 1, s = 0;
  double U(const FPoint2d& p) const { return c * p[0] + s * p[1]; }
  double V(const FPoint2d& p) const { return -s * p[0] + c * p[1]; }
};

// How far from an end or a turn a ray must pass for the plane geometry to decide.
struct Margins {
  double along;    // beside a ray's ends, along it
  double across;   // from a line's ends and an arc's turns
  double arcEnd;   // from an arc's ends
  double touch;    // pieces meeting at a slab's end
  bool arcsExact;  // the rays are too long for the point-on-segment test to decide an arc
};

void SetEnds(RayPiece& p, const Frame& f, const FPoint2d& a, bool farA, const FPoint2d& b, bool farB) {
  const double va = f.V(a), vb = f.V(b);
  if (va <= vb) {
    p.v0 = va, p.u0 = f.U(a), p.far0 = farA;
    p.v1 = vb, p.u1 = f.U(b), p.far1 = farB;
  } else {
    p.v0 = vb, p.u0 = f.U(b), p.far0 = farB;
    p.v1 = va, p.u1 = f.U(a), p.far1 = farA;
  }
}

// Segments in pieces monotonic across v. A piece reaches from each of its ends as far as a ray
// must pass from that end for the plane geometry to decide: where a segment ends or turns back
// across v, its verdict may hang on the exact tests' tolerances. An arc's own ends reach far,
// its turns and a line's ends near (Margins::across and arcEnd).

// A line is one such piece as it stands.
RayPiece LinePiece(const Frame& f, const RayLine& line, std::int32_t segment) {
  RayPiece p;
  p.segment = segment;
  SetEnds(p, f, line.from, false, line.to, false);
  return p;
}

// An arc turns back across v where v is greatest and least on its circle, the directions of
// the v axis and its opposite; between those it runs on the circle's half of greater u or of
// lesser u, the one counter-clockwise from `least` to `greatest`.
struct Turns {
  double greatest, least;
  explicit Turns(const Frame& f) : greatest(std::atan2(f.c, -f.s)) {
    if (greatest < 0) greatest += kTwoPi;
    least = greatest >= kPi ? greatest - kPi : greatest + kPi;
  }
};

void AppendArcPieces(const Frame& f, const Turns& turns, const RayArc& arc, std::int32_t segment,
                     std::vector<RayPiece>& out) {
  double sweep = arc.end - arc.start;
  if (sweep < 0) sweep += kTwoPi;
  struct Stop {
    double along;
    FPoint2d at;
    bool far;
  };
  Stop stops[4];
  stops[0] = {0, arc.from, true};
  std::size_t count = 1;
  for (const double turn : {turns.greatest, turns.least}) {
    double along = turn - arc.start;
    if (along < 0) along += kTwoPi;
    if (along > 0 && along < sweep) stops[count++] = {along, PolarPoint(arc.center, turn, arc.radius), false};
  }
  if (count == 3 && stops[2].along < stops[1].along) std::swap(stops[1], stops[2]);
  stops[count++] = {sweep, arc.to, true};
  const double cu = f.U(arc.center), cv = f.V(arc.center);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    RayPiece& p = out.emplace_back();
    p.segment = segment;
    p.circle = true;
    p.cu = cu;
    p.cv = cv;
    p.r = arc.radius;
    double middle = arc.start + (stops[i].along + stops[i + 1].along) / 2 - turns.least;
    while (middle < 0) middle += kTwoPi;
    while (middle >= kTwoPi) middle -= kTwoPi;
    p.side = middle <= kPi ? 1 : -1;
    SetEnds(p, f, stops[i].at, stops[i].far, stops[i + 1].at, stops[i + 1].far);
  }
}

// The least and greatest u of a segment's pieces.
std::pair<double, double> Extent(const RayPiece* begin, const RayPiece* end) {
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const RayPiece* p = begin; p != end; ++p) {
    low = std::min({low, p->u0, p->u1});
    high = std::max({high, p->u0, p->u1});
    // A half that passes the centre's v reaches its furthest u there.
    if (p->circle && p->v0 < p->cv && p->cv < p->v1) {
      low = std::min(low, p->cu - p->r);
      high = std::max(high, p->cu + p->r);
    }
  }
  return {low, high};
}

// The rays' angles grouped by the axis they run along, either way.
struct AxisRays {
  Frame frame;
  std::vector<std::size_t> angles;  // positions in RayFan::angles
};

std::vector<AxisRays> GroupByAxis(const std::vector<double>& angles) {
  std::vector<AxisRays> axes;
  for (std::size_t a = 0; a < angles.size(); ++a) {
    const FPoint2d d = PolarPoint(FPoint2d{0, 0}, angles[a], 1);
    const auto same = std::find_if(axes.begin(), axes.end(), [&](const AxisRays& x) {
      return std::abs(x.frame.c * d[1] - x.frame.s * d[0]) <= 1e-12;
    });
    if (same != axes.end()) same->angles.push_back(a);
    else axes.push_back({Frame{d[0], d[1]}, {a}});
  }
  return axes;
}

// What the count of every axis reads; none of it changes while the axes are counted.
struct Batch {
  const RayFan& rays;
  LineTestOrder order;
  const std::vector<FLineEnt>& lines;
  const std::vector<FArcEnt>& arcs;
  Margins m;

  int Exact(std::int32_t segment, const FPoint2d& t, const FPoint2d& r) const {
    const std::size_t s = static_cast<std::size_t>(segment);
    return s < lines.size() ? (RayMeetsLine(t, r, Picked(lines[s]), order) ? 1 : 0)
                            : RayMeetsArc(t, r, Picked(arcs[s - lines.size()]));
  }
};

// The rays of one axis, in their order across it. A ray's line usually meets few pieces: those
// a sweep across the axis finds around it are walked, each decided by the plane geometry or,
// near an end, a turn or a ray's end, by the exact test of its segment. Where the line meets
// many (a long zigzag beside the ray), the counting tree answers in O(log^2 n) instead; it is
// built once the walks past crowded lines have cost about as much as building it would, so
// that easy shapes never pay for it and hard ones pay at most about twice.
//
// The pieces are numbered as the tree holds them: each line one piece, numbered as the line,
// then the arcs' pieces in arc order. Only the arcs' pieces are kept; a line's is made when
// the walk meets it.
class AxisCount {
 public:
  AxisCount(const Batch& batch, const AxisRays& axis)
      : b_(batch),
        axis_(axis),
        f_(axis.frame),
        reaches_{batch.m.across, batch.m.arcEnd},
        lineCount_(static_cast<std::int32_t>(batch.lines.size())) {}

  // The crossings of the axis's rays, each in its place in `counts` (start by start, and by
  // RayFan::angles from each start); no other place is written.
  void Run(std::vector<int>& counts) {
    const RayFan& rays = b_.rays;
    found_.resize(axis_.angles.size());
    flaggedBy_.assign(b_.lines.size() + b_.arcs.size(), -1);
    std::vector<double> across;
    across.reserve(rays.starts.size());
    for (const FPoint2d& t : rays.starts) across.push_back(f_.V(t));
    IntervalSweep sweep(CutIntoPieces(), across);
    PriceTheTree();
    for (const std::int32_t start : sweep.Order()) {
      const std::size_t i = static_cast<std::size_t>(start);
      CountStart(rays.starts[i], across[i], sweep.Next());
      for (std::size_t j = 0; j < found_.size(); ++j) counts[i * rays.angles.size() + axis_.angles[j]] = found_[j];
    }
  }

 private:
  // Where a line across the pieces meets one of them.
  enum class Where : char { Off, NearEnd, At };
  struct Walked {
    std::int32_t segment;
    Where where;
    bool circle;
    double u;
  };
  // A ray from the current start: its far end and the stretch of u it covers.
  struct RayEnd {
    FPoint2d r;
    double low, high;
  };

  // The arcs cut into their pieces, and where the walk finds each piece, lines first: from
  // twice its ends' reach before it to twice after it, so that the rounding of v - v0 cannot
  // hide one that it must see.
  std::vector<Interval> CutIntoPieces() {
    const std::size_t arcCount = b_.arcs.size();
    std::vector<Interval> held;
    held.reserve(b_.lines.size() + 2 * arcCount);
    for (const FLineEnt& line : b_.lines) {
      const double v0 = f_.V(line.stpt0), v1 = f_.V(line.edpt0);
      held.push_back({std::min(v0, v1) - 2 * reaches_.near, std::max(v0, v1) + 2 * reaches_.near});
    }
    const Turns turns(f_);
    arcPieces_.reserve(2 * arcCount);
    arcFirst_.reserve(arcCount + 1);
    for (std::size_t a = 0; a < arcCount; ++a) {
      arcFirst_.push_back(static_cast<std::int32_t>(arcPieces_.size()));
      AppendArcPieces(f_, turns, Picked(b_.arcs[a]), lineCount_ + static_cast<std::int32_t>(a), arcPieces_);
      for (std::size_t p = static_cast<std::size_t>(arcFirst_.back()); p < arcPieces_.size(); ++p)
        held.push_back({arcPieces_[p].v0 - 2 * reaches_.Of(arcPieces_[p].far0),
                        arcPieces_[p].v1 + 2 * reaches_.Of(arcPieces_[p].far1)});
    }
    arcFirst_.push_back(static_cast<std::int32_t>(arcPieces_.size()));
    return held;
  }

  // In pieces walked: about what one query of the tree costs, and what building it costs.
  void PriceTheTree() {
    const double pieceCount = static_cast<double>(b_.lines.size() + arcPieces_.size());
    const double logPieces = std::log2(pieceCount + 2);
    crowded_ = static_cast<std::size_t>(8 * logPieces) + 32;
    treeCost_ = 2 * pieceCount * logPieces;
  }

  // The counts of the rays from start t, whose line v has the pieces `around`, into found_:
  // all at once where the line passes clear, else ray by ray, by the walk or, on a crowded
  // line once the tree has paid for itself, by the tree.
  void CountStart(const FPoint2d& t, double v, std::span<const std::int32_t> around) {
    bool byTree = false;
    if (around.size() > crowded_) {
      if (!tree_ && crowdedWalked_ > treeCost_) BuildTree();
      byTree = tree_ != nullptr;
      if (!byTree) crowdedWalked_ += static_cast<double>(around.size());
    }
    ends_.clear();
    for (const std::size_t a : axis_.angles) {
      const FPoint2d r = PolarPoint(t, b_.rays.angles[a], b_.rays.length);
      ends_.push_back({r, std::min(f_.U(t), f_.U(r)), std::max(f_.U(t), f_.U(r))});
    }
    if (!byTree && CountClear(around, v, found_.data())) return;
    if (!byTree) Meet(around, v);
    for (std::size_t j = 0; j < ends_.size(); ++j) {
      const RayEnd& e = ends_[j];
      ++ray_;
      found_[j] = byTree ? ByTree(t, e.r, v, e.low, e.high) : ByWalk(t, e.r, e.low, e.high);
    }
  }

  RayPiece PieceOf(std::int32_t piece) const {
    return piece < lineCount_ ? LinePiece(f_, Picked(b_.lines[static_cast<std::size_t>(piece)]), piece)
                              : arcPieces_[static_cast<std::size_t>(piece - lineCount_)];
  }

  // A segment's pieces, by number.
  std::pair<std::int32_t, std::int32_t> PiecesOf(std::int32_t segment) const {
    if (segment < lineCount_) return {segment, segment + 1};
    const std::size_t arc = static_cast<std::size_t>(segment - lineCount_);
    return {lineCount_ + arcFirst_[arc], lineCount_ + arcFirst_[arc + 1]};
  }

  void BuildTree() {
    std::vector<RayPiece> pieces;
    pieces.reserve(b_.lines.size() + arcPieces_.size());
    for (std::int32_t l = 0; l < lineCount_; ++l) pieces.push_back(PieceOf(l));
    pieces.insert(pieces.end(), arcPieces_.begin(), arcPieces_.end());
    tree_ = std::make_unique<CrossingCountTree>(std::move(pieces), reaches_, b_.m.touch);
  }

  void Flag(std::int32_t segment) {
    if (flaggedBy_[static_cast<std::size_t>(segment)] == ray_) return;
    flaggedBy_[static_cast<std::size_t>(segment)] = ray_;
    flagged_.push_back(segment);
  }
  bool Flagged(std::int32_t segment) const { return flaggedBy_[static_cast<std::size_t>(segment)] == ray_; }

  bool NearEnd(const RayPiece& p, double v) const {
    return std::abs(p.v0 - v) <= reaches_.Of(p.far0) || std::abs(p.v1 - v) <= reaches_.Of(p.far1);
  }

  // Whether the segment reaches the stretch of u a ray covers, with the margin along it.
  bool Overlaps(std::int32_t segment, double low, double high) const {
    std::pair<double, double> extent;
    if (segment < lineCount_) {
      const RayPiece p = PieceOf(segment);
      extent = Extent(&p, &p + 1);
    } else {
      const auto [begin, end] = PiecesOf(segment);
      extent = Extent(&arcPieces_[static_cast<std::size_t>(begin - lineCount_)],
                      &arcPieces_[static_cast<std::size_t>(begin - lineCount_)] + (end - begin));
    }
    return extent.first <= high + b_.m.along && low - b_.m.along <= extent.second;
  }

  // The line v of the rays from one start: which of the pieces around it it meets, and at
  // what u, or which it passes near an end; the same for every ray from that start.
  void Meet(std::span<const std::int32_t> around, double v) {
    walked_.clear();
    for (const std::int32_t i : around) {
      const RayPiece p = PieceOf(i);
      if (NearEnd(p, v)) walked_.push_back({p.segment, Where::NearEnd, p.circle, 0});
      else if (p.v0 <= v && v < p.v1) walked_.push_back({p.segment, Where::At, p.circle, UAcross(p, v)});
    }
  }

  // Usually the line v passes every piece around it clear of the piece's ends, and meets
  // those it meets clear of the rays' ends: then each counts where it lies, for every ray from
  // the start at once. False, with nothing counted for sure, where that does not hold.
  bool CountClear(std::span<const std::int32_t> around, double v, int* out) const {
    std::fill(out, out + ends_.size(), 0);
    const double along = b_.m.along;
    const auto count = [&](double u) {
      for (std::size_t j = 0; j < ends_.size(); ++j) {
        const RayEnd& e = ends_[j];
        if (std::abs(u - e.low) <= along || std::abs(u - e.high) <= along) return false;
        out[j] += e.low < u && u <= e.high ? 1 : 0;
      }
      return true;
    };
    for (const std::int32_t i : around) {
      const RayPiece p = PieceOf(i);
      if (NearEnd(p, v)) return false;
      if (!(p.v0 <= v && v < p.v1)) continue;
      if ((b_.m.arcsExact && p.circle) || !count(UAcross(p, v))) return false;
    }
    return true;
  }

  int ByWalk(const FPoint2d& t, const FPoint2d& r, double low, double high) {
    flagged_.clear();
    for (const Walked& w : walked_) {
      if (Flagged(w.segment)) continue;
      if (w.where == Where::NearEnd) {
        if (Overlaps(w.segment, low, high)) Flag(w.segment);
        continue;
      }
      const bool counted = low < w.u && w.u <= high;
      if (std::abs(w.u - low) <= b_.m.along || std::abs(w.u - high) <= b_.m.along ||
          (b_.m.arcsExact && counted && w.circle))
        Flag(w.segment);
    }
    int count = 0;
    for (const Walked& w : walked_)
      if (w.where == Where::At && !Flagged(w.segment) && low < w.u && w.u <= high) ++count;
    for (const std::int32_t segment : flagged_) count += b_.Exact(segment, t, r);
    return count;
  }

  int ByTree(const FPoint2d& t, const FPoint2d& r, double v, double low, double high) {
    flagged_.clear();
    near_.clear();
    const CrossingCountTree::Query query = tree_->Count(v, low, high, b_.m.along, b_.m.arcsExact, near_);
    for (const std::int32_t piece : near_) Flag(tree_->Piece(piece).segment);
    near_.clear();
    tree_->EndsNear(v, near_);
    for (const std::int32_t piece : near_) {
      const std::int32_t segment = tree_->Piece(piece).segment;
      if (Overlaps(segment, low, high)) Flag(segment);
    }
    // The flagged segments' verdicts come from the exact tests instead of the tree.
    int count = query.count;
    for (const std::int32_t segment : flagged_) {
      const auto [begin, end] = PiecesOf(segment);
      for (std::int32_t p = begin; p < end; ++p) count -= tree_->Counted(query, p) ? 1 : 0;
      count += b_.Exact(segment, t, r);
    }
    return count;
  }

  const Batch& b_;
  const AxisRays& axis_;
  const Frame f_;
  const Reaches reaches_;
  const std::int32_t lineCount_;
  std::vector<RayPiece> arcPieces_;
  std::vector<std::int32_t> arcFirst_;  // per arc, its first piece in arcPieces_; one more at the end
  std::unique_ptr<CrossingCountTree> tree_;
  std::vector<std::int32_t> flaggedBy_;  // per segment, the last ray that flagged it
  std::int32_t ray_ = -1;
  std::vector<std::int32_t> flagged_, near_;
  std::vector<Walked> walked_;
  std::vector<RayEnd> ends_;
  std::vector<int> found_;    // the counts of the current start's rays
  std::size_t crowded_ = 0;   // around more pieces than this, a line is crowded
  double treeCost_ = 0;       // in pieces walked
  double crowdedWalked_ = 0;  // pieces walked so far on crowded lines
};

// How far the numbers reach: the largest coordinate of a segment or of a ray's stretch, or
// nothing where one of them is not finite.
std::optional<double> Scale(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs, const RayFan& rays) {
  const double length = rays.length;
  double scale = std::abs(length);
  bool finite = std::isfinite(length);
  const auto measure = [&](const FPoint2d& p, double reach) {
    finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(reach);
    scale = std::max({scale, std::abs(p[0]) + reach, std::abs(p[1]) + reach});
  };
  for (const FLineEnt& line : lines) {
    measure(line.stpt0, 0);
    measure(line.edpt0, 0);
  }
  // An arc lies within its radius of its centre.
  for (const FArcEnt& arc : arcs) {
    measure(arc.center, std::abs(arc.hankei0));
    measure(arc.stpt0, 0);
    measure(arc.edpt0, 0);
    finite = finite && std::isfinite(arc.stang0) && std::isfinite(arc.edang0);
  }
  for (const FPoint2d& t : rays.starts) {
    finite = finite && std::isfinite(t[0]) && std::isfinite(t[1]);
    scale = std::max({scale, std::abs(t[0]) + std::abs(length), std::abs(t[1]) + std::abs(length)});
  }
  if (!finite) return std::nullopt;
  return scale;
}

// Beyond these margins the exact tests agree with the plane geometry, whatever their rounding
// and tolerances (offset_tolerances.h says why each is large enough).
Margins MarginsAt(double scale, double length) {
  Margins m;
  m.along = offset_tolerance::kAlongRayMargin + offset_tolerance::kAlongRayMarginPerScale * scale;
  m.across = offset_tolerance::kAcrossRayMargin * (1 + 1 / length) + offset_tolerance::kAcrossRayMarginPerScale * scale;
  m.arcEnd = m.across + offset_tolerance::kArcEndMargin;
  m.touch = offset_tolerance::kTouchMarginPerScale * scale;
  m.arcsExact = length > offset_tolerance::kLongestArcRay;
  return m;
}

// Off the coordinate axes, a ray whose end lies within kShortestClearRay of its start in x or
// y may take the axis's direction in the exact tests.
bool ClearOfTheAxes(const AxisRays& axis, const RayFan& rays) {
  return std::all_of(axis.angles.begin(), axis.angles.end(), [&](std::size_t a) {
    const FPoint2d d = PolarPoint(FPoint2d{0, 0}, rays.angles[a], rays.length);
    return (d[0] == 0 || std::abs(d[0]) >= offset_tolerance::kShortestClearRay) &&
           (d[1] == 0 || std::abs(d[1]) >= offset_tolerance::kShortestClearRay);
  });
}

// The axis's rays one by one, each count in its place in `counts`.
void CountAxisOneByOne(const Batch& b, const AxisRays& axis, std::vector<int>& counts) {
  RayFan some{b.rays.starts, {}, b.rays.length};
  for (const std::size_t a : axis.angles) some.angles.push_back(b.rays.angles[a]);
  const std::vector<int> c = CountCrossingsOneByOne(b.lines, b.arcs, some, b.order);
  for (std::size_t i = 0; i < b.rays.starts.size(); ++i)
    for (std::size_t j = 0; j < axis.angles.size(); ++j)
      counts[i * b.rays.angles.size() + axis.angles[j]] = c[i * axis.angles.size() + j];
}

}  // namespace

std::vector<int> CountCrossingsOneByOne(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                        const RayFan& rays, LineTestOrder order) {
  std::vector<int> counts;
  counts.reserve(rays.starts.size() * rays.angles.size());
  for (const FPoint2d& t : rays.starts) {
    for (const double angle : rays.angles) {
      const FPoint2d r = PolarPoint(t, angle, rays.length);
      int count = 0;
      for (const FLineEnt& line : lines)
        if (RayMeetsLine(t, r, Picked(line), order)) ++count;
      for (const FArcEnt& arc : arcs) count += RayMeetsArc(t, r, Picked(arc));
      counts.push_back(count);
    }
  }
  return counts;
}

std::vector<int> CountCrossingsBatched(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                       const RayFan& rays, LineTestOrder order, int threads) {
  // Where the numbers may overflow, or a ray is so short that its direction snaps to another
  // axis, the plane geometry does not decide: every ray tries every segment.
  const std::optional<double> scale = Scale(lines, arcs, rays);
  if (!scale || !(*scale < 1e150) || !(rays.length >= offset_tolerance::kShortestClearRay))
    return CountCrossingsOneByOne(lines, arcs, rays, order);

  const Batch batch{rays, order, lines, arcs, MarginsAt(*scale, rays.length)};
  const std::vector<AxisRays> axes = GroupByAxis(rays.angles);
  std::vector<int> counts(rays.starts.size() * rays.angles.size());
  // The axes share nothing but their inputs, and each writes the counts of its own rays, in
  // the places the one-by-one form gives them: each may run on a core of its own. A small
  // batch stays on the calling thread, where starting another would cost more than it saves.
  if (threads <= 0) threads = lines.size() + arcs.size() + rays.starts.size() < kOwnThreadFrom ? 1 : AvailableCores();
  RunTasks(axes.size(), threads, [&](std::size_t k) {
    if (ClearOfTheAxes(axes[k], rays)) AxisCount(batch, axes[k]).Run(counts);
    else CountAxisOneByOne(batch, axes[k], counts);
  });
  return counts;
}

}  // namespace zelm
