#pragma once
// The frames the main window's handlers run in: the command frame of the strip, and the
// toolkit's handling of an error that reaches its message loop.

#include <functional>
#include <optional>
#include <string>

#include "cadlink/cad_connection.h"
#include "cadlink/desktop.h"
#include "commands/command_context.h"
#include "commands/command_frame_texts.h"

namespace zelm {

using frame_text::kApplicationTitle;

// How one command's frame differs from the common one.
struct FrameVariant {
  int cancelPrefixWaitMs = 500;  // the wait after the two synthesised ESC keys
  bool clearLogAfterRunningCheck = false;
};

// Runs a command's body in the fixed sequence around it: running check, attach, minimise,
// activate the CAD window, take the document, cancel the command line. Any error ends the
// command silently, its text kept in `lastError`; the main window is always set back to
// normal at the end.
void RunInCommandFrame(CadConnection& cad, Desktop& desktop, FormControls& form, const FrameVariant& variant,
                       const std::function<void(CommandContext&)>& body, std::optional<std::string>& lastError);

// A handler with no frame of its own: an error that leaves it is shown in an error box, as
// the toolkit shows what reaches its message loop, and kept in `lastError`.
void RunShowingErrors(Desktop& desktop, std::optional<std::string>& lastError, const std::function<void()>& handler);

}  // namespace zelm
