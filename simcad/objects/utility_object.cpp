/*
 * Answers the utility object's prompts for an entity, a point or a corner from the session's user
 * script, and records each prompt text in the session's prompts list. Every question goes through
 * Ask, which raises a cancel for a cancelled answer. AnsweredPoint then accepts only point or pick
 * answers. The object works on the one document given at construction, not on the session's active
 * one.
 */
#include "simcad/objects/utility_object.h"

#include "cadlink/member_table.h"
#include "simcad/objects/entity_object.h"
#include "simcad/objects/object_values.h"
#include "simcad/selection.h"

namespace zelm::simcad {
namespace {

class UtilityObject : public Dispatch {
 public:
  UtilityObject(std::shared_ptr<Session> session, std::shared_ptr<SimDocument> doc)
      : session_(std::move(session)), doc_(std::move(doc)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }

 private:
  static const MemberTable<UtilityObject>& Table() {
    static const MemberTable<UtilityObject> table = [] {
      MemberTable<UtilityObject> t;
      t.Method("GetEntity", &UtilityObject::GetEntity)
          .Method("GetPoint", &UtilityObject::GetPoint)
          .Method("GetCorner", &UtilityObject::GetCorner)
          .Method("Prompt", &UtilityObject::Prompt);
      return t;
    }();
    return table;
  }

  // promptIndex is the position of the calling method's optional prompt argument. A prompt given
  // there replaces the question's prompt and is logged before the script is asked, so the log
  // keeps it even when the answer is a cancel.
  UserAnswer Ask(Question question, std::span<Variant> args, std::size_t promptIndex) {
    if (HasArg(args, promptIndex)) {
      question.prompt = args[promptIndex].ToString();
      session_->prompts.push_back(question.prompt);
    }
    UserAnswer answer = session_->script.Ask(question);
    if (answer.kind == UserAnswer::Kind::Cancel) RaiseCancel();
    return answer;
  }

  // Point and pick answers both carry their point in points[0]; any other kind, such as typed
  // text, raises with the answer's text.
  Variant AnsweredPoint(const UserAnswer& answer, const char* member) {
    if (answer.kind != UserAnswer::Kind::Point && answer.kind != UserAnswer::Kind::Pick)
      throw AutomationError(hresult::kInvalidArg, "The answer \"" + answer.text + "\" does not answer " + member);
    return PointValue(answer.points[0]);
  }

  Variant GetEntity(std::span<Variant> args) {
    ExpectArgCount(args, 2, 3, "GetEntity");
    const UserAnswer answer = Ask(Question{Question::Kind::Entity}, args, 2);
    const Variant point = AnsweredPoint(answer, "GetEntity");
    // A click at the window names the entity it highlighted; a scripted pick looks at its point.
    std::optional<std::uint64_t> picked;
    // Only the first handle is tried. A handle the document does not find leaves picked empty, so
    // the method raises rather than falling back to the point.
    if (!answer.handles.empty()) {
      if (doc_->Find(answer.handles.front())) picked = answer.handles.front();
    } else {
      picked = PickAt(*doc_, answer.points[0]);
    }
    if (!picked) throw AutomationError(hresult::kFail, "Method 'GetEntity' failed: no entity at the picked point");
    // The entity and point go back through the first two arguments, which the caller passes by
    // reference; the return value itself is empty.
    args[0] = MakeEntityObject(doc_, *picked);
    args[1] = point;
    return {};
  }
  Variant GetPoint(std::span<Variant> args) {
    ExpectArgCount(args, 0, 2, "GetPoint");
    Question question{Question::Kind::Point};
    // The base point may be left out, or given as an empty value.
    if (HasArg(args, 0) && args[0].IsArray()) question.base = PointOf(args[0]);
    return AnsweredPoint(Ask(std::move(question), args, 1), "GetPoint");
  }
  Variant GetCorner(std::span<Variant> args) {
    ExpectArgCount(args, 1, 2, "GetCorner");
    Question question{Question::Kind::Corner};
    // Unlike GetPoint, the base point here is always read from the first argument.
    question.base = PointOf(args[0]);
    return AnsweredPoint(Ask(std::move(question), args, 1), "GetCorner");
  }
  Variant Prompt(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Prompt");
    session_->prompts.push_back(args[0].ToString());
    return {};
  }

  std::shared_ptr<Session> session_;
  std::shared_ptr<SimDocument> doc_;
};

}  // namespace

Variant MakeUtilityObject(std::shared_ptr<Session> session, std::shared_ptr<SimDocument> doc) {
  return Variant(DispatchPtr(std::make_shared<UtilityObject>(std::move(session), std::move(doc))));
}

}  // namespace zelm::simcad
