/*
 * Names the DXF type of each shape alternative through a visitor and turns handles into upper-case
 * hexadecimal text and back.
 */
#include "simcad/drawing.h"

#include <charconv>
#include <cstdio>

namespace zelm::simcad {

std::string DxfTypeOf(const Shape& shape) {
  struct Name {
    std::string operator()(const Line&) const { return "LINE"; }
    std::string operator()(const Circle&) const { return "CIRCLE"; }
    std::string operator()(const Arc&) const { return "ARC"; }
    std::string operator()(const Ellipse&) const { return "ELLIPSE"; }
    std::string operator()(const LwPolyline&) const { return "LWPOLYLINE"; }
    std::string operator()(const Polyline&) const { return "POLYLINE"; }
    std::string operator()(const Insert&) const { return "INSERT"; }
    std::string operator()(const Text&) const { return "TEXT"; }
    std::string operator()(const Point&) const { return "POINT"; }
    std::string operator()(const OtherEntity&) const { return "UNKNOWN"; }
  };
  return std::visit(Name{}, shape);
}

std::string HandleText(std::uint64_t handle) {
  char buf[24];
  // Upper-case hex without padding: 255 gives "FF". Sixteen digits at most fit the buffer.
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(handle));
  return buf;
}

std::optional<std::uint64_t> ParseHandleText(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  // Empty text, non-hex characters, trailing text and values beyond 64 bits give nullopt; "0x1"
  // fails because parsing stops at the x.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace zelm::simcad
