/*
 * Turns drawing pieces into exact edges and answers the geometric questions asked of them. EdgesOf
 * maps segments to line edges, circular conics to arcs of at most about a half turn each, and
 * other conics to chords within a tolerance. BoxOf and DistanceTo rely on that arc size. An edge's
 * parameter is length along a line or angle turned along an arc, and ParamRange, PointAtParam,
 * TangentAt and NearestOn all share it. Crossings finds where two edges meet within eps, while
 * EdgeFromBulge, Reversed and BulgeSegmentArea convert between edges and bulge loops.
 */
#include "simcad/boundary/edges.h"

#include <algorithm>
#include <cmath>

#include "simcad/boundary/tolerances.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad::boundary {

using namespace shape_math;

namespace {

// sqrt of the dot product: several times cheaper than hypot, and no coordinate here comes near
// overflow.
double Norm(Vec2 v) { return std::sqrt(Dot(v, v)); }

// Point at `angle` radians on the circle, measured counter-clockwise from +x.
Vec2 Polar(Vec2 center, double radius, double angle) {
  return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Edge Segment(Vec2 a, Vec2 b) {
  Edge edge;
  edge.start = a;
  edge.end = b;
  return edge;
}

// Fields in Edge's order: ends, arc flag, centre, radius, start angle and signed sweep, where a
// negative sweep runs clockwise.
Edge Arc(Vec2 center, double radius, double start_angle, double sweep) {
  return {Polar(center, radius, start_angle),
          Polar(center, radius, start_angle + sweep),
          true,
          center,
          radius,
          start_angle,
          sweep};
}

void AddCircular(const Conic2& conic, std::vector<Edge>& out) {
  const double radius = Norm(conic.u);
  // A radius of zero or NaN adds nothing.
  if (!(radius > 0.0)) return;
  const double u_angle = std::atan2(conic.u.y, conic.u.x);
  // With v a quarter turn clockwise of u the parameter runs clockwise.
  const double turn = Cross(conic.u, conic.v) > 0.0 ? 1.0 : -1.0;
  const double start = u_angle + turn * conic.start;
  // Sweeps beyond a full turn are cut to one turn, so repeated laps add no repeated arcs.
  const double sweep = turn * std::min(conic.sweep, kTwoPi);
  // Each part spans at most a half turn, give or take the slack. A full circle gives ceil(2) = 2
  // half circles, and 3π/2 gives two arcs of 3π/4. A sweep a hair over π stays one arc instead of
  // becoming two.
  const int parts = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kPi - tolerance::kHalfTurnSlack)));
  for (int i = 0; i < parts; ++i) {
    out.push_back(Arc(conic.center, radius, start + sweep * i / parts, sweep / parts));
  }
}

// A chord spanning dt of the parameter strays at most dt²/8 · max|P''| from the curve, and
// |P''| never exceeds the semi-major axis.
void AddChords(const Conic2& conic, double tolerance, std::vector<Edge>& out) {
  const double semi_major = SemiMajor(conic);
  if (!(semi_major > 0.0)) return;
  // Solving dt²/8 · a = tolerance for dt. With tolerance 1e-6 and a = 1, step ≈ 0.00283, so a full
  // ellipse takes ceil(2221.4) = 2222 chords.
  const double step = std::sqrt(8.0 * tolerance / semi_major);
  // At least one chord, even for a tiny sweep.
  const int count = std::max(1, static_cast<int>(std::ceil(std::min(conic.sweep, kTwoPi) / step)));
  Vec2 from = PointAt(conic, conic.start);
  for (int i = 1; i <= count; ++i) {
    const Vec2 to = PointAt(conic, conic.start + conic.sweep * i / count);
    out.push_back(Segment(from, to));
    from = to;
  }
}

// Angle from the arc's start in its direction of travel, in [0, 2π).
double TurnFromStart(const Edge& arc, double angle) {
  // fmod keeps the sign of its argument, so a result in (-2π, 0) is moved up one turn. Example: a
  // counter-clockwise arc starting at 3 rad, asked about -3 rad, gives -6 + 2π ≈ 0.283.
  double turn = std::fmod((angle - arc.start_angle) * (arc.sweep < 0.0 ? -1.0 : 1.0), kTwoPi);
  if (turn < 0.0) turn += kTwoPi;
  return turn;
}

void KeepIfOnBoth(const Edge& a, const Edge& b, Vec2 p, double eps, std::vector<Vec2>& out) {
  // Candidates come from the whole line or circle; only those within eps of both actual pieces are
  // kept.
  if (DistanceTo(a, p) <= eps && DistanceTo(b, p) <= eps) out.push_back(p);
}

