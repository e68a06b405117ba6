#pragma once
// The sample drawings beside the checkout, for tests that run the commands on real drawings.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>

#include "commands/testing/command_host.h"

namespace zelm::testing {

// ../shared/dxf-samples beside the sources, or the folder ZELM_DXF_SAMPLES names.
inline std::filesystem::path SampleDrawingsFolder(const std::filesystem::path& sourceDir) {
  if (const char* override = std::getenv("ZELM_DXF_SAMPLES")) return override;
  return sourceDir / ".." / "shared" / "dxf-samples";
}

// Calls `visit` with each drawing of the folder that the reader takes, opened on a fresh host;
// the drawings it refuses are the reader's business and left out.
inline void ForEachSampleDrawing(const std::filesystem::path& folder,
                                 const std::function<void(const std::filesystem::path&, CommandHost&)>& visit) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".dxf") continue;
    CommandHost host;
    try {
      host.doc().Open(entry.path());
    } catch (const std::exception&) {
      continue;
    }
    visit(entry.path(), host);
  }
}

}  // namespace zelm::testing
