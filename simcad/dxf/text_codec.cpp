/*
 * Converts DXF value text between how a file stores it (UTF-8, or a single- or double-byte code
 * page table from code_pages.h) and the UTF-8 the model holds. TextEncoding picks its table once
 * at construction, falling back to Windows-1252, and for files that are not UTF-8 shares a reverse
 * map from characters to bytes that is built once per table. Decode passes ASCII or accepted UTF-8
 * through unchanged and otherwise maps each byte or lead/trail pair through the table. Encode
 * walks the UTF-8 characters and emits ASCII, code page bytes, UTF-8 or \U+XXXX escapes, and
 * redoes the whole value as escapes when the code page bytes would read back as UTF-8. The free
 * functions turn escapes back into characters and make text safe to show in messages.
 */
#include "simcad/dxf/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "simcad/dxf/code_pages.h"

namespace zelm::simcad::dxf {

// Characters of a code page back to its bytes: one byte up to 0xFF, else lead * 256 + trail.
class ReverseCodePage {
 public:
  // Each high byte maps from its table character, or from LoneByte(byte) when the table has none
  // there, so a lone byte that Decode produced encodes back to the same byte. emplace keeps the
  // first mapping of a character, so a single byte wins over a pair for the same character.
  explicit ReverseCodePage(const CodePageTable& table) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const char16_t c = table.high[byte - 0x80];
      bytes_.emplace(c != 0 ? c : LoneByte(byte), static_cast<std::uint16_t>(byte));
    }
    // Single-byte code pages have no pair table.
    if (table.pairs == nullptr) return;
    const std::uint16_t* readOnlyEnd = table.readOnly + table.readOnlyCount;
    // The pair table is indexed by (lead - 0x80) * 256 + trail, so 0x8000 + index equals lead *
    // 256 + trail: index 0x0140 is lead 0x81, trail 0x40, stored as 0x8140. Pairs listed in
    // readOnly still decode but are never picked when encoding.
    for (unsigned index = 0; index < 0x80 * 0x100; ++index) {
      const char16_t c = table.pairs[index];
      const auto pair = static_cast<std::uint16_t>(0x8000 + index);
      if (c != 0 && std::find(table.readOnly, readOnlyEnd, pair) == readOnlyEnd) bytes_.emplace(c, pair);
    }
  }

  // Appends the bytes of `c`; false when the code page has none.
  bool Append(std::string& out, char32_t c) const {
    // Keys are UTF-16 code units, so no character above U+FFFF has bytes here; callers escape
    // those.
    if (c > 0xFFFF) return false;
    const auto found = bytes_.find(static_cast<char16_t>(c));
    if (found == bytes_.end()) return false;
    // A two-byte value is written lead byte first.
    if (found->second > 0xFF) out += static_cast<char>(found->second >> 8);
    out += static_cast<char>(found->second & 0xFF);
    return true;
  }

 private:
  // Character to its single byte, or to lead * 256 + trail for a pair.
  std::unordered_map<char16_t, std::uint16_t> bytes_;
};

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Standard UTF-8 by range, for example U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One UTF-8 character at `pos`, advancing it; nothing (and no advance) when invalid there.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos) {
  // Requires pos < text.size().
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // Two-byte overlongs are already excluded by the lead range; E0 80 80 decodes to 0, below 0x800,
  // and is refused here.
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  // Leads F4 90 and above exceed U+10FFFF; surrogate halves are not characters on their own.
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return c;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!NextUtf8(text, pos)) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \U+XXXX escape at `pos`, if there is one.
std::optional<char32_t> EscapeAt(std::string_view text, std::size_t pos) {
  // Exactly four hex digits of either case must follow "\U+": "\U+00e9" gives 0xE9. A surrogate
  // half comes back as it is; DecodeEscapes pairs them.
  if (text.substr(pos, 3) != "\\U+" || pos + 7 > text.size()) return std::nullopt;
  char32_t unit = 0;
  for (std::size_t i = pos + 3; i < pos + 7; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendEscape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\U+";
  // Always four uppercase digits: 0xE9 gives "\U+00E9".
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendEscaped(std::string& out, char32_t c) {
  // Characters above U+FFFF go as a UTF-16 surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
  // \U+D83D then \U+DE00.
  if (c >= 0x10000) {
    AppendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
    AppendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    AppendEscape(out, c);
  }
}

// The character of a lead and a trail byte; 0 when they are no pair.
char16_t PairOf(const CodePageTable& table, unsigned lead, char trail) {
  // Expects a table with a pair table and a lead of at least 0x80.
  return table.pairs[(lead - 0x80) * 0x100 + static_cast<unsigned char>(trail)];
}

void AppendInCodePage(std::string& out, std::string_view raw, const CodePageTable& table) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      continue;
    }
    char32_t c = table.high[byte - 0x80];
    // A zero in the high table marks a lead byte. Without a valid trail, or at the end of the
    // text, the lead alone becomes its LoneByte character and the next byte is read on its own.
    if (c == 0) {  // a lead byte
      const char16_t pair = i + 1 < raw.size() ? PairOf(table, byte, raw[i + 1]) : 0;
      c = pair != 0 ? pair : LoneByte(byte);
      i += pair != 0 ? 1 : 0;
    }
    AppendUtf8(out, c);
  }
}

