#pragma once
// Blocks whose references have no extents, as real plans hold them: "EMPTY" holds nothing,
// "IMAGES" one image and "PROXIES" one proxy entity, kinds that have no extents of their own.

#include <cstdint>
#include <string>

#include "commands/object_extents.h"
#include "simcad/host/stand_in_cad.h"

namespace zelm::testing {

inline void DefineBlocksWithoutExtents(simcad::StandInCad& host) {
  const std::pair<const char*, const char*> blocks[] = {{"EMPTY", nullptr},
                                                        {"IMAGES", "IMAGE"},
                                                        {"PROXIES", "ACAD_PROXY_ENTITY"}};
  for (const auto& [name, dxfType] : blocks) {
    simcad::Block block{name, {0, 0, 0}, {}};
    if (dxfType) {
      simcad::Entity e;
      e.handle = 0x900;
      e.dxfType = dxfType;
      e.shape = simcad::OtherEntity{};
      block.entities.push_back(e);
    }
    host.AddBlock(block);
  }
}

// The log line for a reference left out.
inline std::string SkippedReferenceLine(std::uint64_t handle) {
  return std::string(extents_text::kSkippedLog) + simcad::HandleText(handle) +
         " Unable to compute the extents of AcDbBlockReference";
}

}  // namespace zelm::testing