void SegmentSegment(const Edge& a, const Edge& b, double eps, std::vector<Vec2>& out) {
  const Vec2 r = a.end - a.start;
  const Vec2 s = b.end - b.start;
  const double den = Cross(r, s);
  // Lines whose angle has a sine of at most kParallel, including collinear ones, give no point
  // here.
  if (std::abs(den) <= tolerance::kParallel * Norm(r) * Norm(s)) return;
  const Vec2 w = b.start - a.start;
  // t runs along a and u along b, each 0 at its start and 1 at its end.
  const double t = Cross(w, s) / den;
  const double u = Cross(w, r) / den;
  // Converts eps into a fraction of each length. A segment of length 10 with eps 1e-9 allows t
  // down to -1e-10.
  const double slack_t = eps / Norm(r);
  const double slack_u = eps / Norm(s);
  if (t < -slack_t || t > 1.0 + slack_t || u < -slack_u || u > 1.0 + slack_u) return;
  // Clamping pulls a point found just past an end back onto a's end.
  out.push_back(a.start + r * std::clamp(t, 0.0, 1.0));
}

void SegmentArc(const Edge& segment, const Edge& arc, double eps, std::vector<Vec2>& out) {
  const Vec2 d = segment.end - segment.start;
  const double length = Norm(d);
  const Vec2 dir = d * (1.0 / length);
  const Vec2 to_center = arc.center - segment.start;
  // Foot of the perpendicular from the centre onto the segment's line; off is the centre's
  // distance from that line.
  const Vec2 foot = segment.start + dir * Dot(to_center, dir);
  const double off = std::abs(Cross(dir, to_center));
  if (off > arc.radius + eps) return;
  // A line within eps of tangent meets the circle once, at the foot.
  if (std::abs(off - arc.radius) <= eps) {
    KeepIfOnBoth(segment, arc, foot, eps, out);
    return;
  }
  // Half the chord the line cuts from the circle. Radius 5 at distance 3 gives 4, so the
  // candidates lie 4 either side of the foot.
  const double half = std::sqrt(arc.radius * arc.radius - off * off);
  KeepIfOnBoth(segment, arc, foot + dir * half, eps, out);
  KeepIfOnBoth(segment, arc, foot - dir * half, eps, out);
}

void ArcArc(const Edge& a, const Edge& b, double eps, std::vector<Vec2>& out) {
  const Vec2 between = b.center - a.center;
  const double d = Norm(between);
  // One circle: overlaps are split at the arcs' ends.
  if (d <= eps && std::abs(a.radius - b.radius) <= eps) return;
  // Same centre but different radii: the circles never meet.
  if (d == 0.0) return;
  // Too far apart, or one circle inside the other: no meeting.
  if (d > a.radius + b.radius + eps || d < std::abs(a.radius - b.radius) - eps) return;
  const Vec2 dir = between * (1.0 / d);
  // Touching from outside: one point on a at distance a.radius towards b.
  if (std::abs(d - (a.radius + b.radius)) <= eps) {
    KeepIfOnBoth(a, b, a.center + dir * a.radius, eps, out);
    return;
  }
  // Touching from inside: the point lies towards b's centre when a is the larger circle, and away
  // from it otherwise.
  if (std::abs(d - std::abs(a.radius - b.radius)) <= eps) {
    const double side = a.radius >= b.radius ? 1.0 : -1.0;
    KeepIfOnBoth(a, b, a.center + dir * (side * a.radius), eps, out);
    return;
  }
  // Distance from a's centre to the line through both meeting points. Radii 5 and 5 with centres 6
  // apart give along = 3 and half = 4.
  const double along = (d * d + a.radius * a.radius - b.radius * b.radius) / (2.0 * d);
  // The max absorbs rounding that would make the root negative near tangency.
  const double half = std::sqrt(std::max(0.0, a.radius * a.radius - along * along));
  const Vec2 mid = a.center + dir * along;
  const Vec2 perp{-dir.y, dir.x};
  KeepIfOnBoth(a, b, mid + perp * half, eps, out);
  KeepIfOnBoth(a, b, mid - perp * half, eps, out);
}

}  // namespace

