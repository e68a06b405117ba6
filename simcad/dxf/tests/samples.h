#pragma once
// The real-world sample drawings, read from the shared folder beside the repository.

#include <filesystem>
#include <vector>

namespace zelm::simcad::dxf_test {

// The folder given to the build, or empty when it is not there.
std::filesystem::path SamplesFolder();
std::vector<std::filesystem::path> SampleFiles();

}  // namespace zelm::simcad::dxf_test
