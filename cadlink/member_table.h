#pragma once
// Building blocks for objects of the automation layer written in C++ (the stand-in CAD and
// test objects): a per-class table from member name to member function, looked up without
// regard to letter case, as COM does.

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cadlink/variant.h"

namespace zelm {

std::string LowerAscii(std::string_view text);

// Raises the "wrong number of arguments" error unless min <= args.size() <= max.
void ExpectArgCount(std::span<const Variant> args, std::size_t min, std::size_t max, std::string_view member);

// An optional argument: absent, or passed as Missing.
inline bool HasArg(std::span<const Variant> args, std::size_t i) { return i < args.size() && !args[i].IsMissing(); }

[[noreturn]] void RaiseMemberNotFound(std::string_view member);

template <class T>
class MemberTable {
 public:
  // A getter or method receives the arguments and may write into them (by-reference outputs).
  using Getter = Variant (T::*)(std::span<Variant> args);
  // A setter receives the index arguments and the value assigned.
  using Setter = void (T::*)(std::span<Variant> args, const Variant& value);

  // Late-bound callers do not tell a method from a property read, so both answer either.
  MemberTable& Method(std::string_view name, Getter get) { return Property(name, get, nullptr); }
  MemberTable& Property(std::string_view name, Getter get, Setter set = nullptr) {
    members_[LowerAscii(name)] = Entry{get, set};
    return *this;
  }

  Variant Invoke(T& self, std::string_view member, InvokeKind kind, std::span<Variant> args) const {
    const auto it = members_.find(LowerAscii(member));
    if (it == members_.end()) RaiseMemberNotFound(member);
    const Entry& e = it->second;
    if (kind == InvokeKind::PropertyPut) {
      if (!e.set || args.empty()) RaiseMemberNotFound(member);
      (self.*e.set)(args.first(args.size() - 1), args.back());
      return {};
    }
    if (!e.get) RaiseMemberNotFound(member);
    return (self.*e.get)(args);
  }

 private:
  struct Entry {
    Getter get;
    Setter set;
  };
  std::unordered_map<std::string, Entry> members_;
};

}  // namespace zelm
