#include "simcad/drawing.h"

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

}  // namespace zelm::simcad
