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

  UserAnswer Ask(std::span<Variant> args, std::size_t promptIndex) {
    if (HasArg(args, promptIndex)) session_->prompts.push_back(args[promptIndex].ToString());
    UserAnswer answer = session_->script.Next();
    if (answer.kind == UserAnswer::Kind::Cancel) RaiseCancel();
    return answer;
  }

  Variant AnsweredPoint(const UserAnswer& answer, const char* member) {
    if (answer.kind != UserAnswer::Kind::Point && answer.kind != UserAnswer::Kind::Pick)
      throw AutomationError(hresult::kInvalidArg, "The answer \"" + answer.text + "\" does not answer " + member);
    return PointValue(answer.points[0]);
  }

  Variant GetEntity(std::span<Variant> args) {
    ExpectArgCount(args, 2, 3, "GetEntity");
    const UserAnswer answer = Ask(args, 2);
    const Variant point = AnsweredPoint(answer, "GetEntity");
    const std::optional<std::uint64_t> picked = PickAt(*doc_, answer.points[0]);
    if (!picked) throw AutomationError(hresult::kFail, "Method 'GetEntity' failed: no entity at the picked point");
    args[0] = MakeEntityObject(doc_, *picked);
    args[1] = point;
    return {};
  }
  Variant GetPoint(std::span<Variant> args) {
    ExpectArgCount(args, 0, 2, "GetPoint");
    return AnsweredPoint(Ask(args, 1), "GetPoint");
  }
  Variant GetCorner(std::span<Variant> args) {
    ExpectArgCount(args, 1, 2, "GetCorner");
    PointOf(args[0]);
    return AnsweredPoint(Ask(args, 1), "GetCorner");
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