std::vector<Edge> EdgesOf(const std::vector<Piece2>& pieces, double chord_tolerance) {
  std::vector<Edge> edges;
  edges.reserve(pieces.size());
  for (const Piece2& piece : pieces) {
    if (const auto* segment = std::get_if<Segment2>(&piece)) {
      // Zero-length and non-finite segments add nothing.
      if (Finite(segment->start) && Finite(segment->end) && segment->start != segment->end) {
        edges.push_back(Segment(segment->start, segment->end));
      }
    } else if (const auto* conic = std::get_if<Conic2>(&piece)) {
      // Conics with non-finite data or no positive sweep are skipped; pieces of any other kind add
      // no edge.
      if (!Finite(conic->center) || !Finite(conic->u) || !Finite(conic->v) || !std::isfinite(conic->start) ||
          !std::isfinite(conic->sweep) || !(conic->sweep > 0.0)) {
        continue;
      }
      if (IsCircular(*conic)) {
        AddCircular(*conic, edges);
      } else {
        AddChords(*conic, chord_tolerance, edges);
      }
    }
  }
  return edges;
}

Edge EdgeFromBulge(Vec2 a, Vec2 b, double bulge) {
  if (bulge == 0.0) return Segment(a, b);
  // The bulge is tan(θ/4) of the signed turn θ: bulge 1 is a counter-clockwise half turn, and -1 a
  // clockwise one.
  const double turn = 4.0 * std::atan(bulge);
  const Vec2 chord = b - a;
  const double length = Norm(chord);
  // The centre lies off the chord's midpoint by (c/2)·cot(θ/2), to the left for a
  // counter-clockwise turn.
  const double off = length / 2.0 / std::tan(turn / 2.0);
  const Vec2 mid = (a + b) * 0.5;
  const Vec2 left = Vec2{-chord.y, chord.x} * (1.0 / length);
  const Vec2 center = mid + left * off;
  const double radius = length / (2.0 * std::abs(std::sin(turn / 2.0)));
  const Vec2 from = a - center;
  // The start angle is measured at a, and the sweep is the signed turn, matching Arc's layout.
  Edge edge{a, b, true, center, radius, std::atan2(from.y, from.x), turn};
  return edge;
}

Edge Reversed(const Edge& edge) {
  Edge back = edge;
  back.start = edge.end;
  back.end = edge.start;
  // A reversed arc starts at the old end angle and turns the other way, so its parameter t names
  // the old parameter ParamRange − t.
  back.start_angle = edge.start_angle + edge.sweep;
  back.sweep = -edge.sweep;
  return back;
}

Box2 BoxOf(const Edge& edge) {
  Box2 box{{std::min(edge.start.x, edge.end.x), std::min(edge.start.y, edge.end.y)},
           {std::max(edge.start.x, edge.end.x), std::max(edge.start.y, edge.end.y)}};
  if (!edge.arc) return box;
  // An axis direction lies within an arc of at most half a circle when it lies on the inner side
  // of both end radii.
  const double side = edge.sweep < 0.0 ? -1.0 : 1.0;
  const Vec2 a = edge.start - edge.center;
  const Vec2 b = edge.end - edge.center;
  // Example: a counter-clockwise quarter arc from (1,0) to (0,1) about the origin passes +x and +y
  // but not -x or -y.
  auto within = [&](Vec2 axis) { return Cross(a, axis) * side >= 0.0 && Cross(axis, b) * side >= 0.0; };
  if (within({1.0, 0.0})) box.max.x = edge.center.x + edge.radius;
  if (within({0.0, 1.0})) box.max.y = edge.center.y + edge.radius;
  if (within({-1.0, 0.0})) box.min.x = edge.center.x - edge.radius;
  if (within({0.0, -1.0})) box.min.y = edge.center.y - edge.radius;
  return box;
}

// Parameters run from 0 to this value: radians turned along an arc, or length along a line.
double ParamRange(const Edge& edge) { return edge.arc ? std::abs(edge.sweep) : Norm(edge.end - edge.start); }

Vec2 PointAtParam(const Edge& edge, double param) {
  if (edge.arc) {
    // The parameter is the angle turned from start_angle in the direction of travel.
    return Polar(edge.center, edge.radius, edge.start_angle + (edge.sweep < 0.0 ? -param : param));
  }
  const Vec2 d = edge.end - edge.start;
  return edge.start + d * (param / Norm(d));
}

Vec2 TangentAt(const Edge& edge, double param) {
  if (edge.arc) {
    const double turn = edge.sweep < 0.0 ? -1.0 : 1.0;
    const double angle = edge.start_angle + turn * param;
    // Unit tangent in the direction of travel: the counter-clockwise perpendicular of the radius,
    // reversed for a clockwise arc.
    return Vec2{-std::sin(angle), std::cos(angle)} * turn;
  }
  const Vec2 d = edge.end - edge.start;
  return d * (1.0 / Norm(d));
}

