#pragma once
// The stand-in's texts are UTF-8, the names of drawings too. On Windows a path built from or
// turned into a narrow string goes through the ANSI code page instead, which cannot hold a
// Japanese folder's name on most machines: these go through the path's UTF-8 form.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelm::simcad {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace zelm::simcad
