/*
 * Exposes a drawing's selection sets as an automation collection with a Count property and Item
 * and Add methods, dispatched by name through a table built once. The collection keeps no list of
 * its own. It reads and appends to the selectionSets vector of the OpenDocument it shares, so a
 * set added here is seen by every object holding that OpenDocument. Each new set gets the session
 * and owner the collection holds.
 */
#include "simcad/objects/selection_sets_object.h"

#include <algorithm>

#include "cadlink/member_table.h"
#include "simcad/objects/object_values.h"
#include "simcad/objects/selection_set_object.h"

namespace zelm::simcad {
namespace {

class SelectionSetsObject : public Dispatch {
 public:
  SelectionSetsObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner)
      : session_(std::move(session)), owner_(std::move(owner)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }
  const InterfaceMembers* Members() const override { return &Table().Members(); }

 private:
  static const MemberTable<SelectionSetsObject>& Table() {
    // The table is built on the first call and shared by every instance; a function-local static
    // is initialized only once, even with concurrent callers.
    static const MemberTable<SelectionSetsObject> table = [] {
      MemberTable<SelectionSetsObject> t("SelectionSets");
      t.Property("Count", &SelectionSetsObject::Count)
          .Method("Item", &SelectionSetsObject::Item)
          .Method("Add", &SelectionSetsObject::Add);
      return t;
    }();
    return table;
  }
  Variant Count(std::span<Variant>) { return static_cast<std::int32_t>(owner_->selectionSets.size()); }
  // By position or by name, as the collection's Item allows.
  Variant Item(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Item");
    auto& sets = owner_->selectionSets;
    // A string is matched by name with ASCII case folded, so "walls" finds "WALLS"; any other
    // argument type is a position that IndexArg checks against the set count.
    if (args[0].type() == VarType::String) {
      const std::string wanted = LowerAscii(args[0].ToString());
      for (const auto& s : sets)
        if (LowerAscii(s->name()) == wanted) return Variant(DispatchPtr(s));
      throw AutomationError(hresult::kInvalidArg, "No selection set named " + args[0].ToString());
    }
    return Variant(DispatchPtr(sets[IndexArg(args, 0, sets.size(), "Item")]));
  }
  Variant Add(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Add");
    const std::string name = args[0].ToString();
    if (name.empty()) InvalidArgument("a selection set needs a name");
    // Names are unique within a drawing regardless of ASCII case: adding "a" when "A" exists
    // raises kInvalidArg and leaves the list unchanged.
    for (const auto& s : owner_->selectionSets)
      if (LowerAscii(s->name()) == LowerAscii(name))
        throw AutomationError(hresult::kInvalidArg, "Duplicate record name: " + name);
    auto set = std::make_shared<SelectionSetObject>(session_, owner_, name);
    owner_->selectionSets.push_back(set);
    return Variant(DispatchPtr(set));
  }

  std::shared_ptr<Session> session_;
  std::shared_ptr<OpenDocument> owner_;
};

}  // namespace

Variant MakeSelectionSetsObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner) {
  return Variant(DispatchPtr(std::make_shared<SelectionSetsObject>(std::move(session), std::move(owner))));
}

}  // namespace zelm::simcad
