// The literal form of the contour tracing: every step scans the whole graph or contour.
#include "commands/outline/contour_tracing.h"

#include <cmath>

#include "commands/outline/acad_point_ops.h"
#include "geometry/primitives.h"

namespace zelm::literal {

void LowerLeftCorner(OutlineLists& lists) {
  const std::vector<TLineEnt>& work = lists.WorkLines;
  if (work.empty()) return;
  double x = work[0].st.x, y = work[0].st.y;
  for (const TLineEnt& s : work) {
    for (const TAcadPoint& p : {s.st, s.ed}) {
      if (p.x < x) x = p.x;
      if (p.y < y) y = p.y;
    }
  }
  lists.CornerPt = {x, y, work[0].st.z};
}

TAcadPoint FindStartPoint(const OutlineLists& lists, double tol) {
  TAcadPoint result{};
  bool found = false;
  double best = 0;
  for (const TLineEnt& s : lists.WorkLines) {
    for (const TAcadPoint& p : {s.st, s.ed}) {
      if (!(std::abs(p.x - lists.CornerPt.x) < tol)) continue;
      const double d = PlaneDistance(p, lists.CornerPt);
      if (!found || d < best) {
        result = p;
        best = d;
        found = true;
      }
    }
  }
  return result;
}

bool TraceContour(OutlineLists& lists, double tol) {
  std::vector<TLineEnt>& work = lists.WorkLines;
  std::vector<TLineEnt>& out = lists.LineEnts;
  TAcadPoint cur = lists.StartPt;
  TAcadPoint prev = lists.SeedPt;
  const std::size_t limit = work.size();
  std::size_t steps = 0;
  std::size_t a = 0;
  out.assign(1000, TLineEnt{});
  bool closed = false;
  if (!work.empty()) {
    for (TLineEnt& s : work) s.id = 0;
    while (true) {
      TAcadPoint next = prev, from = cur;
      double best = kTwoPi;
      for (const TLineEnt& j : work) {
        if (j.id != 0) continue;
        if (IsNear(cur, j.st, tol) && !IsNear(prev, j.ed, tol)) {
          const double c = SweptAngle(prev, cur, j.ed);
          if (best > c) next = j.ed, from = j.st, best = c;
        } else if (IsNear(cur, j.ed, tol) && !IsNear(prev, j.st, tol)) {
          const double c = SweptAngle(prev, cur, j.st);
          if (best > c) next = j.st, from = j.ed, best = c;
        }
      }
      if (IsNear(cur, next, tol)) break;
      if (IsNear(cur, from, tol) && IsNear(prev, next, tol)) {
        if (a > 0) --a;  // a dead end: the walk turns back and withdraws its last segment
      } else {
        if (a == out.size()) out.resize(out.size() + 1000);
        out[a].st = cur;
        out[a].ed = next;
        ++a;
      }
      cur = next;
      prev = from;
      if (IsNear(lists.StartPt, cur, tol)) {
        closed = true;
        break;
      }
      if (++steps > limit) break;
    }
  }
  out.resize(a);
  if (!closed) return false;
  // Left along a spur and came back along it: the spur is no part of the contour.
  if (a >= 2 && IsNear(out[0].st, out[a - 1].ed, tol) && IsNear(out[0].ed, out[a - 1].st, tol)) {
    out.pop_back();
    out.erase(out.begin());
  }
  return out.size() >= 3;
}

bool PointInContour(const OutlineLists& lists, const TAcadPoint& P, double span, double tol) {
  const std::vector<TLineEnt>& contour = lists.LineEnts;
  double theta = 0;
  while (theta < kTwoPi) {
    bool blocked = false;
    for (const TLineEnt& s : contour)
      for (const TAcadPoint& e : {s.st, s.ed})
        if (std::abs(theta - DirectionAngle(P, e)) < tol) blocked = true;
    if (!blocked) break;
    theta += DegToRad(0.5);
  }
  const TAcadPoint far = PolarPoint(P, theta, span * 1000);

  bool on = false;
  int count = 0;
  std::vector<TAcadPoint> hits;
  for (std::size_t i = 0; i < contour.size() && !on; ++i) {
    const TLineEnt& s = contour[i];
    if (IsNear(P, s.st, tol) || IsNear(P, s.ed, tol)) {
      on = true;
      continue;
    }
    const TAcadPoint q = PolarPoint(P, DirectionAngle(s.st, s.ed) + kHalfPi, 100);
    TAcadPoint foot;
    if (LineIntersection(P, q, s.st, s.ed, false, foot) && IsNear(P, foot, tol) && IsOnSegment(P, s.st, s.ed)) {
      on = true;
      continue;
    }
    TAcadPoint x;
    if (!LineIntersection(P, far, s.st, s.ed, true, x)) continue;
    if (IsNear(P, x, tol)) {
      on = true;
      continue;
    }
    bool seen = false;
    for (const TAcadPoint& h : hits) seen = seen || IsNear(x, h, tol);
    if (!seen) {
      hits.push_back(x);
      ++count;
    }
  }
  return on || count % 2 == 1;
}

void RemoveEnclosed(OutlineLists& lists, double span, double tol) {
  std::vector<TLineEnt>& work = lists.WorkLines;
  for (TLineEnt& s : work) s.id = 0;
  for (TLineEnt& s : work)
    if (PointInContour(lists, s.st, span, tol) || PointInContour(lists, s.ed, span, tol)) s.id = -1;
  std::vector<TLineEnt> kept;
  for (const TLineEnt& s : work)
    if (s.id == 0) kept.push_back(s);
  work = std::move(kept);
}

}  // namespace zelm::literal
