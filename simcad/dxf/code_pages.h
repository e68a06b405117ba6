#pragma once
// The Windows and DOS code pages that pre-2007 DXF files name in $DWGCODEPAGE. The tables are
// generated at build time by make_code_page_tables.py.

#include <cstddef>
#include <cstdint>

namespace zelm::simcad::dxf {

struct CodePageTable {
  const char* name;  // as $DWGCODEPAGE gives it, upper case: "ANSI_932"
  // The characters of the bytes 0x80..0xFF; 0 marks the lead byte of a pair. A byte that is
  // no character reads as LoneByte(byte).
  const char16_t* high;
  // Double-byte code pages: the characters of the pairs, at (lead - 0x80) * 256 + trail, 0 where
  // a pair is none; nullptr for single-byte code pages.
  const char16_t* pairs;
  // Pairs (lead * 256 + trail) that read as a character which the code page writes otherwise.
  const std::uint16_t* readOnly;
  std::size_t readOnlyCount;
};

// The character of a byte that is no character, or of a lead byte without its trail: its C1
// control below 0xA0, private-use U+F700 + byte above. No code page here has these otherwise,
// so such bytes survive a round trip.
constexpr char16_t LoneByte(unsigned byte) { return static_cast<char16_t>(byte < 0xA0 ? byte : 0xF700 + byte); }

extern const CodePageTable kCodePageTables[];
extern const std::size_t kCodePageTableCount;

}  // namespace zelm::simcad::dxf
