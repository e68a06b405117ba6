#pragma once
// Text values between DXF and the model. The model holds UTF-8. R2007 and later files hold
// UTF-8; older files hold the code page their $DWGCODEPAGE names, and \U+XXXX escapes for
// characters outside it.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelm::simcad::dxf {

struct CodePageTable;
class ReverseCodePage;

// How one file stores its texts.
class TextEncoding {
 public:
  // Files of this $DWGCODEPAGE (either letter case) that hold UTF-8 (R2007 and later) or not.
  // A code page without a table ("UNDEFINED", "ASCII") is taken as Windows-1252.
  TextEncoding(std::string_view codePage, bool utf8);
  // An older file that names no code page: Windows-1252, the usual one.
  TextEncoding() : TextEncoding("ANSI_1252", false) {}

  // The text of a value line in UTF-8, \U+XXXX escapes left as they are. Invalid UTF-8 in a
  // UTF-8 file is read in the code page. Bytes that are no character in the code page, and
  // lead bytes without their trail, read as characters of their own (LoneByte in
  // code_pages.h) that are written back as those bytes. Where the code page is Windows-1252, a value that is
  // valid UTF-8 is taken as UTF-8: programs that write UTF-8 into older files name that one.
  std::string Decode(std::string_view raw) const;

  // A model text for a value line: characters the file cannot hold, and control characters,
  // as \U+XXXX escapes; a backslash that would start such an escape is escaped itself.
  std::string Encode(std::string_view utf8) const;

 private:
  std::string Encode(std::string_view utf8, bool useCodePage) const;

  const CodePageTable* table_;
  const ReverseCodePage* reverse_;
  bool utf8_;
  bool guessUtf8_;
};

// \U+XXXX escapes (with surrogate pairs) turned into the characters they name.
std::string DecodeEscapes(std::string_view text);

// Text for a message line that shows it as it is without acting on the terminal: control
// characters (C0, DEL, C1), line and paragraph separators, direction controls and bytes that
// are not UTF-8 as escapes ("\x1B", "\u2028"). Printable text comes back unchanged.
std::string PrintableText(std::string_view text);

// The first `limit` characters of a value from a file, printable, with "..." when cut.
std::string Excerpt(std::string_view text, std::size_t limit = 40);

}  // namespace zelm::simcad::dxf
