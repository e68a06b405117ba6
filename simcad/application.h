#pragma once
// The stand-in CAD application: answers the AutoCAD-compatible automation object model
// (application, documents, model space, utility, selection sets, entities) over drawings
// held in memory. The user at its prompts is a script of answers, and after it whoever
// AnswerThenBy names.

#include <memory>
#include <string>
#include <vector>

#include "cadlink/headless_desktop.h"
#include "cadlink/object_registry.h"
#include "cadlink/variant.h"
#include "simcad/document.h"
#include "simcad/user_input.h"

namespace zelm::simcad {

struct Session;

class SimCadApplication : public Dispatch, public std::enable_shared_from_this<SimCadApplication> {
 public:
  static constexpr const char* kProgId = "SimCad.Application";
  static constexpr const char* kClassId = "{5E3A1C7B-2D4F-4B8E-9A61-0C3D7F2B9E15}";
  static constexpr WindowHandle kDefaultWindow = 0x50A0;

  // The application window is announced to the desktop, which then routes the ESC keys
  // pressed while it is in front to the active drawing's command line.
  static std::shared_ptr<SimCadApplication> Create(HeadlessDesktop* desktop = nullptr,
                                                   WindowHandle window = kDefaultWindow);
  ~SimCadApplication() override;

  // Makes the class known under progId and this instance its running object.
  void RegisterIn(InProcessRegistry& registry, const std::string& progId = kProgId);

  SimDocument& ActiveDocument();
  UserScript& Script();
  // Who answers the prompts once the script has run out (see UserScript::AnswerThenBy).
  void AnswerThenBy(User* live);
  // Every prompt text shown, by the input methods and by Utility.Prompt, in order.
  const std::vector<std::string>& Prompts() const;
  WindowHandle Window() const { return window_; }

  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;

 private:
  SimCadApplication(HeadlessDesktop* desktop, WindowHandle window);

  std::shared_ptr<Session> session_;
  HeadlessDesktop* desktop_;
  WindowHandle window_;
};

}  // namespace zelm::simcad