const CodePageTable* FindCodePage(std::string_view name) {
  // Only the given name is uppercased, so "ansi_1252" matches the table name "ANSI_1252". The
  // lengths must match too.
  const auto equal = [&](const char* known) {
    return std::equal(name.begin(), name.end(), known, known + std::char_traits<char>::length(known),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  };
  const CodePageTable* end = kCodePageTables + kCodePageTableCount;
  const CodePageTable* found = std::find_if(kCodePageTables, end,
                                            [&](const CodePageTable& t) { return equal(t.name); });
  return found == end ? nullptr : found;
}

// Built once per code page, on first use, and kept for the process.
const ReverseCodePage& ReverseOf(const CodePageTable& table) {
  // The mutex lets callers on any thread share the cache. Entries are never removed, and
  // unique_ptr keeps each map at a fixed address, so returned references stay valid.
  static std::mutex mutex;
  static std::map<const CodePageTable*, std::unique_ptr<ReverseCodePage>> built;
  const std::lock_guard lock(mutex);
  std::unique_ptr<ReverseCodePage>& reverse = built[&table];
  if (!reverse) reverse = std::make_unique<ReverseCodePage>(table);
  return *reverse;
}

}  // namespace

// Unknown names and names without a table fall back to Windows-1252. UTF-8 guessing is on whenever
// the table ends up as Windows-1252. UTF-8 files need no reverse map, and Encode reads reverse_
// only when utf8_ is false.
TextEncoding::TextEncoding(std::string_view codePage, bool utf8) : utf8_(utf8) {
  const CodePageTable* windows1252 = FindCodePage("ANSI_1252");
  const CodePageTable* table = FindCodePage(codePage);
  table_ = table != nullptr ? table : windows1252;
  guessUtf8_ = table_ == windows1252;
  reverse_ = utf8 ? nullptr : &ReverseOf(*table_);
}

std::string TextEncoding::Decode(std::string_view raw) const {
  // ASCII reads the same in every encoding. Valid UTF-8 passes through for UTF-8 files and
  // Windows-1252 files. Everything else, including invalid UTF-8 in a UTF-8 file, goes through the
  // table.
  if (IsAscii(raw) || ((utf8_ || guessUtf8_) && IsValidUtf8(raw))) return std::string(raw);
  std::string out;
  AppendInCodePage(out, raw, *table_);
  return out;
}

std::string TextEncoding::Encode(std::string_view utf8) const {
  // The first attempt uses the code page; the fallback below escapes every non-ASCII character.
  std::string encoded = Encode(utf8, /*useCodePage=*/true);
  // Where the reader takes values that are valid UTF-8 as UTF-8, code page bytes that happen
  // to form UTF-8 would read back as other characters: those texts are escaped instead.
  const bool misread = !utf8_ && guessUtf8_ && !IsAscii(encoded) && IsValidUtf8(encoded);
  return misread ? Encode(utf8, /*useCodePage=*/false) : encoded;
}

