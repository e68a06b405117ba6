#include "commands/offset/arc_concavity.h"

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

// The two intersection tests exactly as both forms make them.
bool RayMeetsLine(const FPoint2d& from, const FPoint2d& to, const RayLine& line) {
  FPoint2d crossing{};
  return LineIntersection(line.from, line.to, from, to, true, crossing);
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

// The rays of one axis in their own coordinates: u along them, v across. Rays 0 and 2 run
// along x, rays 1 and 3 along y.
struct Axis {
  bool alongY;
  double U(const FPoint2d& p) const { return alongY ? p[1] : p[0]; }
  double V(const FPoint2d& p) const { return alongY ? p[0] : p[1]; }
  double U(const Box& b, bool high) const { return alongY ? (high ? b.maxY : b.minY) : (high ? b.maxX : b.minX); }
};

// How far from an end or a turn a ray must pass for the geometry to decide; see Margins below.
struct Margins {
  double along;    // beside a ray's ends, along it
  double across;   // a line's ends, an arc's turns
  double arcEnd;   // an arc's ends
  double touch;    // pieces meeting at a slab's end
  bool arcsExact;  // the rays are too long for the point-on-segment test to decide an arc
};

// Every segment in pieces monotonic across v, in segment order. A piece reaches from each of
// its ends as far as a ray must pass from that end for the plane geometry to decide: where a
// segment ends or turns back across v its verdict may hang on the exact tests' tolerances.
struct AxisPieces {
  std::vector<RayPiece> pieces;
  std::vector<std::int32_t> first;  // per segment, its first piece; one more entry at the end
};

void SetEnds(RayPiece& p, const Axis& axis, const FPoint2d& a, double reachA, const FPoint2d& b, double reachB) {
  const bool ascending = axis.V(a) <= axis.V(b);
  p.v0 = axis.V(ascending ? a : b);
  p.u0 = axis.U(ascending ? a : b);
  p.reach0 = ascending ? reachA : reachB;
  p.v1 = axis.V(ascending ? b : a);
  p.u1 = axis.U(ascending ? b : a);
  p.reach1 = ascending ? reachB : reachA;
}

AxisPieces SplitAcross(const Axis& axis, const std::vector<RayLine>& lines, const std::vector<FArcEnt>& arcs,
                       const Margins& m) {
  AxisPieces out;
  std::int32_t segment = 0;
  for (const RayLine& line : lines) {
    out.first.push_back(static_cast<std::int32_t>(out.pieces.size()));
    RayPiece p;
    p.segment = segment++;
    SetEnds(p, axis, line.from, m.across, line.to, m.across);
    out.pieces.push_back(p);
  }
  // An arc turns back across v where v is least and greatest on its circle; between those
  // it runs on the circle's half of greater u, or of lesser u.
  const double greatest = axis.alongY ? 0.0 : kHalfPi;
  const double least = axis.alongY ? kPi : kThreeHalfPi;
  for (const FArcEnt& arc : arcs) {
    out.first.push_back(static_cast<std::int32_t>(out.pieces.size()));
    const FPoint2d c = arc.center;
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
      if (!(along > 0 && along < sweep)) continue;
      const double v = axis.V(c) + (turn == greatest ? arc.hankei0 : -arc.hankei0);
      stops[count++] = {along, axis.alongY ? FPoint2d{v, c[1]} : FPoint2d{c[0], v}, m.across};
    }
    if (count == 3 && stops[2].along < stops[1].along) std::swap(stops[1], stops[2]);
    stops[count++] = {sweep, arc.edpt0, m.arcEnd};
    for (std::size_t i = 0; i + 1 < count; ++i) {
      RayPiece p;
      p.segment = segment;
      p.circle = true;
      p.cu = axis.U(c);
      p.cv = axis.V(c);
      p.r = arc.hankei0;
      const double middle = arc.stang0 + (stops[i].along + stops[i + 1].along) / 2;
      p.side = (axis.alongY ? std::sin(middle) : std::cos(middle)) >= 0 ? 1 : -1;
      SetEnds(p, axis, stops[i].at, stops[i].reach, stops[i + 1].at, stops[i + 1].reach);
      out.pieces.push_back(p);
    }
    ++segment;
  }
  out.first.push_back(static_cast<std::int32_t>(out.pieces.size()));
  return out;
}

}  // namespace

FPoint2d ConcavityTestPoint(const FArcEnt& arc) {
  double sweep = arc.edang0 - arc.stang0;
  if (sweep < 0) sweep += kTwoPi;
  const double mid = arc.stang0 + sweep / 2;
  return PolarPoint(arc.center, mid, arc.hankei0 + offset_tolerance::kTestPointOutside);
}

FPoint2d RayEnd(const FPoint2d& from, int k, double diagonal) { return PolarPoint(from, k * kHalfPi, 2 * diagonal); }

bool BulgesInward(const RayCrossings& crossings) {
  int inside = 0;
  for (int c : crossings)
    if (c % 2 != 0) ++inside;
  return inside > 2;
}

