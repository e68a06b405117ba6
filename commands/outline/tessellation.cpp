/*
 * Turns the read polylines, arcs, circles and ellipses into segments appended to LineEnts, with
 * raised copies and vertical edges for entities with thickness. It also estimates beforehand how
 * many segments a division angle will make. ExplodePolylines adds its bulged pieces to ArcEnts, so
 * it has to run before ArcsToLines for them to become segments. Loop counts pass through
 * ChordCount, which throws std::length_error instead of looping without end or allocating without
 * bound.
 */
#include "commands/outline/tessellation.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "geometry/arcs.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

constexpr TAcadPoint kWorldZ{0, 0, 1};

// A new segment as the tessellation appends it: id 0, flat, world normal.
TLineEnt Segment(const TAcadPoint& st, const TAcadPoint& ed, const TAcadPoint& code210 = kWorldZ) {
  // atumi stays 0, so a generated segment is never extruded again.
  TLineEnt s;
  s.st = st;
  s.ed = ed;
  s.code210 = code210;
  return s;
}

TAcadPoint Plus(const TAcadPoint& p, double t, const TAcadPoint& n) {
  return {p.x + t * n.x, p.y + t * n.y, p.z + t * n.z};
}

TAcadPoint Normalise(const TAcadPoint& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back unchanged instead of being divided by zero.
  if (len > 0) return {v.x / len, v.y / len, v.z / len};
  return v;
}

TAcadPoint Cross(const TAcadPoint& a, const TAcadPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// An elliptic arc runs counter-clockwise from its start parameter to its end one, through
// the parameter 0 when the end is the smaller one: the end as a parameter past the start.
double EllipseEnd(const TEllipseEnt& e) { return e.owari < e.kaisi ? e.owari + kTwoPi : e.owari; }

// The loop counts come from truncating a quotient of angles; a count no memory could hold
// (or no number at all) ends the command rather than the process.
std::int64_t ChordCount(double quotient) {
  // A zero division angle gives an infinite or NaN quotient and throws. A 360-degree sweep at 1e-7
  // degrees is 3.6e9 chords and throws too; a negative quotient gives 0.
  if (std::isnan(quotient) || quotient >= 1e9) throw std::length_error("too many chords for the division angle");
  return quotient <= 0 ? 0 : static_cast<std::int64_t>(quotient);
}

void ExplodeOne(const TLwpEnt& h, std::vector<TLwpEle> v, OutlineLists& lists) {
  // A closed polyline repeats its first vertex at the end, so the loop also makes the closing
  // piece, with the last vertex's bulge.
  if ((h.code70 & 1) != 0 && !v.empty()) v.push_back(v[0]);
  std::int64_t first = -1, last = -1;
  // Each pair of consecutive vertices gives one piece: an arc record for a bulge, otherwise a line
  // in the polyline's normal.
  for (std::size_t k = 0; k + 1 < v.size(); ++k) {
    const double b = v[k].code42;
    if (b != 0) {
      const AcadArc arc = BulgeToArc(v[k].code10, v[k + 1].code10, b);
      TArcEnt a;
      a.center = arc.centre;
      a.hankei = arc.radius;
      a.stdeg = RadToDeg(arc.start);
      a.eddeg = RadToDeg(arc.end);
      a.atumi = h.atumi;
      a.code210 = h.code210;
      lists.ArcEnts.push_back(a);
    } else {
      lists.LineEnts.push_back(Segment(v[k].code10, v[k + 1].code10, h.code210));
      // The straight pieces are contiguous in LineEnts because the arcs of this loop go to
      // ArcEnts, so first..last spans them exactly.
      const auto index = static_cast<std::int64_t>(lists.LineEnts.size()) - 1;
      if (first < 0) first = index;
      last = index;
    }
  }
  const double t = h.atumi;
  // Only the straight pieces are thickened here; the arcs carry atumi into ArcsToLines, which
  // thickens them there.
  if (first < 0 || t == 0) return;
  for (std::int64_t p = first; p <= last; ++p) {
    // Copied by value, because the push_backs below may reallocate LineEnts.
    const TLineEnt piece = lists.LineEnts[static_cast<std::size_t>(p)];
    TLineEnt top = piece;
    // Each piece gets a copy raised by t in z and a vertical edge at each end, so two neighbouring
    // pieces both add the edge at their shared vertex.
    top.st.z += t;
    top.ed.z += t;
    TLineEnt startEdge = piece;
    startEdge.ed = startEdge.st;
    startEdge.ed.z += t;
    TLineEnt endEdge = piece;
    endEdge.st = endEdge.ed;
    endEdge.st.z += t;
    lists.LineEnts.push_back(top);
    lists.LineEnts.push_back(startEdge);
    lists.LineEnts.push_back(endEdge);
  }
}

}  // namespace

