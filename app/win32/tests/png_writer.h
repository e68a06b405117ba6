#pragma once
// A PNG file from 32-bit pixels, uncompressed (stored deflate blocks): enough for screenshots
// without an image library.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zelm::test {

// `pixels` holds width * height values 0x00RRGGBB, top row first. Raises on a write error.
void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint32_t>& pixels);

}  // namespace zelm::test
