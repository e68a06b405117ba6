/*
 * Shared argument readers for the automation objects. Each one raises an invalid-argument
 * automation error with a readable message instead of returning a value it cannot take.
 */
#include "simcad/objects/object_values.h"

#include <cmath>

#include "cadlink/automation_error.h"
#include "cadlink/member_table.h"

namespace zelm::simcad {

void InvalidArgument(const std::string& what) {
  throw AutomationError(hresult::kInvalidArg, "Invalid argument: " + what);
}

double FiniteOf(const Variant& v, const char* what) {
  const double d = v.ToDouble();
  if (!std::isfinite(d)) InvalidArgument(std::string(what) + " is not a finite number");
  return d;
}

Variant PointValue(const Vec3& p) { return AutomationPoint(p.x, p.y, p.z); }

std::size_t IndexArg(std::span<Variant> args, std::size_t i, std::size_t count, const char* member) {
  // Requires at least i + 1 arguments, with no upper bound. The index is zero-based, so with count
  // 3 the value 3 or -1 raises.
  ExpectArgCount(args, i + 1, args.size(), member);
  const std::int32_t index = args[i].ToInt();
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    throw AutomationError(hresult::kInvalidArg, std::string(member) + ": index out of range");
  return static_cast<std::size_t>(index);
}

Vec3 PointOf(const Variant& value) {
  const std::vector<double> v = value.ToDoubles();
  if (v.size() < 2 || v.size() > 3) InvalidArgument("a point needs two or three coordinates");
  for (double d : v)
    if (!std::isfinite(d)) InvalidArgument("a point coordinate is not a finite number");
  // Two values give z 0, so (1,2) reads as (1,2,0).
  return Vec3{v[0], v[1], v.size() == 3 ? v[2] : 0.0};
}

}  // namespace zelm::simcad