void ExtrudeLines(OutlineLists& lists) {
  // The count is taken first, so the segments appended here are not visited.
  const std::size_t count = lists.LineEnts.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TLineEnt line = lists.LineEnts[i];
    const double t = line.atumi;
    if (t == 0) continue;
    const TAcadPoint& n = line.code210;
    // Example: (0,0,0)-(1,0,0) with t 2 and normal z adds (0,0,2)-(1,0,2), (0,0,0)-(0,0,2) and
    // (1,0,0)-(1,0,2).
    lists.LineEnts.push_back(Segment(Plus(line.st, t, n), Plus(line.ed, t, n)));
    lists.LineEnts.push_back(Segment(line.st, Plus(line.st, t, n)));
    lists.LineEnts.push_back(Segment(line.ed, Plus(line.ed, t, n)));
    // The original is set back to the world normal and no thickness, so it is not extruded a
    // second time.
    lists.LineEnts[i].code210 = kWorldZ;
    lists.LineEnts[i].atumi = 0;
  }
}

namespace literal {
void ExplodePolylines(OutlineLists& lists) {
  for (const TLwpEnt& h : lists.LwpEnts) {
    // Scans all of LwpEles for every polyline.
    std::vector<TLwpEle> v;
    for (const TLwpEle& e : lists.LwpEles)
      if (e.hand == h.hand) v.push_back(e);
    ExplodeOne(h, std::move(v), lists);
  }
}
}  // namespace literal

namespace fast {
void ExplodePolylines(OutlineLists& lists) {
  std::unordered_map<std::string, std::vector<std::size_t>> byHandle;
  // One pass groups vertex indices by handle in LwpEles order, so each polyline gets the same
  // vertices, in the same order, as the literal scan.
  for (std::size_t i = 0; i < lists.LwpEles.size(); ++i) byHandle[lists.LwpEles[i].hand].push_back(i);
  for (const TLwpEnt& h : lists.LwpEnts) {
    std::vector<TLwpEle> v;
    if (const auto found = byHandle.find(h.hand); found != byHandle.end())
      for (std::size_t i : found->second) v.push_back(lists.LwpEles[i]);
    ExplodeOne(h, std::move(v), lists);
  }
}
}  // namespace fast

void ArcsToLines(OutlineLists& lists, double deg) {
  for (const TArcEnt& arc : lists.ArcEnts) {
    const TAcadPoint c = arc.center;
    const double r = arc.hankei;
    const double a = DegToRad(arc.stdeg);
    const double b = DegToRad(arc.eddeg);
    // Counter-clockwise sweep in radians: 350° to 10° gives 20°.
    const double sweep = a > b ? b + kTwoPi - a : b - a;
    // Example: a 95° sweep at 10° gives n 9, so chords end at 10° to 90° past the start, plus a
    // last chord of 5°.
    const std::int64_t n = ChordCount(sweep / DegToRad(deg));

    const std::size_t j0 = lists.LineEnts.size();
    // Each loop step ends the current chord at p and starts the next one at p, so neighbouring
    // chords share exact endpoints.
    lists.LineEnts.push_back(Segment(PolarPoint(c, a, r), {}, arc.code210));
    double g = arc.stdeg + deg;
    for (std::int64_t k = 0; k < n; ++k) {
      const TAcadPoint p = PolarPoint(c, DegToRad(g), r);
      lists.LineEnts.back().ed = p;
      lists.LineEnts.push_back(Segment(p, {}, arc.code210));
      g += deg;
    }
    // The last chord ends exactly at the arc's end.
    lists.LineEnts.back().ed = PolarPoint(c, b, r);
    const std::size_t j1 = lists.LineEnts.size() - 1;

    const double t = arc.atumi;
    if (t == 0) continue;
    // The arc's thickness is taken along z: its chords, indices j0 to j1, are copied raised by t.
    for (std::size_t j = j0; j <= j1; ++j) {
      TLineEnt top = lists.LineEnts[j];
      top.st.z += t;
      top.ed.z += t;
      lists.LineEnts.push_back(top);
    }
    // A vertical edge at the start of every chord, then one more at the end of the last chord.
    for (std::size_t j = j0; j <= j1; ++j) {
      TLineEnt edge = lists.LineEnts[j];
      edge.ed = edge.st;
      edge.ed.z += t;
      lists.LineEnts.push_back(edge);
    }
    TLineEnt endEdge = lists.LineEnts[j1];
    endEdge.st = endEdge.ed;
    endEdge.ed.z += t;
    lists.LineEnts.push_back(endEdge);
  }
}

TAcadPoint OcsToWcs(const TAcadPoint& p, const TAcadPoint& n) {
  const TAcadPoint z = Normalise(n);
  // A normal within 1/64 of the z axis in both x and y takes world y as the helper axis, any other
  // takes world z; then x = helper × normal and y = normal × x.
  const TAcadPoint w = (std::abs(z.x) < 1.0 / 64 && std::abs(z.y) < 1.0 / 64) ? TAcadPoint{0, 1, 0}
                                                                              : TAcadPoint{0, 0, 1};
  const TAcadPoint x = Normalise(Cross(w, z));
  const TAcadPoint y = Normalise(Cross(z, x));
  // The point's x, y and z are taken along the x axis, the y axis and the normal.
  return {p.x * x.x + p.y * y.x + p.z * z.x, p.x * x.y + p.y * y.y + p.z * z.y, p.x * x.z + p.y * y.z + p.z * z.z};
}

