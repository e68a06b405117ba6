#pragma once
// The lowest layer of the writer: one (group code, value) line pair at a time.

#include <string>
#include <string_view>

namespace zelm::simcad::dxf {

// Appends the pair: the code right-aligned in three columns, the value as it is (one line,
// already in the file's encoding).
void AppendGroup(std::string& out, int code, std::string_view value);

}  // namespace zelm::simcad::dxf
