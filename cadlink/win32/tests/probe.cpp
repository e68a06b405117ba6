/*
 * Implements the test Probe's members and routes every call through one member table. Invoke looks
 * up the member name and kind in that table, and the table calls the matching method or property
 * accessor on this object. Methods receive their arguments as a span of Variants that they may
 * overwrite, which is how Store, GetPoint and GetEntity hand results back through their arguments.
 * Members exposes the table's interface only for a typed probe; an untyped probe returns null.
 */
#include "cadlink/win32/tests/probe.h"

#include <windows.h>

#include <stdexcept>

#include "cadlink/member_table.h"

namespace zelm::test {

struct ProbeMembers {
  static const MemberTable<Probe>& Table() {
    // The table lives in a function-local static, so it is built once on the first call, and C++
    // makes that initialisation thread-safe.
    static const MemberTable<Probe> table = [] {
      MemberTable<Probe> t("Probe");
      t.Method("Echo", &Probe::Echo)
          .Method("TypeOf", &Probe::TypeOf)
          .Method("Store", &Probe::Store)
          .Method("GetPoint", &Probe::GetPoint)
          .Method("GetEntity", &Probe::GetEntity)
          .Method("IsSelf", &Probe::IsSelf)
          .Method("Same", &Probe::Same)
          .Method("Fail", &Probe::Fail)
          .Method("Cancel", &Probe::Cancel)
          .Method("Crash", &Probe::Crash)
          .Method("CallBack", &Probe::CallBack)
          .Method("ProcessId", &Probe::ProcessId)
          .Method("Quit", &Probe::Quit)
          .Property("Item", &Probe::GetItem, &Probe::PutItem)
          .Property("Name", &Probe::GetName, &Probe::PutName);
      return t;
    }();
    return table;
  }
};

Variant Probe::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  return ProbeMembers::Table().Invoke(*this, member, kind, args);
}

const InterfaceMembers* Probe::Members() const { return typed_ ? &ProbeMembers::Table().Members() : nullptr; }

Variant Probe::Echo(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "Echo");
  return args[0];
}

Variant Probe::TypeOf(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "TypeOf");
  return Variant(VarTypeName(args[0].type()));
}

Variant Probe::Store(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "Store");
  // Overwrites the caller's first argument in place; the call's own result is an empty Variant.
  args[0] = args[1];
  return {};
}

Variant Probe::GetPoint(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "GetPoint");
  args[0] = AutomationPoint(1, 2, 3);
  return {};
}

Variant Probe::GetEntity(std::span<Variant> args) {
  ExpectArgCount(args, 2, 3, "GetEntity");
  // The optional third argument names the child; without it the name is the empty string rather
  // than the constructor's default. The child takes over typed_, so a typed probe only hands out
  // typed probes.
  args[0] = Variant(DispatchPtr(std::make_shared<Probe>(HasArg(args, 2) ? args[2].ToString() : "", typed_)));
  args[1] = AutomationPoint(4, 5, 6);
  return {};
}

Variant Probe::IsSelf(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "IsSelf");
  // Compares the object's address with this, so a different Probe with the same name and items
  // still gives false.
  return Variant(args[0].ToObject().get() == this);
}

Variant Probe::Same(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "Same");
  return Variant(args[0].ToObject() == args[1].ToObject());
}

Variant Probe::Fail(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "Fail");
  throw AutomationError(args[0].ToInt(), args[1].ToString());
}

Variant Probe::Cancel(std::span<Variant>) { RaiseCancel(); }

Variant Probe::Crash(std::span<Variant>) { throw std::logic_error("probe crashed"); }

Variant Probe::CallBack(std::span<Variant> args) {
  ExpectArgCount(args, 2, 8, "CallBack");
  // Two to eight arguments: the target object, the member name, and up to six arguments passed on
  // through subspan(2), which may be empty.
  return args[0].ToObject()->Invoke(args[1].ToString(), InvokeKind::Method, args.subspan(2));
}

// The DWORD is widened to long long before it becomes a Variant.
Variant Probe::ProcessId(std::span<Variant>) { return Variant(static_cast<long long>(GetCurrentProcessId())); }

Variant Probe::Quit(std::span<Variant>) {
  // Only sets the flag; the test server's pump loop polls quitRequested and stops serving.
  quit_ = true;
  return {};
}

Variant Probe::GetItem(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "Item");
  const auto it = items_.find(args[0].ToString());
  // An unknown key raises kBadIndex rather than returning an empty Variant; PutItem creates or
  // replaces an entry under any key.
  if (it == items_.end()) throw AutomationError(hresult::kBadIndex, "No item " + args[0].ToString());
  return it->second;
}

void Probe::PutItem(std::span<Variant> args, const Variant& value) {
  ExpectArgCount(args, 1, 1, "Item");
  items_[args[0].ToString()] = value;
}

Variant Probe::GetName(std::span<Variant> args) {
  // Name takes no index arguments, unlike Item, which takes exactly one key.
  ExpectArgCount(args, 0, 0, "Name");
  return Variant(name_);
}

void Probe::PutName(std::span<Variant> args, const Variant& value) {
  ExpectArgCount(args, 0, 0, "Name");
  name_ = value.ToString();
}

}  // namespace zelm::test