void CirclesToLines(OutlineLists& lists, double deg) {
  if (lists.CircleEnts.empty()) return;
  // Example: deg 10 gives 36 − 0.5 = 35.5, so 35 points at 10° to 350°, 34 chords between them and
  // a closing chord from 350° to 10°.
  const std::int64_t n = ChordCount(kTwoPi / DegToRad(deg) - 0.5);
  // A division angle above 240 degrees gives no point, so circles add no segments.
  if (n == 0) return;
  // One buffer serves every circle, since n depends on deg alone.
  std::vector<TAcadPoint> p(static_cast<std::size_t>(n));
  for (const TCircleEnt& circle : lists.CircleEnts) {
    double g = deg;
    for (std::size_t k = 0; k < p.size(); ++k) {
      // Each point is made in the circle's plane, turned into world space by its normal, then
      // shifted by the centre as stored.
      const TAcadPoint local = OcsToWcs(PolarPoint(TAcadPoint{}, DegToRad(g), circle.hankei), circle.code210);
      p[k] = {local.x + circle.center.x, local.y + circle.center.y, local.z + circle.center.z};
      g += deg;
    }
    for (std::size_t k = 0; k + 1 < p.size(); ++k) lists.LineEnts.push_back(Segment(p[k], p[k + 1]));
    lists.LineEnts.push_back(Segment(p.back(), p[0]));
  }
}

void EllipsesToLines(OutlineLists& lists, double deg, double tol) {
  const double step = DegToRad(deg);
  for (const TEllipseEnt& e : lists.EllipseEnts) {
    const double radius = e.hankei;
    const double ratio = e.henpei;
    const TAcadPoint u = Normalise(e.majorAxis);
    // With normal z and u along x, v is −y; the negated minor offset then makes the parameter run
    // counter-clockwise from u.
    const TAcadPoint v = Cross(u, e.code210);
    const auto at = [&](double t) {
      const TAcadPoint local = PolarPoint(TAcadPoint{}, t, radius);
      const double x = local.x;
      const double y = -local.y * ratio;
      return TAcadPoint{e.center.x + x * u.x + y * v.x, e.center.y + x * u.y + y * v.y, e.center.z + x * u.z + y * v.z};
    };
    const double end = EllipseEnd(e);
    double t = e.kaisi;
    TAcadPoint prev = at(t);
    // Steps of deg from kaisi; the last step is cut short to land exactly on the end.
    while (t < end) {
      const double next = t + step;
      // A parameter so large that the step no longer moves it would never reach the end.
      if (next == t) break;
      t = next > end ? end : next;
      const TAcadPoint p = at(t);
      // A chord shorter than tol on every axis is dropped, but prev still moves on, so the next
      // chord starts at the dropped chord's end.
      const bool tiny = std::abs(p.x - prev.x) < tol && std::abs(p.y - prev.y) < tol && std::abs(p.z - prev.z) < tol;
      if (!tiny) lists.LineEnts.push_back(Segment(prev, p));
      prev = p;
    }
  }
}

// LineEnts, LwpEles, FaceEnts, PointEnts and the work lists stay.
void ClearEntityLists(OutlineLists& lists) {
  lists.ArcEnts.clear();
  lists.CircleEnts.clear();
  lists.EllipseEnts.clear();
  lists.LwpEnts.clear();
  lists.TextEnts.clear();
  lists.InsertEnts.clear();
}

// Counts in doubles, so a tiny angle gives a huge estimate instead of an overflowing count.
double TessellationSize(const OutlineLists& lists, double deg) {
  const double step = DegToRad(deg);
  double size = 0;
  // A thick line makes four segments.
  for (const TLineEnt& line : lists.LineEnts) size += line.atumi != 0 ? 4 : 1;
  bool thickPolyline = false;
  for (const TLwpEnt& h : lists.LwpEnts) thickPolyline = thickPolyline || h.atumi != 0;
  // If any polyline has thickness, every polyline piece counts four times.
  const double perPiece = thickPolyline ? 4 : 1;
  size += static_cast<double>(lists.LwpEnts.size()) * perPiece;
  for (const TLwpEle& v : lists.LwpEles)
    size += v.code42 == 0 ? perPiece : (4 * std::abs(std::atan(v.code42)) / step + 2) * perPiece;
  for (const TArcEnt& arc : lists.ArcEnts) {
    const double a = DegToRad(arc.stdeg);
    const double b = DegToRad(arc.eddeg);
    const double sweep = a > b ? b + kTwoPi - a : b - a;
    // A thick arc makes its chords, their raised copies and their edges: about three times the
    // chords.
    size += (std::abs(sweep) / step + 2) * (arc.atumi != 0 ? 3 : 1);
  }
  // Each circle makes about 2π / step chords.
  size += static_cast<double>(lists.CircleEnts.size()) * (kTwoPi / step);
  for (const TEllipseEnt& e : lists.EllipseEnts)
    if (EllipseEnd(e) > e.kaisi) size += (EllipseEnd(e) - e.kaisi) / step + 2;
  return size;
}

}  // namespace zelm
