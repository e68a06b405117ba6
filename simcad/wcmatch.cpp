/*
 * Matches text against a comma-separated list of wildcard patterns, folding letter case for ASCII
 * only. WcMatch splits the list with Alternatives, strips a leading ~ from each alternative and
 * runs the recursive MatchFrom, which hands bracket classes to MatchClass. The text matches when,
 * for any alternative, the match result differs from that alternative's negation flag.
 */
#include "simcad/wcmatch.h"

#include <string>
#include <vector>

namespace zelm::simcad {
namespace {

// Only ASCII letters fold; other bytes compare as they are.
char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits at commas that are not escaped with a back quote.
std::vector<std::string_view> Alternatives(std::string_view patterns) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    // The escaped character is skipped, so an escaped comma stays inside its alternative; the back
    // quote stays in the text for MatchFrom to read.
    if (patterns[i] == '`') {
      ++i;
    } else if (patterns[i] == ',') {
      out.push_back(patterns.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last piece is always added: an empty list gives one empty alternative, and "a," gives "a"
  // and "".
  out.push_back(patterns.substr(start));
  return out;
}

// Matches one character against a bracket class starting after '['; returns the position
// after the closing ']' through `next`, or npos when the class is not closed.
bool MatchClass(std::string_view p, std::size_t pos, char c, std::size_t& next) {
  bool negate = false;
  if (pos < p.size() && p[pos] == '~') {
    negate = true;
    ++pos;
  }
  bool hit = false;
  bool first = true;
  // The first member may be ']' itself: "[]a]" takes ']' or 'a'.
  while (pos < p.size() && (p[pos] != ']' || first)) {
    char lo = p[pos];
    if (lo == '`' && pos + 1 < p.size()) lo = p[++pos];
    // A '-' followed by ']' is no range, so "[a-]" holds 'a' and '-'. Bounds fold as well: "[a-z]"
    // takes 'Q'.
    if (pos + 2 < p.size() && p[pos + 1] == '-' && p[pos + 2] != ']') {
      const char hi = p[pos + 2];
      if (Fold(c) >= Fold(lo) && Fold(c) <= Fold(hi)) hit = true;
      pos += 3;
    } else {
      if (Fold(c) == Fold(lo)) hit = true;
      ++pos;
    }
    first = false;
  }
  // An unclosed class fails, which fails the whole alternative.
  if (pos >= p.size()) {
    next = std::string_view::npos;
    return false;
  }
  next = pos + 1;
  return hit != negate;
}

bool MatchFrom(std::string_view t, std::size_t ti, std::string_view p, std::size_t pi) {
  while (pi < p.size()) {
    const char pc = p[pi];
    if (pc == '*') {
      // Tries every possible length for the star, starting with none; k can reach t.size(), so a
      // trailing star also matches an empty rest.
      for (std::size_t k = ti; k <= t.size(); ++k)
        if (MatchFrom(t, k, p, pi + 1)) return true;
      return false;
    }
    // Every other pattern character needs a text character.
    if (ti >= t.size()) return false;
    const char c = t[ti];
    switch (pc) {
      case '?': break;
      case '#':
        if (!IsDigit(c)) return false;
        break;
      case '@':
        if (!IsLetter(c)) return false;
        break;
      case '.':
        if (IsDigit(c) || IsLetter(c)) return false;
        break;
      case '[': {
        std::size_t next = 0;
        if (!MatchClass(p, pi + 1, c, next)) return false;
        // MatchClass has already advanced past ']', so the common ++pi is skipped.
        pi = next;
        ++ti;
        continue;
      }
      case '`':
        // A back quote at the very end compares as a literal back quote.
        if (pi + 1 < p.size()) ++pi;
        if (Fold(c) != Fold(p[pi])) return false;
        break;
      default:
        if (Fold(c) != Fold(pc)) return false;
    }
    ++pi;
    ++ti;
  }
  // The whole text must be used up.
  return ti == t.size();
}

}  // namespace

bool WcMatch(std::string_view text, std::string_view patterns) {
  for (std::string_view alt : Alternatives(patterns)) {
    // "~A*" against "BOX": MatchFrom gives false, which differs from true, so it matches. A lone
    // "~" matches any non-empty text.
    const bool negate = !alt.empty() && alt[0] == '~';
    if (MatchFrom(text, 0, alt, negate ? 1 : 0) != negate) return true;
  }
  return false;
}

}  // namespace zelm::simcad
