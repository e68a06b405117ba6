#pragma once
// A named selection set of one drawing, filled by the selection methods and by the user's
// picks on screen.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cadlink/member_table.h"
#include "simcad/document.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {

class SelectionSetObject : public Dispatch {
 public:
  SelectionSetObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner, std::string name);
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;
  const InterfaceMembers* Members() const override { return &Table().Members(); }

  const std::string& name() const { return name_; }
  const std::vector<std::uint64_t>& items() const { return items_; }

 private:
  static const MemberTable<SelectionSetObject>& Table();
  void AddHandles(const std::vector<std::uint64_t>& handles);

  Variant Name(std::span<Variant>);
  Variant Count(std::span<Variant>);
  Variant Item(std::span<Variant>);
  Variant Clear(std::span<Variant>);
  Variant Erase(std::span<Variant>);
  Variant Delete(std::span<Variant>);
  Variant AddItems(std::span<Variant>);
  Variant Select(std::span<Variant>);
  Variant SelectByPolygon(std::span<Variant>);
  Variant SelectOnScreen(std::span<Variant>);

  // The session holds the set, so the set must not hold the session.
  std::weak_ptr<Session> session_;
  std::weak_ptr<OpenDocument> owner_;
  std::shared_ptr<SimDocument> doc_;
  std::string name_;
  std::vector<std::uint64_t> items_;           // in the order they were added
  std::unordered_set<std::uint64_t> members_;  // the same handles, for look-ups
};

}  // namespace zelm::simcad