std::vector<RayCrossings> CountRayCrossingsLiteral(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                                   double diagonal) {
  std::vector<RayCrossings> result;
  result.reserve(arcs.size());
  for (const FArcEnt& tested : arcs) {
    const FPoint2d t = ConcavityTestPoint(tested);
    RayCrossings crossings{};
    for (int k = 0; k < 4; ++k) {
      const FPoint2d r = RayEnd(t, k, diagonal);
      int count = 0;
      for (const FLineEnt& line : lines)
        if (RayMeetsLine(t, r, Picked(line))) ++count;
      for (const FArcEnt& arc : arcs) count += RayMeetsArc(t, r, Picked(arc));
      crossings[static_cast<std::size_t>(k)] = count;
    }
    result.push_back(crossings);
  }
  return result;
}

std::vector<RayCrossings> CountRayCrossings(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                            double diagonal) {
  if (arcs.empty()) return {};
  // The segments as the exact tests see them, lines first and then arcs, with their boxes.
  std::vector<RayLine> pickedLines;
  std::vector<RayArc> pickedArcs;
  std::vector<Box> boxes;
  std::vector<FPoint2d> testPoints;
  const double rayLength = 2 * diagonal;
  double scale = rayLength;
  for (const FLineEnt& line : lines) {
    pickedLines.push_back(Picked(line));
    boxes.push_back(BoxOf(line.stpt0, line.edpt0));
  }
  for (const FArcEnt& arc : arcs) {
    pickedArcs.push_back(Picked(arc));
    boxes.push_back(ArcBox(arc));
    testPoints.push_back(ConcavityTestPoint(arc));
    scale = std::max(scale, arc.hankei0);
  }
  bool finite = true;
  for (const Box& b : boxes) {
    finite = finite && IsFinite(b);
    scale = std::max(scale, Magnitude(b));
  }
  for (const FPoint2d& t : testPoints)
    scale = std::max({scale, std::abs(t[0]) + rayLength, std::abs(t[1]) + rayLength});
  // Where the numbers may overflow, or a ray is so short that its direction snaps to another
  // axis, the plane geometry does not decide: every ray tries every segment.
  if (!finite || !(scale < 1e150) || !(rayLength >= offset_tolerance::kShortestClearRay))
    return CountRayCrossingsLiteral(lines, arcs, diagonal);

  // Beyond these margins the exact tests agree with the plane geometry, whatever their
  // rounding and tolerances (offset_tolerances.h says why each is large enough).
  Margins m;
  m.along = offset_tolerance::kAlongRayMargin + offset_tolerance::kAlongRayMarginPerScale * scale;
  m.across = offset_tolerance::kAcrossRayMargin * (1 + 1 / rayLength) +
             offset_tolerance::kAcrossRayMarginPerScale * scale;
  m.arcEnd = m.across + offset_tolerance::kArcEndMargin;
  m.touch = offset_tolerance::kTouchMarginPerScale * scale;
  m.arcsExact = rayLength > offset_tolerance::kLongestArcRay;

  const std::int32_t lineCount = static_cast<std::int32_t>(lines.size());
  const std::size_t segmentCount = lines.size() + arcs.size();
  std::vector<RayCrossings> result(arcs.size());
  std::vector<std::int32_t> flaggedBy(segmentCount, -1), flagged, near, ended;
  std::int32_t ray = -1;
  for (const Axis axis : {Axis{false}, Axis{true}}) {
    AxisPieces split = SplitAcross(axis, pickedLines, arcs, m);
    const std::vector<std::int32_t> firstPiece = std::move(split.first);
    const CrossingCountTree tree(std::move(split.pieces), m.touch);

    // The rays in the order they lie across the axis, so that one after another they look up
    // neighbouring slabs, nodes and critical values.
    std::vector<std::size_t> order(arcs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return axis.V(testPoints[a]) < axis.V(testPoints[b]); });
    for (const int k : {axis.alongY ? 1 : 0, axis.alongY ? 3 : 2}) {
      for (const std::size_t a : order) {
        ++ray;
        const FPoint2d t = testPoints[a];
        const FPoint2d r = RayEnd(t, k, diagonal);
        const double v = axis.V(t);
        const double low = std::min(axis.U(t), axis.U(r));
        const double high = std::max(axis.U(t), axis.U(r));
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
          const Box& b = boxes[static_cast<std::size_t>(segment)];
          if (axis.U(b, false) <= high + m.along && low - m.along <= axis.U(b, true)) flag(segment);
        }

        // The flagged segments' verdicts come from the exact tests instead of the tree.
        int count = query.count;
        for (const std::int32_t segment : flagged) {
          for (std::int32_t p = firstPiece[static_cast<std::size_t>(segment)];
               p < firstPiece[static_cast<std::size_t>(segment) + 1]; ++p)
            count -= tree.Counted(query, p) ? 1 : 0;
          count += segment < lineCount ? (RayMeetsLine(t, r, pickedLines[static_cast<std::size_t>(segment)]) ? 1 : 0)
                                       : RayMeetsArc(t, r, pickedArcs[static_cast<std::size_t>(segment - lineCount)]);
        }
        result[a][static_cast<std::size_t>(k)] = count;
      }
    }
  }
  return result;
}

}  // namespace zelm
