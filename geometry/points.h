#pragma once
// The point types the geometry works on, and the angle constants its exact tests compare
// against. The third point type, the object model's automation point, is a zelm::Variant
// holding three doubles with bounds 0 to 2 (see AutomationPoint in cadlink/variant.h).

#include <array>
#include <cmath>

namespace zelm {

// x is element 0, y element 1.
using FPoint2d = std::array<double, 2>;

// Carries z along; every plane computation ignores it.
struct TAcadPoint {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const TAcadPoint&, const TAcadPoint&) = default;
};

// Whether the plane coordinates are finite numbers.
inline bool IsFinite(const TAcadPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// These very doubles, not computed values: PolarPoint and DirectionAngle compare with them
// for equality to give exact axis-parallel results.
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kThreeHalfPi = 4.71238898038469;
inline constexpr double kTwoPi = 6.283185307179586;

}  // namespace zelm