std::string TextEncoding::Encode(std::string_view utf8, bool useCodePage) const {
  std::string out;
  std::string piece;
  bool endsInLoneLead = false;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // An invalid byte advances pos by one and becomes U+FFFD, which is then written like any other
    // non-ASCII character.
    const std::optional<char32_t> decoded = NextUtf8(utf8, pos);
    char32_t c = kReplacement;
    if (decoded) {
      c = *decoded;
    } else {
      ++pos;
    }
    // An ASCII backslash advanced pos by one, so pos - 1 is its position. Model text "\U+0041"
    // becomes "\U+005CU+0041", which DecodeEscapes turns back into the backslash followed by
    // "U+0041".
    const bool startsEscape = c == '\\' && EscapeAt(utf8, pos - 1).has_value();
    const bool control = c < 0x20 || c == 0x7F;
    piece.clear();
    // Printable ASCII stays literal. Control characters, escape-starting backslashes and any
    // character when the code page is off become escapes. UTF-8 files get UTF-8. Otherwise the
    // reverse map is used, with an escape when the code page lacks the character.
    if (c < 0x80 && !control && !startsEscape) {
      piece += static_cast<char>(c);
    } else if (control || startsEscape || !useCodePage) {
      AppendEscaped(piece, c);
    } else if (utf8_) {
      AppendUtf8(piece, c);
    } else if (!reverse_->Append(piece, c)) {
      AppendEscaped(piece, c);
    }
    // A lone lead byte must not pair up with the byte after it: then it is escaped.
    if (endsInLoneLead && PairOf(*table_, static_cast<unsigned char>(out.back()), piece.front()) != 0) {
      // The lead already written is swapped for the escape of its LoneByte character.
      const auto lead = static_cast<unsigned char>(out.back());
      out.pop_back();
      AppendEscaped(out, LoneByte(lead));
    }
    out += piece;
    // Only a one-byte piece whose byte the table marks as a lead counts, such as a LoneByte
    // character written back. A two-byte piece ends in its trail.
    endsInLoneLead = !utf8_ && piece.size() == 1 && static_cast<unsigned char>(piece[0]) >= 0x80 &&
                     table_->high[static_cast<unsigned char>(piece[0]) - 0x80] == 0;
  }
  return out;
}

// Bytes outside escapes are copied one at a time.
std::string DecodeEscapes(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<char32_t> unit = EscapeAt(text, pos);
    if (!unit) {
      out += text[pos++];
      continue;
    }
    pos += 7;
    char32_t c = *unit;
    // A high half followed directly by a low-half escape joins into one character: D83D and DE00
    // give 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high half without its low half consumes
    // only its own escape and becomes U+FFFD, as does a lone low half.
    if (IsHighSurrogate(c)) {
      const std::optional<char32_t> low = EscapeAt(text, pos);
      if (low && IsLowSurrogate(*low)) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        pos += 7;
      } else {
        c = kReplacement;
      }
    } else if (IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

bool ActsOnDisplay(char32_t c) {
  // Covers C0, DEL and C1 controls, the marks at U+200E and U+200F, the line and paragraph
  // separators, embeddings and overrides at U+202A to U+202E, and isolates at U+2066 to U+2069.
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || (c >= 0x200E && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendHex(std::string& out, const char* prefix, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += prefix;
  // Fixed width: the value is zero-padded to `digits` hex digits.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const std::optional<char32_t> c = NextUtf8(text, pos);
    // An invalid byte shows as \x and its two hex digits, and the scan moves on by one byte.
    if (!c) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[pos++]), 2);
    } else if (ActsOnDisplay(*c)) {
      // Every character chosen by ActsOnDisplay from 0x80 up is at most U+FFFF, so four digits
      // hold it.
      if (*c < 0x80) {
        AppendHex(out, "\\x", *c, 2);
      } else {
        AppendHex(out, "\\u", *c, 4);
      }
    } else {
      // The original bytes of a valid character are copied as they are.
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string Excerpt(std::string_view text, std::size_t limit) {
  std::size_t pos = 0;
  // An invalid byte counts as one character. With a limit of 0, a non-empty text gives just "...".
  for (std::size_t count = 0; count < limit && pos < text.size(); ++count) {
    if (!NextUtf8(text, pos)) ++pos;
  }
  return PrintableText(text.substr(0, pos)) + (pos < text.size() ? "..." : "");
}

}  // namespace zelm::simcad::dxf
