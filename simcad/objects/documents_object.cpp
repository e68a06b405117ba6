/*
 * Exposes the session's list of open drawings to automation clients as a collection with a Count
 * property and an Item method. Calls go through Invoke to a member table built once on first use.
 * Item wraps the chosen open drawing in a new document object that shares the session.
 */
#include "simcad/objects/documents_object.h"

#include "cadlink/member_table.h"
#include "simcad/objects/document_object.h"
#include "simcad/objects/object_values.h"

namespace zelm::simcad {
namespace {

class DocumentsObject : public Dispatch {
 public:
  explicit DocumentsObject(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }
  const InterfaceMembers* Members() const override { return &Table().Members(); }

 private:
  static const MemberTable<DocumentsObject>& Table() {
    static const MemberTable<DocumentsObject> table = [] {
      MemberTable<DocumentsObject> t("Documents");
      t.Property("Count", &DocumentsObject::Count).Method("Item", &DocumentsObject::Item);
      return t;
    }();
    return table;
  }
  Variant Count(std::span<Variant>) { return static_cast<std::int32_t>(session_->documents.size()); }
  // The index is zero-based and checked against the current list size, so with two drawings 0
  // picks the first and 2 raises an invalid-argument error.
  Variant Item(std::span<Variant> args) {
    return MakeDocumentObject(session_, session_->documents[IndexArg(args, 0, session_->documents.size(), "Item")]);
  }

  std::shared_ptr<Session> session_;
};

}  // namespace

Variant MakeDocumentsObject(const std::shared_ptr<Session>& session) {
  return Variant(DispatchPtr(std::make_shared<DocumentsObject>(session)));
}

}  // namespace zelm::simcad
