/*
 * Turns the text of a main-window edit into a double. The text is trimmed of spaces and tabs,
 * checked against a plain decimal grammar, and only then handed to from_chars, so forms the C
 * library would take are refused. EditNumber falls back to a given value whenever the text is not
 * a finite decimal number.
 */
#include "commands/edit_number.h"

#include <charconv>
#include <cmath>

namespace zelm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Checks the decimal grammar first: from_chars alone would also take "inf" and "nan".
bool IsDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  // An exponent needs at least one digit of its own: "1e" and "1e+" fail.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over fails the check, e.g. "1.2.3" or "1,5".
  return i == s.size();
}

}  // namespace

std::optional<double> ParseDecimalText(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (!IsDecimal(text)) return std::nullopt;
  // from_chars does not take a leading plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1e400" passes the grammar but overflows a double; from_chars reports that or gives no finite
  // value, and either way the text is refused.
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// EditNumber(" 2.5 ", 10) gives 2.5, while EditNumber("inf", 10) and EditNumber("", 10) give 10.
double EditNumber(std::string_view text, double fallback) { return ParseDecimalText(text).value_or(fallback); }

}  // namespace zelm
