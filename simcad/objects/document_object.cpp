/*
 * Exposes one open drawing to automation clients as a "Document" object whose members are found by
 * name through a member table. Every member works on the shared OpenDocument, so all document
 * objects made for the same OpenDocument see the same drawing and the same selection sets. Model
 * space, utility and the selection-sets collection are made anew on each read. Only the active
 * selection set is kept on the OpenDocument, and Open and Close drop it.
 */
#include "simcad/objects/document_object.h"

#include <algorithm>

#include "cadlink/member_table.h"
#include "simcad/dxf/utf8_path.h"
#include "simcad/objects/entity_object.h"
#include "simcad/objects/model_space_object.h"
#include "simcad/objects/object_values.h"
#include "simcad/objects/selection_set_object.h"
#include "simcad/objects/selection_sets_object.h"
#include "simcad/objects/utility_object.h"

namespace zelm::simcad {
namespace {

class DocumentObject : public Dispatch {
 public:
  DocumentObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner)
      : session_(std::move(session)), owner_(std::move(owner)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }
  const InterfaceMembers* Members() const override { return &Table().Members(); }

 private:
  // The table is a function-local static, so it is built once, on the first Invoke or Members
  // call, and shared by every DocumentObject.
  static const MemberTable<DocumentObject>& Table() {
    static const MemberTable<DocumentObject> table = [] {
      MemberTable<DocumentObject> t("Document");
      t.Property("ModelSpace", &DocumentObject::ModelSpace)
          .Property("Utility", &DocumentObject::Utility)
          .Property("ActiveSelectionSet", &DocumentObject::ActiveSelectionSet)
          .Property("SelectionSets", &DocumentObject::SelectionSets)
          .Method("SendCommand", &DocumentObject::SendCommand)
          .Method("HandleToObject", &DocumentObject::HandleToObject)
          .Method("Regen", &DocumentObject::Regen)
          .Method("GetVariable", &DocumentObject::GetVariable)
          .Method("SetVariable", &DocumentObject::SetVariable)
          .Method("Open", &DocumentObject::Open)
          .Method("Save", &DocumentObject::Save)
          .Method("SaveAs", &DocumentObject::SaveAs)
          .Method("Close", &DocumentObject::Close)
          .Property("Name", &DocumentObject::Name)
          .Property("FullName", &DocumentObject::FullName);
      return t;
    }();
    return table;
  }
  SimDocument& Doc() { return *owner_->doc; }

  Variant ModelSpace(std::span<Variant>) { return MakeModelSpaceObject(owner_->doc); }
  Variant Utility(std::span<Variant>) { return MakeUtilityObject(session_, owner_->doc); }
  // The "PICKFIRST" set is made on first read and stored on the OpenDocument, so later reads
  // return that same object until Open or Close resets it.
  Variant ActiveSelectionSet(std::span<Variant>) {
    if (!owner_->activeSelectionSet)
      owner_->activeSelectionSet = std::make_shared<SelectionSetObject>(session_, owner_, "PICKFIRST");
    return Variant(DispatchPtr(owner_->activeSelectionSet));
  }
  Variant SelectionSets(std::span<Variant>) { return MakeSelectionSetsObject(session_, owner_); }
  Variant SendCommand(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "SendCommand");
    Doc().Type(args[0].ToString());
    return {};
  }
  // The text must parse as a handle or the call raises. Get runs on the drawing before the entity
  // object is made, and its result is not used.
  Variant HandleToObject(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "HandleToObject");
    const std::string text = args[0].ToString();
    const std::optional<std::uint64_t> parsed = ParseHandleText(text);
    if (!parsed) InvalidArgument("handle \"" + text + "\"");
    const std::uint64_t handle = *parsed;
    Doc().Get(handle);
    return MakeEntityObject(owner_->doc, handle);
  }
  // Requires exactly one argument and otherwise does nothing.
  Variant Regen(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Regen");
    return {};
  }
  Variant GetVariable(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "GetVariable");
    return Doc().GetVariable(args[0].ToString());
  }
  Variant SetVariable(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "SetVariable");
    Doc().SetVariable(args[0].ToString(), args[1]);
    return {};
  }
  // The new drawing loads into the same OpenDocument, so the old selection sets, which hold
  // handles of the previous drawing, are dropped. Up to two further arguments are accepted and
  // ignored.
  Variant Open(std::span<Variant> args) {
    ExpectArgCount(args, 1, 3, "Open");
    Doc().Open(PathFromUtf8(args[0].ToString()));
    owner_->selectionSets.clear();
    owner_->activeSelectionSet.reset();
    return MakeDocumentObject(session_, owner_);
  }
  // Writes back to the path reported by FullName and accepts any number of arguments.
  Variant Save(std::span<Variant>) {
    Doc().SaveAs(PathFromUtf8(Doc().FullName()));
    return {};
  }
  Variant SaveAs(std::span<Variant> args) {
    ExpectArgCount(args, 1, 3, "SaveAs");
    Doc().SaveAs(PathFromUtf8(args[0].ToString()));
    return {};
  }
  // With one drawing left, the OpenDocument is overwritten in place, so every object holding it
  // sees the new empty drawing. Otherwise this document leaves the list and the first remaining
  // one becomes active. For example, with three documents and active at 2, closing any of them
  // leaves active at 0.
  Variant Close(std::span<Variant> args) {
    ExpectArgCount(args, 0, 2, "Close");
    auto& docs = session_->documents;
    if (docs.size() == 1) {
      *owner_ = OpenDocument{};  // the last drawing closes into a new empty one
      return {};
    }
    docs.erase(std::remove(docs.begin(), docs.end(), owner_), docs.end());
    session_->active = 0;
    return {};
  }
  Variant Name(std::span<Variant>) { return Doc().Name(); }
  Variant FullName(std::span<Variant>) { return Doc().FullName(); }

  std::shared_ptr<Session> session_;
  std::shared_ptr<OpenDocument> owner_;
};

}  // namespace

// Each call makes a new wrapper; two wrappers for one OpenDocument share all their state through
// it.
Variant MakeDocumentObject(const std::shared_ptr<Session>& session, const std::shared_ptr<OpenDocument>& document) {
  return Variant(DispatchPtr(std::make_shared<DocumentObject>(session, document)));
}

}  // namespace zelm::simcad
