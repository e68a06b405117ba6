/*
 * Reads a picked polyline from the CAD and turns it into the segment, line and arc lists the later
 * stages work on. AcquirePolyline prompts, checks the entity's kind, its coordinates, its closure
 * and its bulges, and gathers them in a PolylineReading. BuildSegmentLists then takes the
 * orientation from RunsCounterClockwise (which may fall back on SignedArea) and the extent from
 * OutlineDiagonal. It appends one record per segment of nonzero length through AppendSegment.
 */
#include "commands/offset/polyline_acquisition.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "commands/offset/offset_texts.h"
#include "commands/offset/offset_tolerances.h"
#include "geometry/arcs.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

bool AllFinite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The segment entry records the new record's position as the list's size before the push, and
// arcEnds grows with arcs, so arcEnds[i] always belongs to arcs[i].
void AppendSegment(PickedOutline& outline, std::int32_t d, const FPoint2d& s, const FPoint2d& t, double bulge) {
  // Each record is made in its place in the list: the lists run to many megabytes.
  if (std::abs(bulge) > offset_tolerance::kStraightBulge) {
    const Arc2d arc = BulgeToArc(s, t, bulge);
    outline.segments.push_back({d, static_cast<std::int32_t>(outline.arcs.size()), -1});
    FArcEnt& a = outline.arcs.emplace_back();
    a.index = d;
    a.center = arc.centre;
    a.hankei0 = arc.radius;
    a.stang0 = arc.start;
    a.edang0 = arc.end;
    // Both directions are kept in arcEnds, so the offset stage steps to the offset ends along the
    // very same cosines and sines.
    const ArcEndDirections ends{DirectionAt(a.stang0), DirectionAt(a.edang0)};
    a.stpt0 = PolarPoint(a.center, ends.start, a.hankei0);
    a.edpt0 = PolarPoint(a.center, ends.end, a.hankei0);
    outline.arcEnds.push_back(ends);
    return;
  }
  outline.segments.push_back({d, -1, static_cast<std::int32_t>(outline.lines.size())});
  FLineEnt& l = outline.lines.emplace_back();
  l.index = d;
  l.stpt0 = s;
  l.edpt0 = t;
  l.revFlag = false;
}

}  // namespace

// Fewer than two vertices is refused even when closed. An open polyline passes only when its last
// vertex repeats its first within kClosingGap per coordinate: ending at (5e-10, 0) after starting
// at (0, 0) passes.
bool IsAcceptedPolyline(const std::vector<FPoint2d>& v, bool closed) {
  if (v.size() < 2) return false;
  if (closed) return true;
  return std::abs(v.front()[0] - v.back()[0]) <= offset_tolerance::kClosingGap &&
         std::abs(v.front()[1] - v.back()[1]) <= offset_tolerance::kClosingGap;
}

double SignedArea(const PolylineReading& polyline) {
  const std::vector<FPoint2d>& v = polyline.vertices;
  const std::size_t n = v.size();
  double area = 0;
  for (std::size_t d = 0; d < n; ++d) {
    const FPoint2d& s = v[d];
    // An open polyline's last vertex pairs with itself: a zero chord and a zero radius, so it adds
    // nothing.
    const FPoint2d& t = d < n - 1 ? v[d + 1] : (polyline.closed ? v[0] : v[n - 1]);
    area += (s[0] * t[1] - t[0] * s[1]) / 2;
    const double bulge = polyline.bulges[d];
    if (std::abs(bulge) <= offset_tolerance::kStraightBulge) continue;
    // The circular segment between chord and arc: on the chord's right for a positive bulge,
    // which widens a counter-clockwise outline.
    const double theta = 4 * std::atan(bulge);
    const double radius = PlaneDistance(s, t) * (1 + bulge * bulge) / (4 * std::abs(bulge));
    area += radius * radius / 2 * (theta - std::sin(theta));
  }
  return area;
}

bool RunsCounterClockwise(const PolylineReading& polyline) {
  const std::vector<FPoint2d>& v = polyline.vertices;
  const bool closed = polyline.closed;
  const std::size_t n = v.size();
  // An open polyline's last vertex repeats its first, so its neighbour before vertex 0 is n-2.
  const std::size_t lastDistinct = closed ? n - 1 : n - 2;
  // Strict < keeps the first of equally low vertices, starting from vertex 0 with neighbours 1 and
  // lastDistinct.
  std::size_t low = 0, next = 1, prev = lastDistinct;
  for (std::size_t d = 1; d < n; ++d) {
    if (v[d][1] < v[low][1]) {
      low = d;
      next = d < n - 1 ? d + 1 : 0;
      prev = d - 1;
    }
  }
  // Only one coincident neighbour is stepped over on each side. The step wraps from 0 to
  // lastDistinct, and from n-1 to the vertex after the repeated first.
  if (IsNear(v[prev], v[low], offset_tolerance::kSameVertex)) prev = prev == 0 ? lastDistinct : prev - 1;
  if (IsNear(v[next], v[low], offset_tolerance::kSameVertex)) next = next == n - 1 ? (closed ? 0 : 1) : next + 1;
  const double towardsNext = DirectionAngle(v[low], v[next]);
  const double towardsPrev = DirectionAngle(v[low], v[prev]);
  // Both neighbours in one direction (two vertices, or a spike): only the arcs can tell.
  if (towardsNext == towardsPrev) return SignedArea(polyline) > 0;
  // Square (0,0), (1,0), (1,1), (0,1): low is 0, next lies at angle 0 and prev at pi/2, so the
  // outline is counter-clockwise.
  return towardsNext < towardsPrev;
}

