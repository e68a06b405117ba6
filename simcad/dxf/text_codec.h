#pragma once
// Text values between DXF and the model. The model holds UTF-8. Files hold UTF-8 (R2007 and
// later), an ANSI code page (older files; Windows-1252 is taken, the usual one), and \U+XXXX
// escapes for characters outside the code page.

#include <string>
#include <string_view>

namespace zelm::simcad::dxf {

// UTF-8 from a file's text value: invalid UTF-8 is read as Windows-1252, and \U+XXXX escapes
// (with surrogate pairs) become the characters they name.
std::string DecodeDxfText(std::string_view raw);

// Text for an R2000 file in its code page, Windows-1252: characters outside it, and control
// characters, as \U+XXXX escapes; a backslash that would start such an escape is escaped
// itself. When the code page bytes would read as UTF-8, everything outside ASCII is escaped.
std::string EncodeDxfText(std::string_view utf8);

}  // namespace zelm::simcad::dxf
