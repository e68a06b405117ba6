#include "commands/offset/batched_crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "commands/offset/crossing_count_tree.h"
#include "commands/offset/offset_tolerances.h"
#include "geometry/arcs.h"
#include "geometry/box.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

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

// Every segment in pieces monotonic across v, in segment order, and the stretch of u it
// covers. A piece reaches from each of its ends as far as a ray must pass from that end for
// the plane geometry to decide: where a segment ends or turns back across v, its verdict may
// hang on the exact tests' tolerances.
struct FramePieces {
  std::vector<RayPiece> pieces;
  std::vector<std::int32_t> first;                // per segment, its first piece; one more entry at the end
  std::vector<std::pair<double, double>> extent;  // per segment, least and greatest u
};

void SetEnds(RayPiece& p, const Frame& f, const FPoint2d& a, double reachA, const FPoint2d& b, double reachB) {
  const bool ascending = f.V(a) <= f.V(b);
  p.v0 = f.V(ascending ? a : b);
  p.u0 = f.U(ascending ? a : b);
  p.reach0 = ascending ? reachA : reachB;
  p.v1 = f.V(ascending ? b : a);
  p.u1 = f.U(ascending ? b : a);
  p.reach1 = ascending ? reachB : reachA;
}

FramePieces SplitAcross(const Frame& f, const std::vector<RayLine>& lines, const std::vector<FArcEnt>& arcs,
                        const Margins& m) {
  FramePieces out;
  std::int32_t segment = 0;
  for (const RayLine& line : lines) {
    out.first.push_back(static_cast<std::int32_t>(out.pieces.size()));
    RayPiece p;
    p.segment = segment++;
    SetEnds(p, f, line.from, m.across, line.to, m.across);
    out.pieces.push_back(p);
    out.extent.emplace_back(std::min(p.u0, p.u1), std::max(p.u0, p.u1));
  }
  // An arc turns back across v where v is greatest and least on its circle, the directions
  // of the v axis and its opposite; between those it runs on the circle's half of greater u
  // or of lesser u.
  double greatest = std::atan2(f.c, -f.s);
  if (greatest < 0) greatest += kTwoPi;
  const double least = greatest >= kPi ? greatest - kPi : greatest + kPi;
  for (const FArcEnt& arc : arcs) {
    out.first.push_back(static_cast<std::int32_t>(out.pieces.size()));
    double sweep = arc.edang0 - arc.stang0;
    if (sweep < 0) sweep += kTwoPi;
    struct Stop {
      double along;
      FPoint2d at;
      double reach;
    };
    Stop stops[4] = {{0, arc.stpt0, m.arcEnd}};
    std::size_t count = 1;
    for (const double turn : {greatest, least}) {
      double along = turn - arc.stang0;
      if (along < 0) along += kTwoPi;
      if (along > 0 && along < sweep) stops[count++] = {along, PolarPoint(arc.center, turn, arc.hankei0), m.across};
    }
    if (count == 3 && stops[2].along < stops[1].along) std::swap(stops[1], stops[2]);
    stops[count++] = {sweep, arc.edpt0, m.arcEnd};
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (std::size_t i = 0; i + 1 < count; ++i) {
      RayPiece p;
      p.segment = segment;
      p.circle = true;
      p.cu = f.U(arc.center);
      p.cv = f.V(arc.center);
      p.r = arc.hankei0;
      const double middle = arc.stang0 + (stops[i].along + stops[i + 1].along) / 2;
      p.side = f.c * std::cos(middle) + f.s * std::sin(middle) >= 0 ? 1 : -1;
      SetEnds(p, f, stops[i].at, stops[i].reach, stops[i + 1].at, stops[i + 1].reach);
      out.pieces.push_back(p);
      low = std::min({low, p.u0, p.u1});
      high = std::max({high, p.u0, p.u1});
      // A half that passes the centre's v reaches its furthest u there.
      if (p.v0 < p.cv && p.cv < p.v1) {
        low = std::min(low, p.cu - p.r);
        high = std::max(high, p.cu + p.r);
      }
    }
    out.extent.emplace_back(low, high);
    ++segment;
  }
  out.first.push_back(static_cast<std::int32_t>(out.pieces.size()));
  return out;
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
                                       const RayFan& rays, LineTestOrder order) {
  // The segments as the exact tests see them, lines first and then arcs.
  std::vector<RayLine> pickedLines;
  std::vector<RayArc> pickedArcs;
  const double length = rays.length;
  double scale = std::abs(length);
  bool finite = std::isfinite(length);
  const auto measure = [&](const Box& b) {
    finite = finite && IsFinite(b);
    scale = std::max(scale, Magnitude(b));
  };
  for (const FLineEnt& line : lines) {
    pickedLines.push_back(Picked(line));
    measure(BoxOf(line.stpt0, line.edpt0));
  }
  for (const FArcEnt& arc : arcs) {
    pickedArcs.push_back(Picked(arc));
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
  Margins m;
  m.along = offset_tolerance::kAlongRayMargin + offset_tolerance::kAlongRayMarginPerScale * scale;
  m.across = offset_tolerance::kAcrossRayMargin * (1 + 1 / length) + offset_tolerance::kAcrossRayMarginPerScale * scale;
  m.arcEnd = m.across + offset_tolerance::kArcEndMargin;
  m.touch = offset_tolerance::kTouchMarginPerScale * scale;
  m.arcsExact = length > offset_tolerance::kLongestArcRay;

  const std::int32_t lineCount = static_cast<std::int32_t>(lines.size());
  const std::size_t angleCount = rays.angles.size();
  std::vector<int> counts(rays.starts.size() * angleCount);
  std::vector<std::int32_t> flaggedBy(lines.size() + arcs.size(), -1), flagged, near, ended;
  std::int32_t ray = -1;
  for (const AxisRays& axis : GroupByAxis(rays.angles)) {
    const Frame& f = axis.frame;
    // Off the coordinate axes, a ray whose end lies within 1e-5 of its start in x or y may
    // take the axis's direction in the exact tests.
    const bool clear = std::all_of(axis.angles.begin(), axis.angles.end(), [&](std::size_t a) {
      const FPoint2d d = PolarPoint(FPoint2d{0, 0}, rays.angles[a], length);
      return (d[0] == 0 || std::abs(d[0]) >= offset_tolerance::kShortestClearRay) &&
             (d[1] == 0 || std::abs(d[1]) >= offset_tolerance::kShortestClearRay);
    });
    if (!clear) {
      for (const std::size_t a : axis.angles) {
        const RayFan one{rays.starts, {rays.angles[a]}, length};
        const std::vector<int> c = CountCrossingsOneByOne(lines, arcs, one, order);
        for (std::size_t i = 0; i < rays.starts.size(); ++i) counts[i * angleCount + a] = c[i];
      }
      continue;
    }

    FramePieces split = SplitAcross(f, pickedLines, arcs, m);
    const std::vector<std::int32_t> firstPiece = std::move(split.first);
    const std::vector<std::pair<double, double>> extent = std::move(split.extent);
    const CrossingCountTree tree(std::move(split.pieces), m.touch);

    // The rays in the order they lie across the axis, so that one after another they look up
    // neighbouring slabs, nodes and ends.
    std::vector<std::size_t> across(rays.starts.size());
    std::iota(across.begin(), across.end(), std::size_t{0});
    std::sort(across.begin(), across.end(),
              [&](std::size_t a, std::size_t b) { return f.V(rays.starts[a]) < f.V(rays.starts[b]); });
    for (const std::size_t a : axis.angles) {
      for (const std::size_t i : across) {
        ++ray;
        const FPoint2d t = rays.starts[i];
        const FPoint2d r = PolarPoint(t, rays.angles[a], length);
        const double v = f.V(t);
        const double low = std::min(f.U(t), f.U(r));
        const double high = std::max(f.U(t), f.U(r));
        flagged.clear();
        const auto flag = [&](std::int32_t segment) {
          if (flaggedBy[static_cast<std::size_t>(segment)] == ray) return;
          flaggedBy[static_cast<std::size_t>(segment)] = ray;
          flagged.push_back(segment);
        };

        near.clear();
        const CrossingCountTree::Query query = tree.Count(v, low, high, m.along, m.arcsExact, near);
        for (const std::int32_t piece : near) flag(tree.Piece(piece).segment);
        ended.clear();
        tree.EndsNear(v, ended);
        for (const std::int32_t piece : ended) {
          const std::int32_t segment = tree.Piece(piece).segment;
          const auto [from, to] = extent[static_cast<std::size_t>(segment)];
          if (from <= high + m.along && low - m.along <= to) flag(segment);
        }

        // The flagged segments' verdicts come from the exact tests instead of the tree.
        int count = query.count;
        for (const std::int32_t segment : flagged) {
          for (std::int32_t p = firstPiece[static_cast<std::size_t>(segment)];
               p < firstPiece[static_cast<std::size_t>(segment) + 1]; ++p)
            count -= tree.Counted(query, p) ? 1 : 0;
          count += segment < lineCount
                       ? (RayMeetsLine(t, r, pickedLines[static_cast<std::size_t>(segment)], order) ? 1 : 0)
                       : RayMeetsArc(t, r, pickedArcs[static_cast<std::size_t>(segment - lineCount)]);
        }
        counts[i * angleCount + a] = count;
      }
    }
  }
  return counts;
}

}  // namespace zelm
