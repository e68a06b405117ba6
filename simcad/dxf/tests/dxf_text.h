#pragma once
// Helpers for tests that write DXF text by hand.

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/group_reader.h"

namespace zelm::simcad::dxf_test {

// Group pairs as lines, "code\nvalue\n" each.
inline std::string Groups(std::initializer_list<std::pair<int, std::string_view>> groups) {
  std::string text;
  for (const auto& [code, value] : groups) {
    text += std::to_string(code) + "\n" + std::string(value) + "\n";
  }
  return text;
}

// The groups of a file as a reader sees them, one a line: the code, a space and the value as the
// file has it (a failed comparison of two such texts shows the lines that differ).
inline std::string GroupLines(const std::string& text) {
  std::istringstream in(text);
  dxf::GroupReader reader(in);
  std::string lines;
  while (std::optional<dxf::Group> g = reader.Next()) lines += std::to_string(g->code) + " " + g->value + "\n";
  return lines;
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