// Needs at least one vertex; bulges are ignored. (0,0), (3,0), (3,4) gives 5.
double OutlineDiagonal(const std::vector<FPoint2d>& v) {
  FPoint2d least = v.front();
  FPoint2d greatest = v.front();
  for (std::size_t d = 1; d < v.size(); ++d) {
    if (v[d][0] < least[0]) least[0] = v[d][0];
    if (v[d][1] < least[1]) least[1] = v[d][1];
    if (v[d][0] > greatest[0]) greatest[0] = v[d][0];
    if (v[d][1] > greatest[1]) greatest[1] = v[d][1];
  }
  return PlaneDistance(least, greatest);
}

PickedOutline BuildSegmentLists(const PolylineReading& polyline) {
  const std::vector<FPoint2d>& v = polyline.vertices;
  const std::size_t n = v.size();
  PickedOutline outline;
  outline.counterClockwise = RunsCounterClockwise(polyline);
  outline.diagonal = OutlineDiagonal(v);
  // The lists are sized once: growing them copies every record again.
  std::size_t arcs = 0;
  for (double bulge : polyline.bulges)
    if (std::abs(bulge) > offset_tolerance::kStraightBulge) ++arcs;
  outline.segments.reserve(n);
  outline.arcs.reserve(arcs);
  outline.arcEnds.reserve(arcs);
  // An upper bound, because zero-length segments are skipped below.
  outline.lines.reserve(n - arcs);
  for (std::size_t d = 0; d < n; ++d) {
    const FPoint2d& s = v[d];
    // The last vertex of an open polyline repeats the first and starts no segment.
    const FPoint2d& t = d < n - 1 ? v[d + 1] : (polyline.closed ? v[0] : v[n - 1]);
    // Skipped before its bulge is read, so a repeated vertex gives no arc. Segment indices d keep
    // the vertex numbering and may leave gaps.
    if (PlaneDistance(s, t) <= offset_tolerance::kZeroLength) continue;
    AppendSegment(outline, static_cast<std::int32_t>(d), s, t, polyline.bulges[d]);
  }
  return outline;
}

std::optional<PickedOutline> AcquirePolyline(CommandContext& ctx) {
  Variant entity;
  try {
    Variant pickPoint = AutomationPoint();
    ctx.document.Get("Utility").Call("GetEntity", Ref(entity), Ref(pickPoint), offset_text::kPickPrompt);
  } catch (const std::exception&) {
    // Cancelled, or nothing under the pick box.
    entity = Variant();
  }
  // Sent whether or not anything was picked.
  if (!IsAutoCad(ctx.cad.TargetProgId)) ctx.document.Call("SendCommand", EscapeText(1));
  if (!entity.IsObject()) return std::nullopt;
  // Any other entity ends the command without a warning.
  if (entity.Get("EntityName").ToString() != "AcDbPolyline") return std::nullopt;

  const std::vector<double> coordinates = entity.Get("Coordinates").ToDoubles();
  PolylineReading polyline;
  polyline.closed = entity.Get("Closed").ToBool();
  // Nothing sensible can be drawn from a coordinate that is not a number.
  if (!AllFinite(coordinates)) return std::nullopt;
  // Coordinates come as x, y pairs; an odd trailing value is dropped.
  for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2)
    polyline.vertices.push_back({coordinates[i], coordinates[i + 1]});

  if (!IsAcceptedPolyline(polyline.vertices, polyline.closed)) {
    ctx.desktop.ShowMessage(offset_text::kNotClosedMessage, offset_text::kCaption, MessageIcon::Warning,
                            MessageButtons::Ok);
    // The refused path logs the same line as a successful read.
    ctx.form.Memo1.Lines.push_back(offset_text::kAcquired);
    return std::nullopt;
  }
  // One bulge per vertex, an open polyline's repeated last vertex included, so bulges indexes like
  // vertices.
  for (std::size_t d = 0; d < polyline.vertices.size(); ++d)
    polyline.bulges.push_back(entity.Call("GetBulge", static_cast<std::int32_t>(d)).ToDouble());
  if (!AllFinite(polyline.bulges)) return std::nullopt;

  PickedOutline outline = BuildSegmentLists(polyline);
  ctx.form.Memo1.Lines.push_back(offset_text::kAcquired);
  return outline;
}

}  // namespace zelm
