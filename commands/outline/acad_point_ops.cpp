#include "commands/outline/acad_point_ops.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "commands/outline/outline_tolerances.h"
#include "geometry/primitives.h"

namespace zelm {

bool IsNear(const TAcadPoint& p, const TAcadPoint& q, double tol) {
  return std::abs(p.x - q.x) < tol && std::abs(p.y - q.y) < tol;
}

bool IsSameSegment(const TAcadPoint& a1, const TAcadPoint& a2, const TAcadPoint& b1, const TAcadPoint& b2, double tol) {
  return (IsNear(a1, b1, tol) && IsNear(a2, b2, tol)) || (IsNear(a1, b2, tol) && IsNear(a2, b1, tol));
}

bool IsOnSegment(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b) {
  return std::abs(PlaneDistance(a, b) - PlaneDistance(p, a) - PlaneDistance(p, b)) < kOnSegmentExcess;
}

double SegmentDistance(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool IsCollinear(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2, const TAcadPoint& p3) {
  const double alpha = DirectionAngle(p0, p1);
  if (!(std::abs(PlaneDistance(p0, p2) * std::sin(alpha - DirectionAngle(p0, p2))) < kCollinearDistance)) return false;
  return std::abs(PlaneDistance(p0, p3) * std::sin(alpha - DirectionAngle(p0, p3))) < kCollinearDistance;
}

double SweptAngle(const TAcadPoint& p1, const TAcadPoint& c, const TAcadPoint& p2) {
  double s = DirectionAngle(c, p2) - DirectionAngle(c, p1);
  while (s < 0) s += kTwoPi;
  while (s >= kTwoPi) s -= kTwoPi;
  return s;
}

bool LineIntersection(const TAcadPoint& a1, const TAcadPoint& a2, const TAcadPoint& b1, const TAcadPoint& b2,
                      bool segmentsOnly, TAcadPoint& result) {
  const double ax = a2.x - a1.x;
  const double ay = a2.y - a1.y;
  const double bx = b2.x - b1.x;
  const double by = b2.y - b1.y;
  const double den = bx * ay - ax * by;
  if (std::abs(den) <= kParallelCross) return false;
  const double t = (bx * (b1.y - a1.y) - by * (b1.x - a1.x)) / den;
  const double u = (ax * (b1.y - a1.y) - ay * (b1.x - a1.x)) / den;
  const bool onBoth = kCrossingStart <= u && u <= 1 && kCrossingStart <= t && t <= 1;
  if (!onBoth && segmentsOnly) return false;
  result = {a1.x + t * (a2.x - a1.x), a1.y + t * (a2.y - a1.y), a1.z};
  return true;
}

bool MergesInto(const TAcadPoint& a1, const TAcadPoint& a2, double e, const TAcadPoint& b1, const TAcadPoint& b2,
                double tol) {
  const bool b1On = std::abs(PlaneDistance(a1, b1) + PlaneDistance(a2, b1) - e) < tol;
  const bool b2On = std::abs(PlaneDistance(a1, b2) + PlaneDistance(a2, b2) - e) < tol;
  if (!(b1On || b2On) || !IsCollinear(a1, a2, b1, b2)) return false;
  // b's ends projected onto a, measured from a1; the shared stretch is where [0, e] and
  // b's projection meet. Its rounding grows with the distances involved, so ends that
  // touch stay apart whatever the scale.
  const double ux = (a2.x - a1.x) / e, uy = (a2.y - a1.y) / e;
  const double t1 = (b1.x - a1.x) * ux + (b1.y - a1.y) * uy;
  const double t2 = (b2.x - a1.x) * ux + (b2.y - a1.y) * uy;
  const double shared = std::min(e, std::max(t1, t2)) - std::max(0.0, std::min(t1, t2));
  if (!(shared > tol + 16 * DBL_EPSILON * (e + std::abs(t1) + std::abs(t2)))) return false;
  // The merged segment runs between the two ends farthest apart. The other two must lie on
  // it: whatever ends at one of them (the next piece of a path folding back on itself, the
  // next chord of an arc touching a line) meets the merged segment there, and would come
  // loose, and with it the whole figure it closes, if the end were left off to the side.
  const std::array<int, 2> pair = FarthestPairOf(a1, a2, b1, b2);
  if (pair[0] < 0) return true;
  const TAcadPoint* ends[] = {&a1, &a2, &b1, &b2};
  for (int k = 0; k < 4; ++k) {
    if (k == pair[0] || k == pair[1]) continue;
    if (!(SegmentDistance(*ends[k], *ends[pair[0]], *ends[pair[1]]) < tol)) return false;
  }
  return true;
}

std::array<int, 2> FarthestPairOf(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2,
                                  const TAcadPoint& p3) {
  const TAcadPoint* p[] = {&p0, &p1, &p2, &p3};
  static constexpr std::array<int, 2> kPairs[6] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  double best = 0;
  std::array<int, 2> found{-1, -1};
  for (const std::array<int, 2>& pair : kPairs) {
    const double d = PlaneDistance(*p[pair[0]], *p[pair[1]]);
    if (d > best) {
      best = d;
      found = pair;
    }
  }
  return found;
}

void FarthestPair(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2, const TAcadPoint& p3,
                  TAcadPoint& r1, TAcadPoint& r2) {
  const std::array<int, 2> found = FarthestPairOf(p0, p1, p2, p3);
  if (found[0] < 0) return;
  const TAcadPoint* p[] = {&p0, &p1, &p2, &p3};
  // Copies first: the results may alias the inputs.
  const TAcadPoint first = *p[found[0]];
  const TAcadPoint second = *p[found[1]];
  r1 = first;
  r2 = second;
}

}  // namespace zelm
