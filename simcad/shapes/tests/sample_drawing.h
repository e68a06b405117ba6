#pragma once
// A drawing with an entity of every kind, nested blocks and awkward text, for the picture tests.
// Handles count up from 0x100 in model-space order; kSampleHighlight is the first circle.

#include <cstdint>
#include <numbers>

#include "simcad/shapes/tests/entities.h"

namespace zelm::simcad::testing {

inline constexpr std::uint64_t kSampleHighlight = 0x101;
inline constexpr const char* kSampleText = "Tom & \"Jerry\" <1> 'x'";

inline Drawing SampleDrawing() {
  constexpr double kPi = std::numbers::pi;
  Drawing drawing;
  drawing.layers = {{"0", 7}};
  AddBlock(drawing, MakeBlock("LEAF", {0, 0, 0},
                              {MakeEntity(Arc{{0, 0, 0}, 1, 0, kPi}), MakeEntity(Text{{0, 0, 0}, 0.5, 0, "leaf"})}));
  AddBlock(drawing,
           MakeBlock("TREE", {0, 0, 0},
                     {MakeInsert("LEAF", {0, 0, 0}, {2, 1, 1}, kPi / 6), MakeEntity(Line{{0, -3, 0}, {0, 0, 0}})}));
  const auto add = [&](Entity entity) {
    entity.handle = drawing.NewHandle();
    drawing.modelSpace.push_back(entity);
  };
  add(MakeEntity(Line{{0, 0, 0}, {40, 30, 0}}));
  add(MakeEntity(Circle{{10, 10, 0}, 5}));  // kSampleHighlight
  add(MakeEntity(Arc{{30, 10, 0}, 4, 1.5 * kPi, 0.5 * kPi}, {0, 0, -1}));
  add(MakeEntity(Ellipse{{20, 25, 0}, {6, 2, 0}, 0.3, 0.5, 5.5}));
  add(MakeEntity(Circle{{5, 30, 0}, 3}, {0.5, 0.2, 0.8}));
  add(MakeLwPolyline({{0, 40}, {10, 40, 0.4}, {10, 45}, {0, 45, -1}}, true));
  add(MakeEntity(Polyline{true, {{{0, 0, 0}, 0}, {{5, 5, 5}, 0}, {{10, 0, 10}, 0}}, false, 0}));
  add(MakeInsert("TREE", {35, 40, 0}, {1.5, 1.5, 1.5}));
  add(MakeEntity(Text{{2, -5, 0}, 2, 0.2, kSampleText}));
  add(MakeEntity(
      Text{{20, -5, 0}, 1.5, 0, "\xE5\x9B\xB3\xE9\x9D\xA2\x01\xFF"}));  // "図面", a control byte, a stray byte
  add(MakeEntity(Text{{30, -5, 0}, 1, 0, "mirrored"}, {0, 0, -1}));
  add(MakeEntity(Text{{45, -5, 0}, 1, 0, ""}));
  add(MakeEntity(Point{{45, 0, 0}}));
  add(MakeEntity(OtherEntity{{{2, "HATCH"}}}));
  return drawing;
}

}  // namespace zelm::simcad::testing
