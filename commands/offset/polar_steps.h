#pragma once
// PolarPoint with the angle's cosine and sine taken once, for the several points Z_ELMAR steps
// to in one direction: both ends of an offset line, the ends of a picked arc and then of its
// offset arc. The very steps of PolarPoint (its four exact axis angles first, then the same
// products and sums), so the points are the same to the bit.

#include <cmath>

#include "geometry/points.h"

namespace zelm {

struct Direction {
  double angle = 0;
  double cos = 1, sin = 0;  // of the angle, where it is not one of the four exact ones
};

inline Direction DirectionAt(double angle) {
  if (angle == 0.0 || angle == kHalfPi || angle == kPi || angle == kThreeHalfPi) return {angle, 1, 0};
  return {angle, std::cos(angle), std::sin(angle)};
}

inline FPoint2d PolarStep(const FPoint2d& base, const Direction& d, double distance) {
  if (d.angle == 0.0) return {base[0] + distance, base[1]};
  if (d.angle == kHalfPi) return {base[0], base[1] + distance};
  if (d.angle == kPi) return {base[0] - distance, base[1]};
  if (d.angle == kThreeHalfPi) return {base[0], base[1] - distance};
  return {base[0] + distance * d.cos, base[1] + distance * d.sin};
}

}  // namespace zelm
