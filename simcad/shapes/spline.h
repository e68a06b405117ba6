#pragma once
// B-splines (rational or not) as chords through points on the curve, with the curve's extremes
// along the axes of its own space among them: the chords' box is the curve's exact box there.

#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/transform.h"

namespace zelm::simcad {

struct BSpline {
  int degree = 3;
  std::vector<double> knots;    // points + degree + 1 of them, or none: clamped and uniform
  std::vector<Vec3> points;     // control points
  std::vector<double> weights;  // one per control point, or none: all 1
};

// The curve from its first to its last parameter: samples in every knot span, and the points
// where x, y or z is extreme within a span, in order along the curve. Empty for a spline
// that cannot be evaluated (too few control points, knots out of order, weights not positive).
std::vector<Vec3> SplinePoints(const BSpline& spline);

// The largest d·p over the curve, as exact as the extremes SplinePoints finds along the axes;
// -infinity for a spline that cannot be evaluated.
double SplineReach(const BSpline& spline, Vec3 direction);

// An affine map of a spline is the spline of its mapped control points (weights kept).
BSpline Mapped(const BSpline& spline, const Affine& map);

// A cubic through the fit points, parameterised by chord length, as Bézier pieces: tangents
// at inner points from their neighbours (Bessel), at the ends the given ones where their
// length is not 0, else from the neighbouring points. The CAD's own fit is close to it, not
// equal to it.
BSpline FitSpline(const std::vector<Vec3>& fitPoints, Vec3 startTangent, Vec3 endTangent);

}  // namespace zelm::simcad
