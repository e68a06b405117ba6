/*
 * Measures the box of the read entities' finite extents and derives from it a frame centred on
 * that box, with its larger side scaled to kReferenceSize. It then moves every entity list into
 * the frame, and maps single points both ways. ReferenceFrameOf must see the entities before
 * ToReference changes them; MoveToReference calls them in that order.
 */
#include "commands/outline/reference_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "geometry/arcs.h"
#include "geometry/box.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

// Only finite extents count: a broken entity must not decide the size of the others.
void AddFinite(Box& box, double x, double y) {
  if (std::isfinite(x) && std::isfinite(y)) box.Add(x, y);
}

// Cosine and sine of 0, 90, 180 and 270 degrees: the four axis points of a circle.
constexpr double kAxisCos[4] = {1, 0, -1, 0};
constexpr double kAxisSin[4] = {0, 1, 0, -1};

void AddDisc(Box& box, const TAcadPoint& c, double r) {
  // A negative radius reaches as far as its absolute value; an infinite or NaN one adds nothing.
  r = std::abs(r);
  if (!std::isfinite(r)) return;
  AddFinite(box, c.x - r, c.y - r);
  AddFinite(box, c.x + r, c.y + r);
}

// An arc counter-clockwise from `start` to `end` degrees: its ends and the points of its
// circle at the axis directions that it passes. (An arc of a huge circle must not count as
// the whole circle: a nearly straight arc would make the drawing seem huge.)
void AddArc(Box& box, const TAcadPoint& c, double r, double start, double end) {
  const TAcadPoint a = PolarPoint(c, DegToRad(start), r), b = PolarPoint(c, DegToRad(end), r);
  AddFinite(box, a.x, a.y);
  AddFinite(box, b.x, b.y);
  // Counter-clockwise sweep: start 350 and end 10 give 20; equal start and end give 0, so only the
  // arc's ends count.
  const double sweep = start > end ? end + 360 - start : end - start;
  for (int k = 0; k < 4; ++k) {
    // How far counter-clockwise past start axis k lies, folded into [0, 360): for start 350 and k
    // 0 that is 10, within a sweep of 20, so the point at angle 0 counts.
    const double past = std::fmod(std::fmod(90.0 * k - start, 360) + 360, 360);
    if (past <= sweep) AddFinite(box, c.x + r * kAxisCos[k], c.y + r * kAxisSin[k]);
  }
}

void AddPiece(Box& box, const TAcadPoint& p, const TAcadPoint& q, double bulge) {
  AddFinite(box, p.x, p.y);
  AddFinite(box, q.x, q.y);
  // A straight piece is covered by its two ends.
  if (bulge == 0) return;
  const AcadArc arc = BulgeToArc(p, q, bulge);
  AddArc(box, arc.centre, arc.radius, RadToDeg(arc.start), RadToDeg(arc.end));
}

TAcadPoint Scaled(const TAcadPoint& v, const ReferenceFrame& f) {
  return {v.x / f.scale, v.y / f.scale, v.z / f.scale};
}

}  // namespace

