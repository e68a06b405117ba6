/*
 * Answers automation calls on the application object by lowercased member name, so calls are
 * case-insensitive. Document calls go to the active drawing of a Session that the application
 * shares with the document, documents and user-input objects it hands out. The constructor is
 * private and Create builds the object inside a shared_ptr, which RegisterIn's shared_from_this
 * needs. Create also registers the window with the desktop so that ESC cancels the active
 * drawing's command line.
 */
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
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant>) override {
    // Only reading IsQuiescent is accepted, so the state always reads true; puts and other names
    // raise member-not-found.
    if (kind == InvokeKind::PropertyPut || LowerAscii(member) != "isquiescent") RaiseMemberNotFound(member);
    return true;
  }
};

// Only x and y of the two corners are kept: (0,0,5) and (10,4,0) give the box {0, 0, 10, 4}.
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
    // A weak pointer, so the desktop's callback does not keep the session alive; once it is gone,
    // ESC does nothing.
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
  // Each prompt is recorded before the script is asked; any answer other than a point or a pick
  // gives the command no point.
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
  // The desktop stops routing keys to a window whose application is gone.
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

Variant SimCadApplication::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  const std::string name = LowerAscii(member);
  // Setting Visible is accepted and ignored; every other put raises.
  if (kind == InvokeKind::PropertyPut) {
    if (name == "visible") return {};
    RaiseMemberNotFound(member);
  }
  SimDocument& doc = ActiveDocument();
  if (name == "hwnd") return Variant(static_cast<long long>(window_));
  if (name == "activedocument") return MakeDocumentObject(session_, session_->documents.at(session_->active));
  if (name == "documents") return MakeDocumentsObject(session_);
  if (name == "caption") return "SimCad - [" + doc.Name() + "]";
  if (name == "name") return "SimCad";
  if (name == "fullname") return "C:\\Program Files\\SimCad\\simcad.exe";
  if (name == "version") return "1.0";
  if (name == "visible") return true;
  if (name == "getacadstate") return Variant(DispatchPtr(std::make_shared<StateObject>()));
  if (name == "zoomwindow") {
    doc.ZoomWindow(ZoomBox(args));
    return {};
  }
  if (name == "zoomprevious") {
    doc.ZoomPrevious();
    return {};
  }
  // ZoomAll and ZoomExtents both zoom to the drawing's extents.
  if (name == "zoomall" || name == "zoomextents") {
    doc.ZoomExtents();
    return {};
  }
  RaiseMemberNotFound(member);
}

}  // namespace zelm::simcad
