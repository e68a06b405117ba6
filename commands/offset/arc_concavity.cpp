/*
 * Decides, for each arc, whether it bulges into the picked outline. AxisRays makes one fan whose
 * starts are every arc's test point and whose angles are the four axis directions. Either counting
 * form returns a flat vector, start by start and angle by angle, which PerArc regroups into one
 * array per arc for BulgesInward.
 */
#include "commands/offset/arc_concavity.h"

#include "commands/offset/batched_crossings.h"
#include "commands/offset/offset_tolerances.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

// From each arc's test point four rays along the axes, in the directions k * pi/2, twice the
// outline diagonal long.
RayFan AxisRays(const std::vector<FArcEnt>& arcs, double diagonal) {
  RayFan rays;
  for (const FArcEnt& arc : arcs) rays.starts.push_back(ConcavityTestPoint(arc));
  for (int k = 0; k < 4; ++k) rays.angles.push_back(k * kHalfPi);
  rays.length = 2 * diagonal;
  return rays;
}

std::vector<RayCrossings> PerArc(const std::vector<int>& counts) {
  std::vector<RayCrossings> result(counts.size() / 4);
  // Entry i belongs to arc i / 4 and direction i % 4: for example, i = 6 is arc 1's ray at pi,
  // towards -x.
  for (std::size_t i = 0; i < counts.size(); ++i) result[i / 4][i % 4] = counts[i];
  return result;
}

}  // namespace

FPoint2d ConcavityTestPoint(const FArcEnt& arc) {
  double sweep = arc.edang0 - arc.stang0;
  // An arc from 300° to 60° gives -240°, wrapped to 120°, so its middle lies at 360°.
  if (sweep < 0) sweep += kTwoPi;
  const double mid = arc.stang0 + sweep / 2;
  return PolarPoint(arc.center, mid, arc.hankei0 + offset_tolerance::kTestPointOutside);
}

bool BulgesInward(const RayCrossings& crossings) {
  int inside = 0;
  for (int c : crossings)
    if (c % 2 != 0) ++inside;
  // One ray disagreeing still leaves three odd counts; two disagreeing give no verdict of inward.
  return inside > 2;
}

std::vector<RayCrossings> CountRayCrossingsLiteral(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                                   double diagonal) {
  return PerArc(CountCrossingsOneByOne(lines, arcs, AxisRays(arcs, diagonal), LineTestOrder::SegmentFirst));
}

std::vector<RayCrossings> CountRayCrossings(const std::vector<FLineEnt>& lines, const std::vector<FArcEnt>& arcs,
                                            double diagonal, int threads) {
  return PerArc(CountCrossingsBatched(lines, arcs, AxisRays(arcs, diagonal), LineTestOrder::SegmentFirst, threads));
}

}  // namespace zelm
