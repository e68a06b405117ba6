#include "commands/outline/acad_point_ops.h"

#include <cmath>

#include "geometry/primitives.h"

namespace zelm {

bool IsNear(const TAcadPoint& p, const TAcadPoint& q, double tol) {
  return std::abs(p.x - q.x) < tol && std::abs(p.y - q.y) < tol;
}

bool IsSameSegment(const TAcadPoint& a1, const TAcadPoint& a2, const TAcadPoint& b1,
                   const TAcadPoint& b2, double tol) {
  return (IsNear(a1, b1, tol) && IsNear(a2, b2, tol)) || (IsNear(a1, b2, tol) && IsNear(a2, b1, tol));
}

bool IsOnSegment(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b) {
  return std::abs(PlaneDistance(a, b) - PlaneDistance(p, a) - PlaneDistance(p, b)) < 1e-5;
}

bool IsCollinear(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2,
                 const TAcadPoint& p3) {
  const double alpha = DirectionAngle(p0, p1);
  if (!(std::abs(PlaneDistance(p0, p2) * std::sin(alpha - DirectionAngle(p0, p2))) < 0.01)) return false;
  return std::abs(PlaneDistance(p0, p3) * std::sin(alpha - DirectionAngle(p0, p3))) < 0.01;
}

double SweptAngle(const TAcadPoint& p1, const TAcadPoint& c, const TAcadPoint& p2) {
  double s = DirectionAngle(c, p2) - DirectionAngle(c, p1);
  while (s < 0) s += kTwoPi;
  while (s >= kTwoPi) s -= kTwoPi;
  return s;
}

bool LineIntersection(const TAcadPoint& a1, const TAcadPoint& a2, const TAcadPoint& b1,
                      const TAcadPoint& b2, bool segmentsOnly, TAcadPoint& result) {
  const double ax = a2.x - a1.x;
  const double ay = a2.y - a1.y;
  const double bx = b2.x - b1.x;
  const double by = b2.y - b1.y;
  const double den = bx * ay - ax * by;
  if (std::abs(den) <= 1e-12) return false;
  const double t = (bx * (b1.y - a1.y) - by * (b1.x - a1.x)) / den;
  const double u = (ax * (b1.y - a1.y) - ay * (b1.x - a1.x)) / den;
  const bool onBoth = 1e-12 <= u && u <= 1 && 1e-12 <= t && t <= 1;
  if (!onBoth && segmentsOnly) return false;
  result = {a1.x + t * (a2.x - a1.x), a1.y + t * (a2.y - a1.y), a1.z};
  return true;
}

void FarthestPair(const TAcadPoint& p0, const TAcadPoint& p1, const TAcadPoint& p2,
                  const TAcadPoint& p3, TAcadPoint& r1, TAcadPoint& r2) {
  const TAcadPoint* p[] = {&p0, &p1, &p2, &p3};
  static constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  double best = 0;
  int found = -1;
  for (int k = 0; k < 6; ++k) {
    const double d = PlaneDistance(*p[kPairs[k][0]], *p[kPairs[k][1]]);
    if (d > best) {
      best = d;
      found = k;
    }
  }
  if (found < 0) return;
  // Copies first: the results may alias the inputs.
  const TAcadPoint first = *p[kPairs[found][0]];
  const TAcadPoint second = *p[kPairs[found][1]];
  r1 = first;
  r2 = second;
}

}  // namespace zelm
