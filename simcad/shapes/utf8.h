#pragma once
// Reading UTF-8 text as code points, tolerating bytes that are not UTF-8.

#include <cstddef>
#include <string_view>

namespace zelm::simcad {

struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;  // bytes taken
  bool valid = false;      // false: a stray byte, taken alone
};

// The code point that starts at offset (offset < text.size()).
CodePoint DecodeAt(std::string_view text, std::size_t offset);

// Characters of the text; a stray byte counts as one.
std::size_t CodePointCount(std::string_view text);

}  // namespace zelm::simcad
