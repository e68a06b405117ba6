/*
 * Maps the platform-neutral Desktop calls onto Win32. WindowHandle values are converted to and
 * from HWND through INT_PTR. The main window's state is read with IsIconic and IsZoomed and
 * changed with ShowWindow. Message boxes are built from the icon and button enums. ProcessMessages
 * runs the optional before-pump callback, then drains the thread's queue without blocking. Every
 * main-window call uses main_, which stays null until the constructor or SetMainWindow supplies a
 * window.
 */
#include "cadlink/win32/win32_desktop.h"

#include <string>

#include "cadlink/win32/com_variant.h"

namespace zelm {
namespace {

// Casts through INT_PTR, the pointer-sized integer type; FromHwnd below is its exact inverse.
HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(window)); }
WindowHandle FromHwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<INT_PTR>(window)); }

// None, and any value not listed, adds no icon flag.
UINT IconFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return MB_ICONINFORMATION;
    case MessageIcon::Warning: return MB_ICONWARNING;
    case MessageIcon::Error: return MB_ICONERROR;
    case MessageIcon::Question: return MB_ICONQUESTION;
    case MessageIcon::None: break;
  }
  return 0;
}

// Ok, and any value not listed, falls back to MB_OK.
UINT ButtonFlags(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel: return MB_OKCANCEL;
    case MessageButtons::YesNo: return MB_YESNO;
    case MessageButtons::Ok: break;
  }
  return MB_OK;
}

}  // namespace

WindowHandle Win32Desktop::MainWindow() const { return FromHwnd(main_); }

WindowState Win32Desktop::MainWindowState() const {
  if (::IsIconic(main_)) return WindowState::Minimized;
  if (::IsZoomed(main_)) return WindowState::Maximized;
  return WindowState::Normal;
}

void Win32Desktop::SetMainWindowState(WindowState state) {
  switch (state) {
    case WindowState::Minimized: ShowWindow(main_, SW_MINIMIZE); return;
    case WindowState::Maximized: ShowWindow(main_, SW_MAXIMIZE); return;
    case WindowState::Normal: ShowWindow(main_, SW_RESTORE); return;
  }
}

bool Win32Desktop::IsIconic(WindowHandle window) const { return ::IsIconic(ToHwnd(window)) != FALSE; }

void Win32Desktop::Restore(WindowHandle window) { ShowWindow(ToHwnd(window), SW_RESTORE); }

WindowHandle Win32Desktop::ForegroundWindow() const { return FromHwnd(GetForegroundWindow()); }

void Win32Desktop::SetForegroundWindow(WindowHandle window) { ::SetForegroundWindow(ToHwnd(window)); }

void Win32Desktop::PressEscape() {
  // A press and then a release of ESC in one SendInput batch, so no other input lands between
  // them; keys[1] is a copy of the press with only the key-up flag added.
  INPUT keys[2]{};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_ESCAPE;
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

// Negative durations are clamped to 0; otherwise the cast to DWORD would turn -1 into a wait of
// about 49 days.
void Win32Desktop::Sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0)); }

MessageResult Win32Desktop::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                        MessageButtons buttons) {
  const std::wstring wideText = WideFromUtf8(text);
  const std::wstring wideCaption = WideFromUtf8(caption);
  // Above the CAD's window, which has the foreground while a command runs.
  const int answer = MessageBoxW(main_, wideText.c_str(), wideCaption.c_str(),
                                 IconFlags(icon) | ButtonFlags(buttons) | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
  // MessageBoxW's IDOK, IDCANCEL, IDYES and IDNO codes are cast straight to MessageResult, so
  // those enumerators must carry the same values.
  return static_cast<MessageResult>(answer);
}

void Win32Desktop::ProcessMessages() {
  if (beforePump_) beforePump_();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is posted again and the loop stops, so the main loop's own message retrieval still
    // sees it and can exit.
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // The main window gets the first chance at each message for dialog keyboard handling such as
    // Tab between controls; a message it consumes is not translated or dispatched again.
    if (main_ && IsDialogMessageW(main_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Size of the primary screen in pixels.
ScreenSize Win32Desktop::Screen() const { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

std::filesystem::path Win32Desktop::ExecutableFolder() const { return ExecutablePath().parent_path(); }

}  // namespace zelm
