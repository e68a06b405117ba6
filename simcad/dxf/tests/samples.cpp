/*
 * Finds the sample drawings: the folder comes from ZELM_DXF_SAMPLES and counts only when it is a
 * directory. The files are its direct ".dxf" entries, sorted so tests visit them in a fixed order.
 */
#include "simcad/dxf/tests/samples.h"

#include <algorithm>

namespace zelm::simcad::dxf_test {

std::filesystem::path SamplesFolder() {
  const std::filesystem::path folder(ZELM_DXF_SAMPLES);
  std::error_code error;
  // The error_code overload turns a missing or unreadable folder into an empty path instead of
  // throwing.
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

std::vector<std::filesystem::path> SampleFiles() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path folder = SamplesFolder();
  if (folder.empty()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".dxf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zelm::simcad::dxf_test
