#pragma once
// Wildcard matching as selection filters use it (the AutoLISP wcmatch rules), without
// regard to letter case:
//   *  any sequence, ?  any one character, #  a digit, @  a letter, .  a character that is
//   neither, ~  (first in a pattern) not, [...] one of, [~...] none of, `  the next character
//   literally, and a comma separates alternative patterns.

#include <string_view>

namespace zelm::simcad {

bool WcMatch(std::string_view text, std::string_view patterns);

}  // namespace zelm::simcad
