#pragma once
// Building blocks for objects of the automation layer written in C++ (the stand-in CAD and
// test objects): a per-class table from member name to member function, looked up without
// regard to letter case, as COM does, and the interface it describes.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cadlink/variant.h"

namespace zelm {

std::string LowerAscii(std::string_view text);

// Raises the "wrong number of arguments" error unless min <= args.size() <= max.
void ExpectArgCount(std::span<const Variant> args, std::size_t min, std::size_t max, std::string_view member);

// An optional argument: absent, or passed as Missing.
inline bool HasArg(std::span<const Variant> args, std::size_t i) { return i < args.size() && !args[i].IsMissing(); }

[[noreturn]] void RaiseMemberNotFound(std::string_view member);

// The members of an interface in a fixed order, as a type library fixes them: a member's id
// is its position plus one, the same for every object that answers the interface.
class InterfaceMembers {
 public:
  explicit InterfaceMembers(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // Appends a member; one that is there already keeps its id.
  void Add(std::string_view member);
  std::int32_t Count() const { return static_cast<std::int32_t>(names_.size()); }
  // The id of a member, in any letter case; 0 when the interface has no such member.
  std::int32_t IdOf(std::string_view member) const;
  // The member of an id from 1 to Count(), as first spelt.
  const std::string& NameOf(std::int32_t id) const { return names_.at(static_cast<std::size_t>(id - 1)); }

 private:
  std::string name_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::int32_t> ids_;  // by lower-case name
};

template <class T>
class MemberTable {
 public:
  // `interfaceName` names the interface its members make up, for type information.
  explicit MemberTable(std::string interfaceName = {}) : interface_(std::move(interfaceName)) {}

  // A getter or method receives the arguments and may write into them (by-reference outputs).
  using Getter = Variant (T::*)(std::span<Variant> args);
  // A setter receives the index arguments and the value assigned.
  using Setter = void (T::*)(std::span<Variant> args, const Variant& value);

  // Late-bound callers do not tell a method from a property read, so both answer either.
  MemberTable& Method(std::string_view name, Getter get) { return Property(name, get, nullptr); }
  MemberTable& Property(std::string_view name, Getter get, Setter set = nullptr) {
    members_[LowerAscii(name)] = Entry{get, set};
    interface_.Add(name);
    return *this;
  }

  // The members in the order they were added.
  const InterfaceMembers& Members() const { return interface_; }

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
  InterfaceMembers interface_;
};

}  // namespace zelm
