/*
 * Two wrappers that a main-window handler runs inside. RunInCommandFrame checks that the target
 * runs, attaches to it, minimises the main window, activates the CAD window, takes the active
 * document, sends the cancel prefix and only then calls the body with a filled context; an error
 * anywhere ends the command without a message, its text kept in lastError. RunShowingErrors runs a
 * handler with no frame, showing an escaping error in an error box and keeping it.
 */
#include "commands/command_frame.h"

#include <exception>

namespace zelm {

void RunInCommandFrame(CadConnection& cad, Desktop& desktop, FormControls& form, const FrameVariant& variant,
                       const std::function<void(CommandContext&)>& body, std::optional<std::string>& lastError) {
  // Reset first, so an error from an earlier command never shows as this one's.
  lastError.reset();
  try {
    // With no target running the body is skipped and lastError stays empty: the command ends
    // without any trace.
    if (cad.IsTargetRunning()) {
      if (variant.clearLogAfterRunningCheck) form.Memo1.Lines.clear();
      // The document stays empty until the CAD window is active; it is taken from the application
      // afterwards.
      CommandContext ctx{cad, desktop, form, cad.AttachTarget(), {}, 0};
      desktop.SetMainWindowState(WindowState::Minimized);
      ctx.cadWindow = cad.ActivateCadWindow(ctx.application);
      ctx.document = ctx.application.Get("ActiveDocument");
      cad.CancelPrefix(ctx.document, ctx.cadWindow, variant.cancelPrefixWaitMs);
      body(ctx);
    }
  } catch (const std::exception& e) {
    lastError = e.what();
  } catch (...) {
    lastError = frame_text::kUnknownError;
  }
  // Outside the try, so the window comes back to normal after success, an error or a skipped body
  // alike.
  desktop.SetMainWindowState(WindowState::Normal);
}

// Unlike the command frame, this neither minimises nor restores the window, and only
// std::exception errors are caught.
void RunShowingErrors(Desktop& desktop, std::optional<std::string>& lastError, const std::function<void()>& handler) {
  lastError.reset();
  try {
    handler();
  } catch (const std::exception& e) {
    lastError = e.what();
    desktop.ShowMessage(e.what(), kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
  }
}

}  // namespace zelm