Foot NearestOn(const Edge& edge, Vec2 p) {
  if (!edge.arc) {
    const Vec2 d = edge.end - edge.start;
    const double length2 = Dot(d, d);
    // Projection clamped to the ends; the parameter returned is in length units, like ParamRange.
    const double t = length2 > 0.0 ? std::clamp(Dot(p - edge.start, d) / length2, 0.0, 1.0) : 0.0;
    const Vec2 point = edge.start + d * t;
    return {t * std::sqrt(length2), point, Norm(p - point)};
  }
  const Vec2 from_center = p - edge.center;
  const double reach = std::abs(edge.sweep);
  const double turn = TurnFromStart(edge, std::atan2(from_center.y, from_center.x));
  if (turn <= reach) {
    const Vec2 point = PointAtParam(edge, turn);
    return {turn, point, std::abs(Norm(from_center) - edge.radius)};
  }
  // Outside the arc's angles the nearest point is the nearer end.
  const double to_start = Norm(p - edge.start);
  const double to_end = Norm(p - edge.end);
  return to_start <= to_end ? Foot{0.0, edge.start, to_start} : Foot{reach, edge.end, to_end};
}

// Gives the same distance as NearestOn without atan2 or fmod. The cross-product angle test holds
// for arcs of at most a half turn.
double DistanceTo(const Edge& edge, Vec2 p) {
  if (!edge.arc) {
    const Vec2 d = edge.end - edge.start;
    const Vec2 w = p - edge.start;
    const double length2 = Dot(d, d);
    const double t = length2 > 0.0 ? std::clamp(Dot(w, d) / length2, 0.0, 1.0) : 0.0;
    const Vec2 off = w - d * t;
    return std::sqrt(Dot(off, off));
  }
  // Within the arc's angles: on the inner side of both end radii.
  const Vec2 from_center = p - edge.center;
  const double side = edge.sweep < 0.0 ? -1.0 : 1.0;
  if (side * Cross(edge.start - edge.center, from_center) >= 0.0 &&
      side * Cross(from_center, edge.end - edge.center) >= 0.0) {
    return std::abs(std::sqrt(Dot(from_center, from_center)) - edge.radius);
  }
  const Vec2 to_start = p - edge.start;
  const Vec2 to_end = p - edge.end;
  return std::sqrt(std::min(Dot(to_start, to_start), Dot(to_end, to_end)));
}

void Crossings(const Edge& a, const Edge& b, double eps, std::vector<Vec2>& out) {
  const std::size_t first = out.size();
  // SegmentArc takes the segment first, so a mixed pair is passed in that order whichever side
  // holds the arc.
  if (!a.arc && !b.arc) {
    SegmentSegment(a, b, eps, out);
  } else if (!a.arc) {
    SegmentArc(a, b, eps, out);
  } else if (!b.arc) {
    SegmentArc(b, a, eps, out);
  } else {
    ArcArc(a, b, eps, out);
  }
  if (out.size() == first) return;
  // Curves that meet at a small angle place their crossing badly along their tangents (eps across
  // them is eps / sin(angle) along): two large arcs that meet at a thin lens's tip cross 1e-4
  // from it. A crossing from which the curves run within eps of each other to an end where they
  // meet is that end's meeting, which the end splits on its own. Between two meetings the gap
  // between lines and arcs is widest midway.
  Vec2 meetings[4];
  // At most four: each end of either edge that lies within eps of the other edge.
  int count = 0;
  for (const Vec2 q : {a.start, a.end}) {
    if (DistanceTo(b, q) <= eps) meetings[count++] = q;
  }
  for (const Vec2 q : {b.start, b.end}) {
    if (DistanceTo(a, q) <= eps) meetings[count++] = q;
  }
  if (count == 0) return;
  // A crossing p is dropped when the midpoint between p and some meeting q lies within eps of both
  // edges.
  const auto same_meeting = [&](Vec2 p) {
    return std::any_of(meetings, meetings + count, [&](Vec2 q) {
      const Vec2 middle = (p + q) * 0.5;
      return DistanceTo(a, middle) <= eps && DistanceTo(b, middle) <= eps;
    });
  };
  // Only the points added by this call are filtered.
  out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), same_meeting), out.end());
}

double BulgeSegmentArea(Vec2 a, Vec2 b, double bulge) {
  if (bulge == 0.0) return 0.0;
  // The area between the chord and the arc is r²(θ − sin θ)/2. Bulge 1 on a chord of 2 gives θ =
  // π, r = 1 and area π/2, a half disc; the sign follows the bulge.
  const double turn = 4.0 * std::atan(std::abs(bulge));
  const double half_chord = Norm(b - a) / 2.0;
  const double radius = half_chord / std::sin(turn / 2.0);
  const double area = radius * radius * (turn - std::sin(turn)) / 2.0;
  return bulge > 0.0 ? area : -area;
}

}  // namespace zelm::simcad::boundary
