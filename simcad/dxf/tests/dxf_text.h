#pragma once
// Helpers for tests that write DXF text by hand.

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "simcad/dxf/dxf.h"

namespace zelm::simcad::dxf_test {

// Group pairs as lines, "code\nvalue\n" each.
inline std::string Groups(std::initializer_list<std::pair<int, std::string_view>> groups) {
  std::string text;
  for (const auto& [code, value] : groups) {
    text += std::to_string(code) + "\n" + std::string(value) + "\n";
  }
  return text;
}

inline Drawing Read(const std::string& text) {
  std::istringstream in(text);
  return ReadDxf(in);
}

inline std::string Write(const Drawing& drawing) {
  std::ostringstream out;
  WriteDxf(drawing, out);
  return out.str();
}

}  // namespace zelm::simcad::dxf_test
