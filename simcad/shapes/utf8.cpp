/*
 * Decodes UTF-8 one code point at a time without rejecting bad input. LeadOf gives the sequence
 * length, payload bits and smallest legal value for a lead byte. DecodeAt shifts in six bits per
 * continuation byte and falls back to a one-byte stray for any truncated, malformed, overlong,
 * surrogate or out-of-range sequence. CodePointCount steps through the text by each result's
 * length.
 */
#include "simcad/shapes/utf8.h"

namespace zelm::simcad {

namespace {

struct Lead {
  std::size_t length;
  char32_t bits;
  char32_t smallest;  // below it the sequence is overlong
};

// 0xC0, 0xC1 and 0xF5 up can only start overlong or out-of-range sequences.
Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1, byte, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, byte & 0x1Fu, 0x80};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, byte & 0x0Fu, 0x800};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, byte & 0x07u, 0x10000};
  return {0, 0, 0};
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

}  // namespace

CodePoint DecodeAt(std::string_view text, std::size_t offset) {
  const CodePoint stray{static_cast<unsigned char>(text[offset]), 1, false};
  const Lead lead = LeadOf(static_cast<unsigned char>(text[offset]));
  // A rejected lead byte or a sequence that would run past the end of the text gives the lone
  // byte, so nothing is read out of range.
  if (lead.length == 0 || offset + lead.length > text.size()) return stray;
  char32_t value = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    const auto byte = static_cast<unsigned char>(text[offset + i]);
    if (!IsContinuation(byte)) return stray;
    value = (value << 6) | (byte & 0x3Fu);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // Example: E0 80 80 decodes to 0, which is below 0x800, so only the stray E0 is returned and the
  // next call starts at the first 80.
  if (value < lead.smallest || surrogate || value > 0x10FFFF) return stray;
  return {value, lead.length, true};
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  // Every result has a length of at least 1, so the loop always advances and ends.
  for (std::size_t offset = 0; offset < text.size(); offset += DecodeAt(text, offset).length) {
    ++count;
  }
  return count;
}

}  // namespace zelm::simcad
