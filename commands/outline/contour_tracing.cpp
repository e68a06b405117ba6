// The literal form of the contour tracing: every step scans the whole graph or contour.
#include "commands/outline/contour_tracing.h"

#include <cmath>
#include <numeric>

#include "commands/outline/acad_point_ops.h"
#include "commands/outline/outline_tolerances.h"
#include "geometry/primitives.h"

namespace zelm {

bool BlocksRay(double theta, const TAcadPoint& P, const TAcadPoint& E, double tol) {
  return std::abs(theta - DirectionAngle(P, E)) < tol;
}

bool OnContourSegment(const TAcadPoint& P, const TLineEnt& s, double tol) {
  if (IsNear(P, s.st, tol) || IsNear(P, s.ed, tol)) return true;
  const TAcadPoint q = PolarPoint(P, DirectionAngle(s.st, s.ed) + kHalfPi, kFootLength);
  TAcadPoint foot;
  return LineIntersection(P, q, s.st, s.ed, false, foot) && IsNear(P, foot, tol) && IsOnSegment(P, s.st, s.ed);
}

bool RayVerdict(const std::vector<TLineEnt>& contour, const std::vector<std::uint32_t>* ids, const TAcadPoint& P,
                const TAcadPoint& far, double tol) {
  int count = 0;
  std::vector<TAcadPoint> hits;
  const std::size_t n = ids ? ids->size() : contour.size();
  for (std::size_t k = 0; k < n; ++k) {
    const TLineEnt& s = contour[ids ? (*ids)[k] : k];
    if (OnContourSegment(P, s, tol)) return true;
    TAcadPoint x;
    if (!LineIntersection(P, far, s.st, s.ed, true, x)) continue;
    if (IsNear(P, x, tol)) return true;
    // The crossing test is half-open, yet two segments can still report one place twice.
    bool seen = false;
    for (const TAcadPoint& h : hits) seen = seen || IsNear(x, h, tol);
    if (!seen) {
      hits.push_back(x);
      ++count;
    }
  }
  return count % 2 == 1;
}

namespace {

// How far the direction from p to q truly lies off the one DirectionAngle gives, as an
// angle within pi either way: nothing, but for a piece within 1e-5 of an axis, which it
// takes for on it. So the short pieces where two nearly collinear segments cross one
// another all get the same direction from it.
double OffAxis(const TAcadPoint& p, const TAcadPoint& q) {
  return std::remainder(std::atan2(q.y - p.y, q.x - p.x) - DirectionAngle(p, q), kTwoPi);
}

// The walk's turn from the way back (cur to prev) onto cur-far: SweptAngle, but a way out
// that it finds along the way back itself is the sharpest turn or no turn short of a full
// one, by which side of the way back it truly lies.
double Turning(const TAcadPoint& prev, const TAcadPoint& cur, const TAcadPoint& far) {
  const double swept = SweptAngle(prev, cur, far);
  return swept == 0 && OffAxis(cur, far) < OffAxis(cur, prev) ? kTwoPi : swept;
}

}  // namespace

template <class Segment>
bool WalkContour(
    OutlineLists& lists, const std::vector<Segment>& segments, std::size_t limit, std::uint32_t startEnd,
    const std::function<void(const TAcadPoint& cur, std::uint32_t curEnd, std::vector<std::uint32_t>& ids)>& candidates,
    double tol) {
  std::vector<TLineEnt>& out = lists.LineEnts;
  TAcadPoint cur = lists.StartPt;
  TAcadPoint prev = lists.SeedPt;
  std::uint32_t curEnd = startEnd, prevEnd = kNoEnd;
  std::size_t steps = 0;
  out.clear();
  bool closed = false;
  std::vector<std::uint32_t> ids;
  while (limit != 0) {
    // The sharpest right turn at cur; the edge straight back to prev is no candidate. Of
    // equal turns the one truly further right wins, and of turns equal in that too the
    // earlier segment. So the ways out of cur keep one order from whichever way the walk comes
    // in, and it cannot go round a sliver between two nearly collinear segments for ever.
    // Nor is a piece whose far end is near cur as well a candidate: no longer than the
    // tolerance, it leads nowhere (taken, it ended the walk as a failure, with the contour's
    // way on from cur still open).
    TAcadPoint next = prev, from = cur;
    std::uint32_t nextEnd = prevEnd, fromEnd = curEnd;
    double best = kTwoPi;
    bool found = false;
    const auto sharper = [&](const TAcadPoint& far, double c) {
      return c < best || (c == best && (!found || OffAxis(cur, far) < OffAxis(cur, next)));
    };
    candidates(cur, curEnd, ids);
    for (std::uint32_t index : ids) {
      const Segment& j = segments[index];
      if (IsNear(cur, j.st, tol) && IsNear(cur, j.ed, tol)) continue;
      if (IsNear(cur, j.st, tol) && !IsNear(prev, j.ed, tol)) {
        const double c = Turning(prev, cur, j.ed);
        if (sharper(j.ed, c))
          next = j.ed, from = j.st, best = c, found = true, nextEnd = 2 * index + 1, fromEnd = 2 * index;
      } else if (IsNear(cur, j.ed, tol) && !IsNear(prev, j.st, tol)) {
        const double c = Turning(prev, cur, j.st);
        if (sharper(j.st, c))
          next = j.st, from = j.ed, best = c, found = true, nextEnd = 2 * index, fromEnd = 2 * index + 1;
      }
    }
    if (IsNear(cur, next, tol)) break;
    if (IsNear(cur, from, tol) && IsNear(prev, next, tol)) {
      if (!out.empty()) out.pop_back();  // a dead end: the walk turns back and withdraws its last segment
    } else {
      TLineEnt s;
      s.st = cur;
      s.ed = next;
      out.push_back(s);
    }
    cur = next;
    prev = from;
    curEnd = nextEnd;
    prevEnd = fromEnd;
    if (IsNear(lists.StartPt, cur, tol)) {
      closed = true;
      break;
    }
    if (++steps > limit) break;
  }
  if (!closed) return false;
  // Left along a spur and came back along it: the spur is no part of the contour.
  const std::size_t a = out.size();
  if (a >= 2 && IsNear(out[0].st, out[a - 1].ed, tol) && IsNear(out[0].ed, out[a - 1].st, tol)) {
    out.pop_back();
    out.erase(out.begin());
  }
  return out.size() >= 3;
}

using Candidates = std::function<void(const TAcadPoint&, std::uint32_t, std::vector<std::uint32_t>&)>;
template bool WalkContour<TLineEnt>(OutlineLists&, const std::vector<TLineEnt>&, std::size_t, std::uint32_t,
                                    const Candidates&, double);
template bool WalkContour<SegmentEnds>(OutlineLists&, const std::vector<SegmentEnds>&, std::size_t, std::uint32_t,
                                       const Candidates&, double);

namespace literal {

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
  for (TLineEnt& s : work) s.id = 0;
  // Every step scans the whole graph.
  return WalkContour(
      lists, work, work.size(), kNoEnd,
      [&](const TAcadPoint&, std::uint32_t, std::vector<std::uint32_t>& ids) {
        ids.resize(work.size());
        std::iota(ids.begin(), ids.end(), 0u);
      },
      tol);
}

bool PointInContour(const OutlineLists& lists, const TAcadPoint& P, double span, double tol) {
  const std::vector<TLineEnt>& contour = lists.LineEnts;
  double theta = 0;
  while (theta < kTwoPi) {
    bool blocked = false;
    for (const TLineEnt& s : contour)
      for (const TAcadPoint& e : {s.st, s.ed})
        if (BlocksRay(theta, P, e, tol)) blocked = true;
    if (!blocked) break;
    theta += DegToRad(kRayStepDegrees);
  }
  return RayVerdict(contour, nullptr, P, PolarPoint(P, theta, span * kSpanFactor), tol);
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

}  // namespace literal
}  // namespace zelm
