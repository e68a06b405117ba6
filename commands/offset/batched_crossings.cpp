#include "commands/offset/batched_crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

#include "commands/offset/crossing_count_tree.h"
#include "commands/offset/offset_tolerances.h"
#include "commands/offset/worker_threads.h"
#include "geometry/arcs.h"
#include "geometry/box.h"
#include "geometry/interval_sweep.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

// Segments and starts together below this: one thread.
constexpr std::size_t kOwnThreadFrom = 4000;

// The picked segments as the exact tests see them.
struct RayLine {
  FPoint2d from, to;
};
struct RayArc {
  FPoint2d center;
  double radius, start, end;
};
RayLine Picked(const FLineEnt& line) { return {line.stpt0, line.edpt0}; }
RayArc Picked(const FArcEnt& arc) { return {arc.center, arc.hankei0, arc.stang0, arc.edang0}; }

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

// Whether the counter-clockwise arc from start to end passes direction `angle`, generously.
bool Sweeps(double angle, double start, double end) {
  double sweep = end - start;
  if (sweep < 0) sweep += kTwoPi;
  double along = angle - start;
  if (along < 0) along += kTwoPi;
  return along <= sweep + offset_tolerance::kBoxSweepSlack || along >= kTwoPi - offset_tolerance::kBoxSweepSlack;
}

Box ArcBox(const FArcEnt& arc) {
  Box b = BoxOf(arc.stpt0, arc.edpt0);
  for (int k = 0; k < 4; ++k) {
    const double angle = k * kHalfPi;
    if (Sweeps(angle, arc.stang0, arc.edang0)) b.Add(PolarPoint(arc.center, angle, arc.hankei0));
  }
  return b;
}

