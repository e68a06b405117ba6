#include "simcad/application.h"

#include "cadlink/member_table.h"
#include "simcad/command_line/command_interpreter.h"
#include "simcad/objects/document_object.h"
#include "simcad/objects/documents_object.h"
#include "simcad/objects/object_values.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {
namespace {

// The state object: the stand-in runs every command to its end at once, so it is always idle.
class StateObject : public Dispatch {
 public:
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }
  const InterfaceMembers* Members() const override { return &Table().Members(); }

 private:
  static const MemberTable<StateObject>& Table() {
    static const MemberTable<StateObject> table = [] {
      MemberTable<StateObject> t("State");
      t.Property("IsQuiescent", &StateObject::IsQuiescent);
      return t;
    }();
    return table;
  }
  Variant IsQuiescent(std::span<Variant>) { return true; }
};

ViewBox ZoomBox(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "ZoomWindow");
  const Vec3 a = PointOf(args[0]);
  const Vec3 b = PointOf(args[1]);
  return ViewBox{a.x, a.y, b.x, b.y};
}

}  // namespace

std::shared_ptr<SimCadApplication> SimCadApplication::Create(HeadlessDesktop* desktop, WindowHandle window) {
  std::shared_ptr<SimCadApplication> app(new SimCadApplication(desktop, window));
  if (desktop) {
    std::weak_ptr<Session> session = app->session_;
    desktop->AddWindow(window, [session] {
      if (const auto s = session.lock()) s->Active().doc->CancelCommandLine();
    });
  }
  return app;
}

SimCadApplication::SimCadApplication(HeadlessDesktop* desktop, WindowHandle window)
    : session_(std::make_shared<Session>()), desktop_(desktop), window_(window) {
  session_->documents.push_back(std::make_shared<OpenDocument>());
  // A command that waits for a click (ID) asks the user.
  std::weak_ptr<Session> weak = session_;
  session_->documents.front()->doc->Commands().SetUser([weak](const std::string& prompt) -> std::optional<Vec3> {
    const auto s = weak.lock();
    if (!s) return std::nullopt;
    s->prompts.push_back(prompt);
    const UserAnswer answer = s->script.Ask(Question{Question::Kind::Point, prompt});
    if (answer.kind != UserAnswer::Kind::Point && answer.kind != UserAnswer::Kind::Pick) return std::nullopt;
    return answer.points.front();
  });
}

SimCadApplication::~SimCadApplication() {
  if (desktop_) desktop_->RemoveWindow(window_);
}

void SimCadApplication::RegisterIn(InProcessRegistry& registry, const std::string& progId) {
  registry.RegisterProgId(progId, kClassId);
  registry.RegisterRunning(kClassId, Variant(DispatchPtr(shared_from_this())));
}

SimDocument& SimCadApplication::ActiveDocument() { return *session_->Active().doc; }
UserScript& SimCadApplication::Script() { return session_->script; }
void SimCadApplication::AnswerThenBy(User* live) { session_->script.AnswerThenBy(live); }
const std::vector<std::string>& SimCadApplication::Prompts() const { return session_->prompts; }

const MemberTable<SimCadApplication>& SimCadApplication::Table() {
  static const MemberTable<SimCadApplication> table = [] {
    MemberTable<SimCadApplication> t("Application");
    t.Property("HWND", &SimCadApplication::Hwnd)
        .Property("ActiveDocument", &SimCadApplication::GetActiveDocument)
        .Property("Documents", &SimCadApplication::Documents)
        .Property("Caption", &SimCadApplication::Caption)
        .Property("Name", &SimCadApplication::Name)
        .Property("FullName", &SimCadApplication::FullName)
        .Property("Version", &SimCadApplication::Version)
        .Property("Visible", &SimCadApplication::Visible, &SimCadApplication::SetVisible)
        .Method("GetAcadState", &SimCadApplication::GetAcadState)
        .Method("ZoomWindow", &SimCadApplication::ZoomWindow)
        .Method("ZoomPrevious", &SimCadApplication::ZoomPrevious)
        .Method("ZoomAll", &SimCadApplication::ZoomExtents)
        .Method("ZoomExtents", &SimCadApplication::ZoomExtents);
    return t;
  }();
  return table;
}

Variant SimCadApplication::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  return Table().Invoke(*this, member, kind, args);
}

const InterfaceMembers* SimCadApplication::Members() const { return &Table().Members(); }

Variant SimCadApplication::Hwnd(std::span<Variant>) { return Variant(static_cast<long long>(window_)); }
Variant SimCadApplication::GetActiveDocument(std::span<Variant>) {
  return MakeDocumentObject(session_, session_->documents.at(session_->active));
}
Variant SimCadApplication::Documents(std::span<Variant>) { return MakeDocumentsObject(session_); }
Variant SimCadApplication::Caption(std::span<Variant>) { return "SimCad - [" + ActiveDocument().Name() + "]"; }
Variant SimCadApplication::Name(std::span<Variant>) { return "SimCad"; }
Variant SimCadApplication::FullName(std::span<Variant>) { return "C:\\Program Files\\SimCad\\simcad.exe"; }
Variant SimCadApplication::Version(std::span<Variant>) { return "1.0"; }
Variant SimCadApplication::Visible(std::span<Variant>) { return true; }
// The window is always shown; a client may ask for it.
void SimCadApplication::SetVisible(std::span<Variant>, const Variant&) {}
Variant SimCadApplication::GetAcadState(std::span<Variant>) {
  return Variant(DispatchPtr(std::make_shared<StateObject>()));
}
Variant SimCadApplication::ZoomWindow(std::span<Variant> args) {
  ActiveDocument().ZoomWindow(ZoomBox(args));
  return {};
}
Variant SimCadApplication::ZoomPrevious(std::span<Variant>) {
  ActiveDocument().ZoomPrevious();
  return {};
}
Variant SimCadApplication::ZoomExtents(std::span<Variant>) {
  ActiveDocument().ZoomExtents();
  return {};
}

}  // namespace zelm::simcad
