#include "commands/offset/arc_concavity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "commands/offset/offset_tolerances.h"
#include "geometry/arcs.h"
#include "geometry/box.h"
#include "geometry/primitives.h"
#include "geometry/strip_index.h"

namespace zelm {
namespace {

// The picked segments as the rays see them, packed close for the many look-ups of the
// indexed form.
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

// Cheap and certain: the circle of `arc` meets the line of ray k from `t` nowhere, or only
// behind `t`, by more than every rounding and tolerance of the exact test (each far below
// `slack`), so that test would count nothing. This is the usual case of a ray leaving the arc
// it was cast from.
bool SurelyMissed(const FPoint2d& t, int k, double rayLength, const RayArc& arc) {
  const double dx = arc.center[0] - t[0];
  const double dy = arc.center[1] - t[1];
  const double ahead = k == 0 ? dx : k == 1 ? dy : k == 2 ? -dx : -dy;
  const double beside = std::abs(k % 2 == 0 ? dy : dx);
  const double r = arc.radius;
  const double size = std::max({std::abs(arc.center[0]), std::abs(arc.center[1]), std::abs(t[0]), std::abs(t[1])});
  const double slack = offset_tolerance::kMissSlackPerSize * (1 + size + r + rayLength);
  // The exact test takes the ray's direction from its ends, which snaps to an axis only
  // within 1e-5: a ray this short, or lost in the size of its coordinates, is left to it.
  if (!(rayLength > offset_tolerance::kShortestClearRay + offset_tolerance::kMissSlackPerSize * size)) return false;
  if (beside > r + 2 * slack) return true;
  const double near = std::max(0.0, beside - slack);
  const double reach = std::sqrt(std::max(0.0, (r + slack) * (r + slack) - near * near));
  return ahead + reach < -slack;
}

Box Grown(Box b, double marginX, double marginY) {
  return {b.minX - marginX, b.minY - marginY, b.maxX + marginX, b.maxY + marginY};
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
  // Boxes of every segment: lines first, then arcs, as the literal form tries them.
  std::vector<Box> boxes;
  boxes.reserve(lines.size() + arcs.size());
  std::vector<RayLine> pickedLines;
  pickedLines.reserve(lines.size());
  for (const FLineEnt& line : lines) {
    pickedLines.push_back(Picked(line));
    boxes.push_back(BoxOf(line.stpt0, line.edpt0));
  }
  std::vector<RayArc> pickedArcs;
  pickedArcs.reserve(arcs.size());
  std::vector<FPoint2d> testPoints;
  testPoints.reserve(arcs.size());
  double largestRadius = 0;
  for (const FArcEnt& arc : arcs) {
    pickedArcs.push_back(Picked(arc));
    testPoints.push_back(ConcavityTestPoint(arc));
    boxes.push_back(ArcBox(arc));
    largestRadius = std::max(largestRadius, arc.hankei0);
  }

  // How far beside a ray's box a segment can lie and still be counted. Along the ray the
  // point-on-segment test (1e-9) and rounding over lengths up to the scale can stretch its
  // ends. Across it the crossing lies on the ray's own line, and only these move it off a
  // segment's box: a direction within 1e-5 of an axis snaps to the axis (at most 1e-5
  // across), the 1e-12 of angle at an arc's ends (at most 1e-12 of the radius), the 1e-12 at
  // shared ends, and rounding of a few units in the last place of the scale. Each margin takes
  // such segments in with plenty to spare, so the index never drops a crossing; the across
  // margin stays far below the test point's 0.001 off its arc, so a row of equal arcs beside
  // a ray is not taken in.
  double scale = std::max(2 * diagonal, largestRadius);
  for (const Box& b : boxes) scale = std::max(scale, Magnitude(b));
  const double across = offset_tolerance::kIndexMargin + offset_tolerance::kAcrossMarginPerScale * scale;
  const double along = offset_tolerance::kIndexMargin + offset_tolerance::kAlongMarginPerScale * scale;

  bool moderate = scale < 1e150;
  for (const Box& b : boxes) moderate = moderate && IsFinite(b);
  // Where the numbers may overflow, the margin argument fails: every ray tries every segment.
  if (!moderate) return CountRayCrossingsLiteral(lines, arcs, diagonal);

  for (Box& b : boxes) b = Grown(b, across, across);
  const StripIndex rows(boxes, StripIndex::Across::Y);
  const StripIndex columns(std::move(boxes), StripIndex::Across::X);
  const std::int32_t lineCount = static_cast<std::int32_t>(lines.size());

  std::vector<RayCrossings> result;
  result.reserve(arcs.size());
  std::vector<std::int32_t> near;
  const double rayLength = 2 * diagonal;
  for (const FPoint2d& t : testPoints) {
    RayCrossings crossings{};
    for (int k = 0; k < 4; ++k) {
      const FPoint2d r = RayEnd(t, k, diagonal);
      const bool horizontal = k % 2 == 0;
      const Box ray = horizontal ? Grown(BoxOf(t, r), along, across) : Grown(BoxOf(t, r), across, along);
      (horizontal ? rows : columns).Find(ray, near);
      int count = 0;
      for (std::int32_t i : near) {
        if (i < lineCount) count += RayMeetsLine(t, r, pickedLines[static_cast<std::size_t>(i)]) ? 1 : 0;
        else if (const RayArc& arc = pickedArcs[static_cast<std::size_t>(i - lineCount)];
                 !SurelyMissed(t, k, rayLength, arc))
          count += RayMeetsArc(t, r, arc);
      }
      crossings[static_cast<std::size_t>(k)] = count;
    }
    result.push_back(crossings);
  }
  return result;
}

}  // namespace zelm