double Magnitude(const Box& b) {
  return std::max({std::abs(b.minX), std::abs(b.minY), std::abs(b.maxX), std::abs(b.maxY)});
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

void SetEnds(RayPiece& p, const Frame& f, const FPoint2d& a, double reachA, const FPoint2d& b, double reachB) {
  const double va = f.V(a), vb = f.V(b);
  if (va <= vb) {
    p.v0 = va, p.u0 = f.U(a), p.reach0 = reachA;
    p.v1 = vb, p.u1 = f.U(b), p.reach1 = reachB;
  } else {
    p.v0 = vb, p.u0 = f.U(b), p.reach0 = reachB;
    p.v1 = va, p.u1 = f.U(a), p.reach1 = reachA;
  }
}

// Segments in pieces monotonic across v. A piece reaches from each of its ends as far as a ray
// must pass from that end for the plane geometry to decide: where a segment ends or turns back
// across v, its verdict may hang on the exact tests' tolerances.

// A line is one such piece as it stands.
RayPiece LinePiece(const Frame& f, const RayLine& line, std::int32_t segment, const Margins& m) {
  RayPiece p;
  p.segment = segment;
  SetEnds(p, f, line.from, m.across, line.to, m.across);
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

void AppendArcPieces(const Frame& f, const Turns& turns, const FArcEnt& arc, std::int32_t segment, const Margins& m,
                     std::vector<RayPiece>& out) {
  double sweep = arc.edang0 - arc.stang0;
  if (sweep < 0) sweep += kTwoPi;
  struct Stop {
    double along;
    FPoint2d at;
    double reach;
  };
  Stop stops[4];
  stops[0] = {0, arc.stpt0, m.arcEnd};
  std::size_t count = 1;
  for (const double turn : {turns.greatest, turns.least}) {
    double along = turn - arc.stang0;
    if (along < 0) along += kTwoPi;
    if (along > 0 && along < sweep) stops[count++] = {along, PolarPoint(arc.center, turn, arc.hankei0), m.across};
  }
  if (count == 3 && stops[2].along < stops[1].along) std::swap(stops[1], stops[2]);
  stops[count++] = {sweep, arc.edpt0, m.arcEnd};
  for (std::size_t i = 0; i + 1 < count; ++i) {
    RayPiece p;
    p.segment = segment;
    p.circle = true;
    p.cu = f.U(arc.center);
    p.cv = f.V(arc.center);
    p.r = arc.hankei0;
    double middle = arc.stang0 + (stops[i].along + stops[i + 1].along) / 2 - turns.least;
    while (middle < 0) middle += kTwoPi;
    while (middle >= kTwoPi) middle -= kTwoPi;
    p.side = middle <= kPi ? 1 : -1;
    SetEnds(p, f, stops[i].at, stops[i].reach, stops[i + 1].at, stops[i + 1].reach);
    out.push_back(p);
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
  const std::vector<FLineEnt>& lines;
  const std::vector<FArcEnt>& arcs;
  const RayFan& rays;
  LineTestOrder order;
  std::vector<RayLine> pickedLines;
  std::vector<RayArc> pickedArcs;
  Margins m;

  int Exact(std::int32_t segment, const FPoint2d& t, const FPoint2d& r) const {
    const std::size_t s = static_cast<std::size_t>(segment);
    return s < pickedLines.size() ? (RayMeetsLine(t, r, pickedLines[s], order) ? 1 : 0)
                                  : RayMeetsArc(t, r, pickedArcs[s - pickedLines.size()]);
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
      : b_(batch), axis_(axis), f_(axis.frame), lineCount_(static_cast<std::int32_t>(batch.pickedLines.size())) {}

  // Per start, the crossings of its rays in the order of axis.angles.
  std::vector<int> Run() {
    const RayFan& rays = b_.rays;
    const std::size_t perStart = axis_.angles.size();
    const Turns turns(f_);
    arcPieces_.reserve(2 * b_.arcs.size());
    arcFirst_.reserve(b_.arcs.size() + 1);
    for (std::size_t a = 0; a < b_.arcs.size(); ++a) {
      arcFirst_.push_back(static_cast<std::int32_t>(arcPieces_.size()));
      AppendArcPieces(f_, turns, b_.arcs[a], lineCount_ + static_cast<std::int32_t>(a), b_.m, arcPieces_);
    }
    arcFirst_.push_back(static_cast<std::int32_t>(arcPieces_.size()));
    flaggedBy_.assign(b_.pickedLines.size() + b_.arcs.size(), -1);

    // A piece is found from twice its ends' reach before it to twice after it: the rounding of
    // v - v0 cannot then hide one that the walk must see.
    std::vector<Interval> held;
    held.reserve(b_.pickedLines.size() + arcPieces_.size());
    for (const RayLine& line : b_.pickedLines) {
      const double v0 = f_.V(line.from), v1 = f_.V(line.to);
      held.push_back({std::min(v0, v1) - 2 * b_.m.across, std::max(v0, v1) + 2 * b_.m.across});
    }
    for (const RayPiece& p : arcPieces_) held.push_back({p.v0 - 2 * p.reach0, p.v1 + 2 * p.reach1});
    std::vector<double> across;
    across.reserve(rays.starts.size());
    for (const FPoint2d& t : rays.starts) across.push_back(f_.V(t));
    IntervalSweep sweep(held, across);
    held = {};

    const double pieceCount = static_cast<double>(b_.pickedLines.size() + arcPieces_.size());
    const double logPieces = std::log2(pieceCount + 2);
    // In pieces walked: about what one query of the tree costs, and what building it costs.
    const std::size_t crowded = static_cast<std::size_t>(8 * logPieces) + 32;
    const double treeCost = 2 * pieceCount * logPieces;
    double crowdedWalked = 0;

    std::vector<int> counts(rays.starts.size() * perStart);
    for (const std::int32_t start : sweep.Order()) {
      const std::size_t i = static_cast<std::size_t>(start);
      const FPoint2d t = rays.starts[i];
      const double v = across[i];
      const std::span<const std::int32_t> around = sweep.Next();
      bool byTree = false;
      if (around.size() > crowded) {
        if (!tree_ && crowdedWalked > treeCost) BuildTree();
        byTree = tree_ != nullptr;
        if (!byTree) crowdedWalked += static_cast<double>(around.size());
      }
      if (!byTree) Meet(around, v);
      for (std::size_t j = 0; j < perStart; ++j) {
        const FPoint2d r = PolarPoint(t, rays.angles[axis_.angles[j]], rays.length);
        const double low = std::min(f_.U(t), f_.U(r));
        const double high = std::max(f_.U(t), f_.U(r));
        ++ray_;
        counts[i * perStart + j] = byTree ? ByTree(t, r, v, low, high) : ByWalk(t, r, low, high);
      }
    }
    return counts;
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

  RayPiece PieceOf(std::int32_t piece) const {
    return piece < lineCount_ ? LinePiece(f_, b_.pickedLines[static_cast<std::size_t>(piece)], piece, b_.m)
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
    pieces.reserve(b_.pickedLines.size() + arcPieces_.size());
    for (std::int32_t l = 0; l < lineCount_; ++l) pieces.push_back(PieceOf(l));
    pieces.insert(pieces.end(), arcPieces_.begin(), arcPieces_.end());
    tree_ = std::make_unique<CrossingCountTree>(std::move(pieces), b_.m.touch);
  }

  void Flag(std::int32_t segment) {
    if (flaggedBy_[static_cast<std::size_t>(segment)] == ray_) return;
    flaggedBy_[static_cast<std::size_t>(segment)] = ray_;
    flagged_.push_back(segment);
  }
  bool Flagged(std::int32_t segment) const { return flaggedBy_[static_cast<std::size_t>(segment)] == ray_; }

  // Whether the segment reaches the stretch of u a ray covers, with the margin along it.
  bool Reaches(std::int32_t segment, double low, double high) const {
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
    const auto meet = [&](const RayPiece& p) {
      if (std::abs(p.v0 - v) <= p.reach0 || std::abs(p.v1 - v) <= p.reach1)
        walked_.push_back({p.segment, Where::NearEnd, p.circle, 0});
      else if (p.v0 <= v && v < p.v1) walked_.push_back({p.segment, Where::At, p.circle, UAcross(p, v)});
    };
    for (const std::int32_t i : around) {
      if (i < lineCount_) meet(LinePiece(f_, b_.pickedLines[static_cast<std::size_t>(i)], i, b_.m));
      else meet(arcPieces_[static_cast<std::size_t>(i - lineCount_)]);
    }
  }

  int ByWalk(const FPoint2d& t, const FPoint2d& r, double low, double high) {
    // Usually every piece met lies clear of the ray's ends and of its own: each counts where
    // it lies.
    int count = 0;
    bool clear = true;
    for (const Walked& w : walked_) {
      if (w.where == Where::NearEnd || std::abs(w.u - low) <= b_.m.along || std::abs(w.u - high) <= b_.m.along ||
          (b_.m.arcsExact && w.circle)) {
        clear = false;
        break;
      }
      count += low < w.u && w.u <= high ? 1 : 0;
    }
    if (clear) return count;

    flagged_.clear();
    for (const Walked& w : walked_) {
      if (Flagged(w.segment)) continue;
      if (w.where == Where::NearEnd) {
        if (Reaches(w.segment, low, high)) Flag(w.segment);
        continue;
      }
      const bool counted = low < w.u && w.u <= high;
      if (std::abs(w.u - low) <= b_.m.along || std::abs(w.u - high) <= b_.m.along ||
          (b_.m.arcsExact && counted && w.circle))
        Flag(w.segment);
    }
    count = 0;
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
      if (Reaches(segment, low, high)) Flag(segment);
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
  const std::int32_t lineCount_;
  std::vector<RayPiece> arcPieces_;
  std::vector<std::int32_t> arcFirst_;  // per arc, its first piece in arcPieces_; one more at the end
  std::unique_ptr<CrossingCountTree> tree_;
  std::vector<std::int32_t> flaggedBy_;  // per segment, the last ray that flagged it
  std::int32_t ray_ = -1;
  std::vector<std::int32_t> flagged_, near_;
  std::vector<Walked> walked_;
};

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
  // The segments as the exact tests see them, lines first and then arcs.
  Batch batch{lines, arcs, rays, order, {}, {}, {}};
  batch.pickedLines.reserve(lines.size());
  batch.pickedArcs.reserve(arcs.size());
  const double length = rays.length;
  double scale = std::abs(length);
  bool finite = std::isfinite(length);
  const auto measure = [&](const Box& b) {
    finite = finite && IsFinite(b);
    scale = std::max(scale, Magnitude(b));
  };
  for (const FLineEnt& line : lines) {
    batch.pickedLines.push_back(Picked(line));
    measure(BoxOf(line.stpt0, line.edpt0));
  }
  for (const FArcEnt& arc : arcs) {
    batch.pickedArcs.push_back(Picked(arc));
    measure(ArcBox(arc));
    scale = std::max(scale, arc.hankei0);
  }
  for (const FPoint2d& t : rays.starts) {
    finite = finite && std::isfinite(t[0]) && std::isfinite(t[1]);
    scale = std::max({scale, std::abs(t[0]) + std::abs(length), std::abs(t[1]) + std::abs(length)});
  }
  // Where the numbers may overflow, or a ray is so short that its direction snaps to another
  // axis, the plane geometry does not decide: every ray tries every segment.
  if (!finite || !(scale < 1e150) || !(length >= offset_tolerance::kShortestClearRay))
    return CountCrossingsOneByOne(lines, arcs, rays, order);

  // Beyond these margins the exact tests agree with the plane geometry, whatever their
  // rounding and tolerances (offset_tolerances.h says why each is large enough).
  Margins& m = batch.m;
  m.along = offset_tolerance::kAlongRayMargin + offset_tolerance::kAlongRayMarginPerScale * scale;
  m.across = offset_tolerance::kAcrossRayMargin * (1 + 1 / length) + offset_tolerance::kAcrossRayMarginPerScale * scale;
  m.arcEnd = m.across + offset_tolerance::kArcEndMargin;
  m.touch = offset_tolerance::kTouchMarginPerScale * scale;
  m.arcsExact = length > offset_tolerance::kLongestArcRay;

  const std::vector<AxisRays> axes = GroupByAxis(rays.angles);
  const auto countAxis = [&](const AxisRays& axis) {
    // Off the coordinate axes, a ray whose end lies within 1e-5 of its start in x or y may
    // take the axis's direction in the exact tests.
    const bool clear = std::all_of(axis.angles.begin(), axis.angles.end(), [&](std::size_t a) {
      const FPoint2d d = PolarPoint(FPoint2d{0, 0}, rays.angles[a], length);
      return (d[0] == 0 || std::abs(d[0]) >= offset_tolerance::kShortestClearRay) &&
             (d[1] == 0 || std::abs(d[1]) >= offset_tolerance::kShortestClearRay);
    });
    if (clear) return AxisCount(batch, axis).Run();
    RayFan some{rays.starts, {}, length};
    for (const std::size_t a : axis.angles) some.angles.push_back(rays.angles[a]);
    return CountCrossingsOneByOne(lines, arcs, some, order);
  };
  // The axes share nothing but their inputs: each may run on a core of its own. A small batch
  // stays on the calling thread, where starting another would cost more than it saves.
  if (threads <= 0) threads = lines.size() + arcs.size() + rays.starts.size() < kOwnThreadFrom ? 1 : AvailableCores();
  const std::vector<std::vector<int>> perAxis =
      RunTasks<std::vector<int>>(axes.size(), threads, [&](std::size_t k) { return countAxis(axes[k]); });

  // Each ray's count in its place, as the one-by-one form lists them.
  const std::size_t angleCount = rays.angles.size();
  std::vector<int> counts(rays.starts.size() * angleCount);
  for (std::size_t k = 0; k < axes.size(); ++k) {
    const std::size_t perStart = axes[k].angles.size();
    for (std::size_t i = 0; i < rays.starts.size(); ++i)
      for (std::size_t j = 0; j < perStart; ++j)
        counts[i * angleCount + axes[k].angles[j]] = perAxis[k][i * perStart + j];
  }
  return counts;
}

}  // namespace zelm
