/*
 * Supplies the case-blind name helpers for automation members. LowerAscii folds only A to Z and
 * leaves every other byte as it is. InterfaceMembers keys its ids by that folded form while
 * keeping each member's first spelling for NameOf.
 */
#include "cadlink/member_table.h"

namespace zelm {

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void ExpectArgCount(std::span<const Variant> args, std::size_t min, std::size_t max, std::string_view member) {
  if (args.size() < min || args.size() > max)
    throw AutomationError(hresult::kBadParamCount, "Wrong number of arguments for " + std::string(member));
}

void InterfaceMembers::Add(std::string_view member) {
  std::string key = LowerAscii(member);
  if (ids_.count(key)) return;
  names_.emplace_back(member);
  // Count() is read after the push, so the first member gets id 1 and the second id 2, which
  // leaves 0 for "no such member".
  ids_.emplace(std::move(key), Count());
}

std::int32_t InterfaceMembers::IdOf(std::string_view member) const {
  const auto it = ids_.find(LowerAscii(member));
  return it == ids_.end() ? 0 : it->second;
}

void RaiseMemberNotFound(std::string_view member) {
  throw AutomationError(hresult::kMemberNotFound, "Member not found: " + std::string(member));
}

}  // namespace zelm
