#include "simcad/shapes/pieces.h"

#include <algorithm>
#include <cmath>

#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

// Angles that meet within this are taken as equal: rounding must not drop an extreme that
// sits exactly on an arc's end.
constexpr double kAngleSlack = 1e-12;

constexpr double Vec3::*kAxes[] = {&Vec3::x, &Vec3::y, &Vec3::z};

Box3 PointBox(Vec3 p) { return {p, p}; }

// The offset of angle after start, in [0, 2π).
double AngleAfter(double angle, double start) {
  const double offset = std::fmod(angle - start, kTwoPi);
  return offset < 0.0 ? offset + kTwoPi : offset;
}

// From the anchor: c_k + reach = anchor_k + 2·reach·sin²((peak - start)/2), which keeps the
// sagitta of a nearly straight arc. Only extremes strictly on the sweep count: one missed by
// rounding at an end is that end, which the box holds already.
Box3 AnchoredExtents(const Conic3& conic, Box3 box) {
  for (const auto axis : kAxes) {
    const double reach = std::hypot(conic.u.*axis, conic.v.*axis);
    const double peak = std::atan2(conic.v.*axis, conic.u.*axis);
    const double toPeak = AngleAfter(peak, conic.start);
    if (toPeak <= conic.sweep) {
      const double s = std::sin(toPeak / 2.0);
      box.max.*axis = std::max(box.max.*axis, (*conic.anchor).*axis + 2.0 * reach * s * s);
    }
    const double toLow = AngleAfter(std::atan2(-(conic.v.*axis), -(conic.u.*axis)), conic.start);
    if (toLow <= conic.sweep) {
      const double s = std::sin(toLow / 2.0);
      box.min.*axis = std::min(box.min.*axis, (*conic.anchor).*axis - 2.0 * reach * s * s);
    }
  }
  return box;
}

Box3 ConicExtents(const Conic3& conic) {
  Box3 box = Union(PointBox(PointAt(conic, conic.start)), PointBox(PointAt(conic, conic.start + conic.sweep)));
  if (conic.anchor) return AnchoredExtents(conic, box);
  for (const auto axis : kAxes) {
    const double u = conic.u.*axis;
    const double v = conic.v.*axis;
    const double reach = std::hypot(u, v);
    const double peak = std::atan2(v, u);
    if (InSweep(peak, conic.start, conic.sweep)) {
      box.max.*axis = std::max(box.max.*axis, conic.center.*axis + reach);
    }
    if (InSweep(peak + kPi, conic.start, conic.sweep)) {
      box.min.*axis = std::min(box.min.*axis, conic.center.*axis - reach);
    }
  }
  return box;
}

// cos t − cos t0 and sin t − sin t0 as products, exact for t near t0.
struct AngleSteps {
  double cosStep;
  double sinStep;
};

AngleSteps StepsFrom(double t0, double t) {
  const double half = std::sin((t - t0) / 2.0);
  const double mean = (t + t0) / 2.0;
  return {-2.0 * std::sin(mean) * half, 2.0 * std::cos(mean) * half};
}

}  // namespace

double SweepBetween(double start, double end) {
  // An end a rounding past a whole turn from start is a closed curve, not a sliver of one:
  // files round 2π upwards (6.283185308, or 6.283186 at six places). Farther past, the end
  // is an angle like any other and counts modulo a turn: 0° to 450° is a quarter.
  constexpr double kRounding = 1e-6;
  const double past = end - start - kTwoPi;
  if (past >= 0.0 && past <= kRounding) return kTwoPi;
  const double sweep = std::fmod(end - start, kTwoPi);
  return sweep > 0.0 ? sweep : sweep + kTwoPi;
}

bool InSweep(double angle, double start, double sweep) {
  double offset = std::fmod(angle - start, kTwoPi);
  if (offset < 0.0) offset += kTwoPi;
  return offset <= sweep + kAngleSlack || offset >= kTwoPi - kAngleSlack;
}

Vec3 PointAt(const Conic3& conic, double t) {
  if (conic.anchor) {
    const AngleSteps step = StepsFrom(conic.start, t);
    return *conic.anchor + conic.u * step.cosStep + conic.v * step.sinStep;
  }
  return conic.center + conic.u * std::cos(t) + conic.v * std::sin(t);
}

Vec2 PointAt(const Conic2& conic, double t) {
  if (conic.anchor) {
    const AngleSteps step = StepsFrom(conic.start, t);
    return *conic.anchor + conic.u * step.cosStep + conic.v * step.sinStep;
  }
  return conic.center + conic.u * std::cos(t) + conic.v * std::sin(t);
}

