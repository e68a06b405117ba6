#include "simcad/dxf/text_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace zelm::simcad::dxf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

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
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return c;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!NextUtf8(text, pos)) return false;
  }
  return true;
}

std::string FromCp1252(std::string_view text) {
  std::string out;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \U+XXXX escape at `pos`, if there is one.
std::optional<char32_t> EscapeAt(std::string_view text, std::size_t pos) {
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

void AppendEscape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// The Windows-1252 byte of a character, if it has one.
std::optional<char> Cp1252Byte(char32_t c) {
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == c && c != kReplacement) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

std::string Encode(std::string_view utf8, bool useCodePage) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> decoded = NextUtf8(utf8, pos);
    char32_t c = kReplacement;
    if (decoded) {
      c = *decoded;
    } else {
      ++pos;
    }
    const bool startsEscape = c == '\\' && EscapeAt(utf8, pos - 1).has_value();
    const std::optional<char> codePageByte = useCodePage ? Cp1252Byte(c) : std::nullopt;
    if (c >= 0x20 && c < 0x7F && !startsEscape) {
      out += static_cast<char>(c);
    } else if (codePageByte) {
      out += *codePageByte;
    } else if (c >= 0x10000) {
      AppendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
      AppendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      AppendEscape(out, c);
    }
  }
  return out;
}

}  // namespace

std::string DecodeDxfText(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos && IsValidUtf8(raw)) return std::string(raw);
  return DecodeEscapes(IsValidUtf8(raw) ? std::string(raw) : FromCp1252(raw));
}

std::string EncodeDxfText(std::string_view utf8) {
  std::string encoded = Encode(utf8, /*useCodePage=*/true);
  // Code page bytes that happen to form UTF-8 would be read back as UTF-8.
  const bool ambiguous =
      std::any_of(encoded.begin(), encoded.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
      IsValidUtf8(encoded);
  return ambiguous ? Encode(utf8, /*useCodePage=*/false) : encoded;
}

}  // namespace zelm::simcad::dxf
