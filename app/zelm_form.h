#pragma once
// The main window as the commands see it, without its Win32 body: the controls' state,
// the click handlers of the command strip, and the command frame they run in.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cadlink/cad_connection.h"
#include "cadlink/desktop.h"
#include "commands/command_context.h"
#include "commands/command_frame_texts.h"

namespace zelm {

using frame_text::kApplicationTitle;

// How one command's frame differs from the common one.
struct FrameVariant {
  int cancelPrefixWaitMs = 500;          // the wait after the two synthesised ESC keys
  bool clearLogAfterRunningCheck = false;
};

class TZELM_Form : public FormControls {
 public:
  TZELM_Form(CadConnection& cad, Desktop& desktop) : cad_(cad), desktop_(desktop) {}

  // The caption at start: the title and the name of the first line of the target list that
  // names the target; the design caption when the list is missing or no line names it.
  void ApplyStartCaption(const std::optional<std::vector<std::string>>& targetList);
  // OK in the target dialog: its ProgID becomes the target, its name goes into the caption.
  void ApplyTargetChoice(const std::string& name, const std::string& progId);
  std::string& TargetProgId() { return cad_.TargetProgId; }

  void Button30Click();  // E_RECT
  void Button23Click();  // Z_ELMAR
  void Button28Click();  // OUTLINE
  // OUTLINE-2, in a frame of its own: errors before its selection set is ready are shown
  // in an error box, as the toolkit shows what reaches its message loop.
  void Button32Click();

  // A handler of the hidden development panel by its name ("Button15Click"); false when the
  // panel has none of that name. An error that ends it is shown in an error box, as the
  // toolkit shows what reaches its message loop, and leaves the window as it was.
  bool PanelClick(std::string_view handler);

  // The text of the last error that ended a command. The user is not shown it; the
  // command-line runner reports it.
  const std::optional<std::string>& LastDiscardedError() const { return lastError_; }
  // Whether the last Z_ELMAR run drew its offset polyline: its last built stage.
  bool ZElmarDrewOffsetPolyline() const { return zElmarDrewOffsetPolyline_; }

 private:
  // Runs a command's body in the fixed sequence around it: running check, attach, minimise,
  // activate the CAD window, take the document, cancel the command line; any error ends the
  // command silently, and the main window is always set back to normal at the end.
  void RunInCommandFrame(const FrameVariant& variant, const std::function<void(CommandContext&)>& body);

  CadConnection& cad_;
  Desktop& desktop_;
  std::optional<std::string> lastError_;
  bool zElmarDrewOffsetPolyline_ = false;
};

}  // namespace zelm
