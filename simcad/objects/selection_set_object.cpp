/*
 * Implements a named selection set of one open drawing. It gathers entity handles through explicit
 * items, mode-based selection queries and an on-screen question to the session script, and turns
 * them back into entity objects on request. Handles keep their first-added order in items_ while
 * members_ rejects duplicates, and every member that adds goes through AddHandles. The session and
 * the owning document are held weakly; the drawing is shared and is taken from the owner when the
 * set is made.
 */
#include "simcad/objects/selection_set_object.h"

#include "simcad/objects/entity_object.h"
#include "simcad/objects/object_values.h"
#include "simcad/selection.h"

namespace zelm::simcad {

namespace {

// Accepts only entity objects whose drawing is this same drawing object, compared by pointer.
// Anything else, including an entity of another open drawing, raises an invalid argument.
std::uint64_t HandleOfEntityObject(const Variant& v, const SimDocument& doc) {
  const auto entity = std::dynamic_pointer_cast<EntityObject>(v.ToObject());
  if (!entity || entity->document().get() != &doc) InvalidArgument("not an entity of this drawing");
  return entity->handle();
}

// Selection modes of Select and SelectByPolygon.
constexpr int kModeWindow = 0, kModeCrossing = 1, kModeFence = 2, kModeAll = 5;

}  // namespace

SelectionSetObject::SelectionSetObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner,
                                       std::string name)
    : session_(std::move(session)), owner_(owner), doc_(owner->doc), name_(std::move(name)) {}

const MemberTable<SelectionSetObject>& SelectionSetObject::Table() {
  static const MemberTable<SelectionSetObject> table = [] {
    MemberTable<SelectionSetObject> t;
    t.Property("Name", &SelectionSetObject::Name)
        .Property("Count", &SelectionSetObject::Count)
        .Method("Item", &SelectionSetObject::Item)
        .Method("Clear", &SelectionSetObject::Clear)
        .Method("Erase", &SelectionSetObject::Erase)
        .Method("Delete", &SelectionSetObject::Delete)
        .Method("AddItems", &SelectionSetObject::AddItems)
        .Method("Select", &SelectionSetObject::Select)
        .Method("SelectByPolygon", &SelectionSetObject::SelectByPolygon)
        .Method("SelectOnScreen", &SelectionSetObject::SelectOnScreen);
    return t;
  }();
  return table;
}

Variant SelectionSetObject::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  return Table().Invoke(*this, member, kind, args);
}

// A handle already present is skipped, so adding a, b, a leaves the items a, b.
void SelectionSetObject::AddHandles(const std::vector<std::uint64_t>& handles) {
  for (std::uint64_t h : handles)
    if (members_.insert(h).second) items_.push_back(h);
}

Variant SelectionSetObject::Name(std::span<Variant>) { return name_; }
Variant SelectionSetObject::Count(std::span<Variant>) { return static_cast<std::int32_t>(items_.size()); }

Variant SelectionSetObject::Item(std::span<Variant> args) {
  return MakeEntityObject(doc_, items_[IndexArg(args, 0, items_.size(), "Item")]);
}

Variant SelectionSetObject::Clear(std::span<Variant>) {
  items_.clear();
  members_.clear();
  return {};
}

Variant SelectionSetObject::Erase(std::span<Variant>) {
  // Erases the entities from the drawing as well as emptying the set.
  doc_->EraseAll(items_);
  items_.clear();
  members_.clear();
  return {};
}

Variant SelectionSetObject::Delete(std::span<Variant>) {
  items_.clear();
  members_.clear();
  // Removes this set from the owner's list only while the owner is still open; the set is emptied
  // either way.
  if (const auto owner = owner_.lock()) {
    auto& sets = owner->selectionSets;
    sets.erase(std::remove_if(sets.begin(), sets.end(), [this](const auto& s) { return s.get() == this; }), sets.end());
  }
  return {};
}

Variant SelectionSetObject::AddItems(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "AddItems");
  std::vector<std::uint64_t> handles;
  // All items are converted before any are added, so one bad item leaves the set unchanged.
  for (const Variant& item : args[0].Array().items) handles.push_back(HandleOfEntityObject(item, *doc_));
  AddHandles(handles);
  return {};
}

Variant SelectionSetObject::Select(std::span<Variant> args) {
  ExpectArgCount(args, 1, 5, "Select");
  const int mode = args[0].ToInt();
  const Variant missing = Variant::Missing();
  // Arguments 3 and 4 form the filter, and absent ones are passed as missing values.
  const SelectionFilter filter = FilterOf(args.size() > 3 ? args[3] : missing, args.size() > 4 ? args[4] : missing);
  switch (mode) {
    case kModeAll: AddHandles(SelectAll(*doc_, filter)); return {};
    case kModeWindow:
    case kModeCrossing: {
      if (!HasArg(args, 1) || !HasArg(args, 2)) InvalidArgument("Select needs two corner points");
      const Vec3 a = PointOf(args[1]);
      const Vec3 b = PointOf(args[2]);
      AddHandles(mode == kModeWindow ? SelectWindow(*doc_, a, b, filter) : SelectCrossing(*doc_, a, b, filter));
      return {};
    }
    case kModeFence: {
      if (!HasArg(args, 1)) InvalidArgument("Select needs the fence points");
      const std::vector<double> v = args[1].ToDoubles();
      if (v.size() % 3 != 0) InvalidArgument("fence points need three values each");
      std::vector<Vec3> fence;
      // Values are read three at a time, so six values give two fence points.
      for (std::size_t i = 0; i + 2 < v.size(); i += 3) fence.push_back(Vec3{v[i], v[i + 1], v[i + 2]});
      AddHandles(SelectFence(*doc_, fence, filter));
      return {};
    }
    default: InvalidArgument("selection mode " + std::to_string(mode));
  }
}

Variant SelectionSetObject::SelectByPolygon(std::span<Variant> args) {
  ExpectArgCount(args, 2, 4, "SelectByPolygon");
  // Rebuilds the call as a fence Select: the points go in as argument 1, the second corner is
  // missing, and the two filter arguments shift to positions 3 and 4.
  if (args[0].ToInt() != kModeFence) InvalidArgument("only fence selections by polygon are supported");
  Variant select[] = {Variant(kModeFence), args[1], Variant::Missing(), args.size() > 2 ? args[2] : Variant::Missing(),
                      args.size() > 3 ? args[3] : Variant::Missing()};
  return Select(select);
}

Variant SelectionSetObject::SelectOnScreen(std::span<Variant> args) {
  ExpectArgCount(args, 0, 2, "SelectOnScreen");
  const Variant missing = Variant::Missing();
  const SelectionFilter filter = FilterOf(args.size() > 0 ? args[0] : missing, args.size() > 1 ? args[1] : missing);
  // The session is held weakly; once it is gone the call fails instead of asking.
  const std::shared_ptr<Session> session = session_.lock();
  if (!session) throw AutomationError(hresult::kFail, "The application has ended");
  Question question{Question::Kind::Selection, "Select objects:"};
  // The filter is checked while the user picks only when it has conditions.
  if (!filter.conditions.empty()) question.accepts = [filter](const Entity& e) { return filter.Accepts(e); };
  const UserAnswer answer = session->script.Ask(question);
  // A cancelled prompt raises and leaves the set unchanged.
  if (answer.kind == UserAnswer::Kind::Cancel) RaiseCancel();
  AddHandles(SelectByAnswer(*doc_, answer, filter));
  return {};
}

}  // namespace zelm::simcad
