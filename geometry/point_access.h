#pragma once
// Plane coordinates of every point type, for the geometry sources only: each algorithm is
// written once and cannot drift apart between its point-type variants.

#include "cadlink/variant.h"
#include "geometry/points.h"

namespace zelm::geometry_internal {

inline double X(const FPoint2d& p) { return p[0]; }
inline double Y(const FPoint2d& p) { return p[1]; }
inline double X(const TAcadPoint& p) { return p.x; }
inline double Y(const TAcadPoint& p) { return p.y; }
inline double X(const Variant& p) { return p[0].ToDouble(); }
inline double Y(const Variant& p) { return p[1].ToDouble(); }

}  // namespace zelm::geometry_internal
