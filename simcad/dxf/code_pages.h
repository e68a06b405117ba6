#pragma once
// The Windows and DOS code pages that pre-2007 DXF files name in $DWGCODEPAGE. The tables are
// generated at build time by make_code_page_tables.py.

#include <cstddef>
#include <cstdint>

namespace zelm::simcad::dxf {

struct CodePageTable {
  const char* name;  // as $DWGCODEPAGE gives it, upper case: "ANSI_932"
  // The characters of the bytes 0x80..0xFF; 0 marks the lead byte of a pair.
  const char16_t* high;
  // Double-byte code pages: the characters of the pairs, at (lead - 0x80) * 256 + trail, 0 where
  // a pair is none; nullptr for single-byte code pages.
  const char16_t* pairs;
  // Pairs (lead * 256 + trail) that read as a character which the code page writes otherwise.
  const std::uint16_t* readOnly;
  std::size_t readOnlyCount;
};

extern const CodePageTable kCodePageTables[];
extern const std::size_t kCodePageTableCount;

}  // namespace zelm::simcad::dxf
