#pragma once
// The desktop seam on Windows: window state and activation, synthesised ESC keystrokes,
// sleeps and message boxes, for the program's main window.

#include <windows.h>

#include <functional>

#include "cadlink/desktop.h"
#include "cadlink/executable_path.h"

namespace zelm {

class Win32Desktop final : public Desktop {
 public:
  explicit Win32Desktop(HWND mainWindow = nullptr) : main_(mainWindow) {}
  void SetMainWindow(HWND window) { main_ = window; }

  WindowHandle MainWindow() const override;
  WindowState MainWindowState() const override;
  void SetMainWindowState(WindowState state) override;

  bool IsIconic(WindowHandle window) const override;
  void Restore(WindowHandle window) override;
  WindowHandle ForegroundWindow() const override;
  void SetForegroundWindow(WindowHandle window) override;

  void PressEscape() override;
  void Sleep(int milliseconds) override;

  MessageResult ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) override;

  // Runs `beforePump` first (the main window shows what a command changed so far), then
  // dispatches what is pending; a quit message is put back for the main loop.
  void ProcessMessages() override;
  void SetBeforeProcessMessages(std::function<void()> beforePump) { beforePump_ = std::move(beforePump); }

  ScreenSize Screen() const override;
  std::filesystem::path ExecutableFolder() const override;

 private:
  HWND main_;
  std::function<void()> beforePump_;
};

}  // namespace zelm