ReferenceFrame ReferenceFrameOf(const OutlineLists& lists) {
  Box box;
  for (const TLineEnt& s : lists.LineEnts) {
    AddFinite(box, s.st.x, s.st.y);
    AddFinite(box, s.ed.x, s.ed.y);
    // A line with thickness also reaches its ends moved by atumi along code210.
    if (s.atumi == 0) continue;
    const TAcadPoint& n = s.code210;
    AddFinite(box, s.st.x + s.atumi * n.x, s.st.y + s.atumi * n.y);
    AddFinite(box, s.ed.x + s.atumi * n.x, s.ed.y + s.atumi * n.y);
  }
  for (const TCircleEnt& c : lists.CircleEnts) AddDisc(box, c.center, c.hankei);
  for (const TArcEnt& a : lists.ArcEnts) AddArc(box, a.center, a.hankei, a.stdeg, a.eddeg);
  for (const TEllipseEnt& e : lists.EllipseEnts) {
    const TAcadPoint& n = e.code210;
    // The minor reach is the axis ratio times the length of code210. The disc takes the major
    // radius, widened when that product exceeds 1, so the ellipse counts whole whatever its start
    // and end parameters.
    const double minorReach = std::abs(e.henpei) * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    AddDisc(box, e.center, e.hankei * std::max(1.0, minorReach));
  }
  std::unordered_map<std::string, bool> closed;
  // A handle listed twice keeps the flags of its later record.
  for (const TLwpEnt& h : lists.LwpEnts) closed[h.hand] = (h.code70 & 1) != 0;
  // A polyline's vertices follow one another in LwpEles; the last one's piece leads back
  // to the first when the polyline is closed.
  const std::vector<TLwpEle>& v = lists.LwpEles;
  // Each run of consecutive vertices with one hand is one polyline; a hand that comes back after
  // another hand starts a new run.
  for (std::size_t first = 0; first < v.size();) {
    std::size_t last = first;
    while (last + 1 < v.size() && v[last + 1].hand == v[first].hand) ++last;
    for (std::size_t k = first; k < last; ++k) AddPiece(box, v[k].code10, v[k + 1].code10, v[k].code42);
    const auto found = closed.find(v[first].hand);
    // The closing piece takes the last vertex's bulge only for a closed polyline; for an open one
    // it is straight between points already added, so nothing changes.
    AddPiece(box, v[last].code10, v[first].code10, found != closed.end() && found->second ? v[last].code42 : 0);
    first = last + 1;
  }

  ReferenceFrame frame;
  // Without any finite extent the default frame, origin 0 and scale 1, leaves the entities where
  // they are.
  if (box.IsEmpty()) return frame;
  // Halves are added separately so that the midpoint of a box near the largest doubles does not
  // overflow.
  frame.originX = box.minX / 2 + box.maxX / 2;
  frame.originY = box.minY / 2 + box.maxY / 2;
  const double size = std::max(box.Width(), box.Height());
  // Example: a box 500 by 2000 gives scale 2000 / 1000 = 2. A zero or infinite size keeps scale 1.
  if (size > 0 && std::isfinite(size)) frame.scale = size / kReferenceSize;
  // The largest magnitude of any box coordinate, in drawing units.
  const double largest = std::max({-box.minX, box.maxX, -box.minY, box.maxY});
  // Example: largest 1e6 and scale 1 give 32 × 2.2e-16 × 1e6 ≈ 7e-9, above 1e-9, so the rounding
  // decides the tolerance.
  frame.tolerance = std::max(kOutlineTolerance, kRoundingUlps * DBL_EPSILON * largest / frame.scale);
  return frame;
}

void ToReference(OutlineLists& lists, const ReferenceFrame& f) {
  // Normals, angles, bulges and axis ratios do not change under a uniform scale and are left as
  // they are.
  for (TLineEnt& s : lists.LineEnts) {
    s.st = ToReference(s.st, f);
    s.ed = ToReference(s.ed, f);
    // Thickness, radii and elevations are lengths: they are scaled but not moved.
    s.atumi /= f.scale;
  }
  for (TCircleEnt& c : lists.CircleEnts) {
    c.center = ToReference(c.center, f);
    c.hankei /= f.scale;
    c.atumi /= f.scale;
  }
  for (TArcEnt& a : lists.ArcEnts) {
    a.center = ToReference(a.center, f);
    a.hankei /= f.scale;
    a.atumi /= f.scale;
  }
  for (TEllipseEnt& e : lists.EllipseEnts) {
    e.center = ToReference(e.center, f);
    // The major axis is a vector from the centre, so it is scaled but not moved by the origin.
    e.majorAxis = Scaled(e.majorAxis, f);
    e.hankei /= f.scale;
  }
  for (TLwpEnt& h : lists.LwpEnts) {
    h.code38 /= f.scale;
    h.code39 /= f.scale;
    h.atumi /= f.scale;
  }
  for (TLwpEle& e : lists.LwpEles) e.code10 = ToReference(e.code10, f);
}

ReferenceFrame MoveToReference(OutlineLists& lists) {
  const ReferenceFrame frame = ReferenceFrameOf(lists);
  ToReference(lists, frame);
  return frame;
}

TAcadPoint ToReference(const TAcadPoint& p, const ReferenceFrame& f) {
  return {(p.x - f.originX) / f.scale, (p.y - f.originY) / f.scale, p.z / f.scale};
}

TAcadPoint FromReference(const TAcadPoint& p, const ReferenceFrame& f) {
  return {p.x * f.scale + f.originX, p.y * f.scale + f.originY, p.z * f.scale};
}

}  // namespace zelm
