#include "commands/offset/corner_points.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/offset/offset_texts.h"
#include "commands/offset/offset_tolerances.h"
#include "geometry/arcs.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

struct ArcPoints {
  FLWPoint first;
  FLWPoint second;
  const char* tag;
  bool fromStart;  // walked from the stored start, so it leaves the picked vertex at edpt0
};

// Where the corners trimmed the offset arc: how far its trimmed start and end lie along the
// untrimmed one, counter-clockwise from its start. A trimmed end lies on the untrimmed arc, or
// within rounding before its start, which counts as the start.
bool TrimmedPastItself(const FArcEnt& a) {
  if (!(a.hankei1 > 0)) return false;
  double untrimmed = a.edang0 - a.stang0;
  if (untrimmed < 0) untrimmed += kTwoPi;
  const auto along = [&](double angle) {
    double p = angle - a.stang0;
    if (p < 0) p += kTwoPi;
    return p > (untrimmed + kTwoPi) / 2 ? p - kTwoPi : p;
  };
  return along(a.stang1) > along(a.edang1);
}

// The counter-clockwise sweep of the trimmed offset arc. When the offsets of its neighbours
// cross beyond it (at the foot of a notch narrower than twice the distance), the trims pass
// each other and the counter-clockwise sweep would go almost all round the circle: the arc is
// then walked back the short way, as a line trimmed past itself runs backwards, and the loop
// it makes stays inside the outline.
double TrimmedSweep(const FArcEnt& a) {
  double sweep = a.edang1 - a.stang1;
  if (sweep < 0) sweep += kTwoPi;
  return TrimmedPastItself(a) ? sweep - kTwoPi : sweep;
}

// An arc's two points in the order the outline passes them; the first carries the arc's bulge.
ArcPoints WalkArc(const FArcEnt& a, bool counterClockwise) {
  const double b = std::tan(TrimmedSweep(a) / 4);
  const FLWPoint fromStart{a.stpt1, {0, 0}, true, b};
  const FLWPoint fromEnd{a.edpt1, {0, 0}, true, -b};
  const FLWPoint atStart{a.stpt1, {0, 0}, true, 0};
  const FLWPoint atEnd{a.edpt1, {0, 0}, true, 0};
  const bool grew = a.hankei1 > a.hankei0;
  if (counterClockwise)
    return grew ? ArcPoints{fromStart, atEnd, offset_text::kArcCcwGrown, true}
                : ArcPoints{fromEnd, atStart, offset_text::kArcCcwShrunk, false};
  return grew ? ArcPoints{fromEnd, atStart, offset_text::kArcCwGrown, false}
              : ArcPoints{fromStart, atEnd, offset_text::kArcCwShrunk, true};
}

bool Finite(const FPoint2d& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

}  // namespace

double JoinBulge(const FPoint2d& centre, const FPoint2d& from, const FPoint2d& to, bool counterClockwise) {
  double s = counterClockwise ? DirectionAngle(centre, to) - DirectionAngle(centre, from)
                              : DirectionAngle(centre, from) - DirectionAngle(centre, to);
  if (s < 0) s += kTwoPi;
  return counterClockwise ? std::tan(s / 4) : -std::tan(s / 4);
}

std::vector<FLWPoint> ListCornerPoints(const PickedOutline& outline, double distance, DevelopmentLog& log,
                                       const JoinCircleSink& addJoinCircle) {
  const bool ccw = outline.counterClockwise;
  const std::size_t count = outline.segments.size();
  std::vector<FLWPoint> points;
  points.reserve(2 * count);
  for (std::size_t d = 0; d < count; ++d) {
    const FLWPIndex& entry = outline.segments[d];
    if (entry.arcindex < 0) {
      const FLineEnt& l = outline.lines[entry.lineindex];
      points.push_back({l.stpt1, l.stpt0, false, 0});
      points.push_back({l.edpt1, l.edpt0, false, 0});
      continue;
    }
    const FArcEnt& f = outline.arcs[entry.arcindex];
    const ArcPoints walked = WalkArc(f, ccw);
    points.push_back(walked.first);
    points.push_back(walked.second);
    log.push_back(walked.tag);

    const FLWPIndex& next = outline.segments[d + 1 < count ? d + 1 : 0];
    if (next.arcindex < 0) continue;
    const FArcEnt& j = outline.arcs[next.arcindex];
    log.push_back(offset_text::kArcThenArc);
    FPoint2d p1{};
    FPoint2d p2{};
    const int k = ArcIntersection(f.center, f.hankei1, f.stang1, f.edang1, j.center, j.hankei1, j.stang1, j.edang1, p1,
                                  p2);
    log.push_back(offset_text::kCrossingCount + std::to_string(k));
    const bool endToStart = IsNear(f.edpt0, j.stpt0, offset_tolerance::kSameVertex);
    const bool startToEnd = IsNear(f.stpt0, j.edpt0, offset_tolerance::kSameVertex);
    // Two arcs alone share both vertices; the join belongs where the walk leaves F.
    const bool joinAtEnd = endToStart && !(startToEnd && !walked.fromStart);
    if (k != 0) {
      log.push_back(offset_text::kArcsCross);
    } else if (joinAtEnd) {
      log.push_back(offset_text::kJoinAtEnd);
      points.back().bulge = JoinBulge(f.edpt0, points.back().pt, WalkArc(j, ccw).first.pt, ccw);
    } else if (startToEnd) {
      log.push_back(offset_text::kJoinAtStart);
      points.back().bulge = JoinBulge(f.stpt0, points.back().pt, WalkArc(j, ccw).first.pt, ccw);
    } else {
      // The arcs bulge opposite ways at the shared vertex: a whole circle rounds it.
      if (IsNear(f.stpt0, j.stpt0, offset_tolerance::kSameVertex)) {
        log.push_back(offset_text::kJoinCircleAtStarts);
        addJoinCircle(f.stpt0, distance);
      }
      if (IsNear(f.edpt0, j.edpt0, offset_tolerance::kSameVertex)) {
        log.push_back(offset_text::kJoinCircleAtEnds);
        addJoinCircle(f.edpt0, distance);
      }
    }
  }
  log.push_back(offset_text::kPolylineListed);
  return points;
}

