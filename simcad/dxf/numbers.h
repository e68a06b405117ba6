#pragma once
// Numbers as DXF text: parsing that refuses anything but a whole, finite number, and writing
// that reads back bit for bit. Angles are degrees in DXF and radians in the model; the two
// conversions are exact inverses (see numbers.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelm::simcad::dxf {

std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int64_t> ParseInteger(std::string_view text);
std::optional<std::uint64_t> ParseHandle(std::string_view text);

// The shortest text that parses back to the same double. Throws std::invalid_argument for
// infinities and NaN, which DXF cannot carry.
std::string FormatDouble(double value);
std::string FormatHandle(std::uint64_t handle);

std::optional<double> RadiansFromDegreeText(std::string_view text);
// Degrees as text such that RadiansFromDegreeText gives back exactly `radians`; an angle too
// large for degrees (past about 3e306 radians) is reduced to one turn first.
std::string DegreeTextFromRadians(double radians);

}  // namespace zelm::simcad::dxf