Vec2 StartOf(const Piece2& piece) {
  if (const auto* point = std::get_if<Vec2>(&piece)) return *point;
  if (const auto* segment = std::get_if<Segment2>(&piece)) return segment->start;
  const auto& conic = std::get<Conic2>(piece);
  return PointAt(conic, conic.start);
}

Vec2 EndOf(const Piece2& piece) {
  if (const auto* point = std::get_if<Vec2>(&piece)) return *point;
  if (const auto* segment = std::get_if<Segment2>(&piece)) return segment->end;
  const auto& conic = std::get<Conic2>(piece);
  return PointAt(conic, conic.start + conic.sweep);
}

Piece Mapped(const Piece& piece, const Affine& map) {
  if (const auto* point = std::get_if<Vec3>(&piece)) return MapPoint(map, *point);
  if (const auto* segment = std::get_if<Segment3>(&piece)) {
    return Segment3{MapPoint(map, segment->start), MapPoint(map, segment->end)};
  }
  const auto& conic = std::get<Conic3>(piece);
  std::optional<Vec3> anchor;
  if (conic.anchor) anchor = MapPoint(map, *conic.anchor);
  return Conic3{
      MapPoint(map, conic.center), MapVector(map, conic.u), MapVector(map, conic.v), conic.start, conic.sweep, anchor};
}

Piece2 ProjectXy(const Piece& piece) {
  if (const auto* point = std::get_if<Vec3>(&piece)) return Xy(*point);
  if (const auto* segment = std::get_if<Segment3>(&piece)) {
    return Segment2{Xy(segment->start), Xy(segment->end)};
  }
  const auto& conic = std::get<Conic3>(piece);
  std::optional<Vec2> anchor;
  if (conic.anchor) anchor = Xy(*conic.anchor);
  return Conic2{Xy(conic.center), Xy(conic.u), Xy(conic.v), conic.start, conic.sweep, anchor};
}

Box3 PieceExtents(const Piece& piece) {
  if (const auto* point = std::get_if<Vec3>(&piece)) return PointBox(*point);
  if (const auto* segment = std::get_if<Segment3>(&piece)) {
    return Union(PointBox(segment->start), PointBox(segment->end));
  }
  return ConicExtents(std::get<Conic3>(piece));
}

double PieceReach(const Piece& piece, Vec3 d) {
  if (const auto* point = std::get_if<Vec3>(&piece)) return Dot(d, *point);
  if (const auto* segment = std::get_if<Segment3>(&piece)) {
    return std::max(Dot(d, segment->start), Dot(d, segment->end));
  }
  const auto& conic = std::get<Conic3>(piece);
  double reach = std::max(Dot(d, PointAt(conic, conic.start)), Dot(d, PointAt(conic, conic.start + conic.sweep)));
  const double u = Dot(d, conic.u);
  const double v = Dot(d, conic.v);
  const double radius = std::hypot(u, v);
  const double peak = std::atan2(v, u);
  if (conic.anchor) {
    const double toPeak = AngleAfter(peak, conic.start);
    if (toPeak <= conic.sweep) {
      const double s = std::sin(toPeak / 2.0);
      reach = std::max(reach, Dot(d, *conic.anchor) + 2.0 * radius * s * s);
    }
  } else if (InSweep(peak, conic.start, conic.sweep)) {
    reach = std::max(reach, Dot(d, conic.center) + radius);
  }
  return reach;
}

Box3 Union(const Box3& a, const Box3& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

std::vector<double> CosSinSolutions(double a, double b, double k) {
  // a·cos t + b·sin t = r·cos(t - φ) with r = hypot(a, b), φ = atan2(b, a).
  const double r = std::hypot(a, b);
  if (r == 0.0 || std::abs(k) > r * (1.0 + 1e-12)) return {};
  const double phi = std::atan2(b, a);
  const double spread = std::acos(std::clamp(k / r, -1.0, 1.0));
  return {phi - spread, phi + spread};
}

bool SameVertex(Vec2 a, Vec2 b) {
  const double scale = std::max({1.0, std::abs(a.x), std::abs(a.y)});
  return Length(a - b) <= 1e-12 * scale;
}

double SemiMajor(const Conic2& conic) {
  // The larger singular value of the 2×2 matrix [u v].
  const double sum = Dot(conic.u, conic.u) + Dot(conic.v, conic.v);
  const double det = Cross(conic.u, conic.v);
  return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4.0 * det * det))) / 2.0);
}

bool IsCircular(const Conic2& conic) {
  constexpr double kRelative = 1e-12;
  const double uu = Dot(conic.u, conic.u);
  const double vv = Dot(conic.v, conic.v);
  const double scale = std::max(uu, vv);
  return scale > 0.0 && std::abs(uu - vv) <= kRelative * scale && std::abs(Dot(conic.u, conic.v)) <= kRelative * scale;
}

}  // namespace zelm::simcad