void AddRoundedJoins(std::vector<FLWPoint>& points, bool counterClockwise) {
  const std::size_t m = points.size();
  for (std::size_t i = 0; i < m; ++i) {
    FLWPoint& p = points[i];
    const FLWPoint& q = points[i + 1 < m ? i + 1 : 0];
    if (IsNear(p.pt, q.pt, offset_tolerance::kEndsMeet)) continue;
    FPoint2d centre{};
    if (p.arcFlag && !q.arcFlag) centre = q.kijun;
    else if (!p.arcFlag && q.arcFlag) centre = p.kijun;
    else if (!p.arcFlag && !q.arcFlag && IsNear(p.kijun, q.kijun, offset_tolerance::kSameVertex)) centre = p.kijun;
    else continue;
    p.bulge = JoinBulge(centre, p.pt, q.pt, counterClockwise);
  }
}

std::vector<FLWPoint> RemoveCoincidentPoints(const std::vector<FLWPoint>& points) {
  const std::size_t m = points.size();
  std::vector<FLWPoint> kept;
  kept.reserve(m);
  for (std::size_t i = 0; i < m; ++i)
    if (!IsNear(points[i].pt, points[i + 1 < m ? i + 1 : 0].pt, offset_tolerance::kEndsMeet)) kept.push_back(points[i]);
  return kept;
}

std::vector<FLWPoint> OffsetPolylinePoints(const PickedOutline& outline, double distance, DevelopmentLog& log,
                                           const JoinCircleSink& addJoinCircle) {
  std::vector<FLWPoint> points = ListCornerPoints(outline, distance, log, addJoinCircle);
  AddRoundedJoins(points, outline.counterClockwise);
  log.push_back(offset_text::kDuplicatesRemoved);
  return RemoveCoincidentPoints(points);
}

bool DrawOffsetPolyline(CommandContext& ctx, const PickedOutline& outline, double distance) {
  const std::vector<FLWPoint> points =
      OffsetPolylinePoints(outline, distance, ctx.form.Memo1.Lines, [&ctx](const FPoint2d& centre, double radius) {
        Variant c = AutomationPoint(centre[0], centre[1], 0);
        Variant r = radius;
        ctx.document.Get("ModelSpace").Call("AddCircle", Ref(c), Ref(r));
      });

  if (points.size() < 2) return false;
  std::vector<double> xy;
  xy.reserve(2 * points.size());
  for (const FLWPoint& p : points) {
    if (!Finite(p.pt) || !std::isfinite(p.bulge)) return false;
    xy.push_back(p.pt[0]);
    xy.push_back(p.pt[1]);
  }
  Variant vertices = Variant::DoubleArray(std::move(xy));
  Variant polyline = ctx.document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(vertices));
  if (!IsNear(points.front().pt, points.back().pt, offset_tolerance::kEndsMeet)) polyline.Put("Closed", true);
  // A new polyline's bulges are all zero: only the others are set, one call across
  // processes each.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].bulge == 0.0) continue;
    Variant bulge = points[i].bulge;
    polyline.Call("SetBulge", static_cast<std::int32_t>(i), Ref(bulge));
  }
  polyline.Call("Update");
  return true;
}

}  // namespace zelm
