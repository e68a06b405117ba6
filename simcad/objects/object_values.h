#pragma once
// How the automation objects read their arguments and write their values, and the error they
// raise for an argument they cannot take.

#include <cstddef>
#include <span>
#include <string>

#include "cadlink/variant.h"
#include "simcad/drawing.h"

namespace zelm::simcad {

[[noreturn]] void InvalidArgument(const std::string& what);

// The argument as a finite number; `what` names it in the error.
double FiniteOf(const Variant& v, const char* what);

Variant PointValue(const Vec3& p);

// Argument i as an index below count.
std::size_t IndexArg(std::span<Variant> args, std::size_t i, std::size_t count, const char* member);

// Reads a point value (an array of two or three doubles) as the object model passes it.
Vec3 PointOf(const Variant& value);

}  // namespace zelm::simcad
