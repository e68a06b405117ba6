#pragma once
// Drawings built in code for the round-trip and independent-reader tests.

#include <cstdint>
#include <string>

#include "simcad/drawing.h"

namespace zelm::simcad::dxf_test {

// A new entity of the drawing, with the next handle.
Entity NewEntity(Drawing& drawing, Shape shape, std::string layer = "0", int color = 256);

// One entity of every kind, with layers, colours, thickness, normals, handles and nested
// blocks, and text outside ASCII.
Drawing EveryKindDrawing();

// Entities of random kinds whose numbers are random doubles (any finite value for
// coordinates; angles within the range the writer keeps exact).
Drawing RandomDrawing(std::uint64_t seed);

}  // namespace zelm::simcad::dxf_test
