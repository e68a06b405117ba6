/*
 * Finds a target's brand from its ProgID and carries out the CadConnection steps. It uses registry
 * lookups for the running check and attach, and the Desktop seam for window activation, keystrokes
 * and sleeps. The brand decides both how ESC reaches the command line and which state member is
 * polled for idle.
 */
#include "cadlink/cad_connection.h"

#include <algorithm>

namespace zelm {
namespace {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  // Only ASCII a–z are upper-cased; every other byte passes unchanged, whatever the locale.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

}  // namespace

TargetBrand BrandOf(std::string_view progId) {
  const std::string upper = UpperAscii(progId);
  // The order matters: the default "BricscadApp.AcadApplication" upper-cases to
  // "BRICSCADAPP.ACADAPPLICATION", which lacks "AUTOCAD" and matches "BRICSCAD".
  if (upper.find("AUTOCAD") != std::string::npos) return TargetBrand::AutoCad;
  if (upper.find("BRICSCAD") != std::string::npos) return TargetBrand::BricsCad;
  if (upper.find("ZWCAD") != std::string::npos) return TargetBrand::ZwCad;
  if (upper.find("PCAD") != std::string::npos) return TargetBrand::PCad;
  return TargetBrand::Other;
}

bool IsAutoCad(std::string_view progId) { return BrandOf(progId) == TargetBrand::AutoCad; }

// A zero or negative count gives an empty string.
std::string EscapeText(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), '\x1b'); }

bool CadConnection::IsTargetRunning() { return registry_.IsRunning(TargetProgId); }

Variant CadConnection::AttachTarget() { return registry_.GetActiveObject(TargetProgId); }

WindowHandle CadConnection::ActivateCadWindow(const Variant& application) {
  // The application's HWND property is read as a 64-bit integer handle.
  const WindowHandle window = application.Get("HWND").ToInt64();
  if (desktop_.IsIconic(window)) desktop_.Restore(window);
  desktop_.SetForegroundWindow(window);
  return window;
}

void CadConnection::SendEscapes(const Variant& document, WindowHandle cadWindow, int count, int finalWaitMs) {
  // Non-AutoCAD targets get the ESC characters as a command, with no foreground check and no final
  // wait.
  if (!IsAutoCad(TargetProgId)) {
    document.Call("SendCommand", EscapeText(count));
    return;
  }
  // Keystrokes land wherever the focus is; send none unless the CAD window has it.
  if (desktop_.ForegroundWindow() != cadWindow) return;
  for (int i = 0; i < count; ++i) {
    // Presses are 5 ms apart; CancelPrefix thus gives ESC, 5 ms, ESC, then 500 ms.
    if (i > 0) desktop_.Sleep(5);
    desktop_.PressEscape();
  }
  if (finalWaitMs > 0) desktop_.Sleep(finalWaitMs);
}

bool CadConnection::PollUntilQuiescent(const Variant& application, const char* stateMember, int intervalMs) {
  try {
    while (!application.Call(stateMember).Get("IsQuiescent").ToBool()) desktop_.Sleep(intervalMs);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void CadConnection::WaitUntilQuiescent(const Variant& application, int intervalMs) {
  switch (BrandOf(TargetProgId)) {
    case TargetBrand::ZwCad: PollUntilQuiescent(application, "GetZcadState", intervalMs); return;
    case TargetBrand::Other:
      // Products of unknown makers name their state object in one of two ways.
      if (!PollUntilQuiescent(application, "GetAcadState", intervalMs))
        PollUntilQuiescent(application, "GetGcadState", intervalMs);
      return;
    // AutoCAD, BricsCAD and PCAD targets poll GetAcadState.
    default: PollUntilQuiescent(application, "GetAcadState", intervalMs); return;
  }
}

}  // namespace zelm
