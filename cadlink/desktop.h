#pragma once
// The desktop seam: the few window-manager services that the command frame and the CAD
// connection need. The Windows program implements it with Win32; tests and the command-line
// runner use the headless implementation.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zelm {

// A top-level window, as the integer value of its handle.
using WindowHandle = std::int64_t;

enum class WindowState { Normal, Minimized, Maximized };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
// Answers of a message box, with the values Windows uses.
enum class MessageResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct ScreenSize {
  int width = 0;
  int height = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The program's own main window.
  virtual WindowHandle MainWindow() const = 0;
  virtual WindowState MainWindowState() const = 0;
  virtual void SetMainWindowState(WindowState state) = 0;

  virtual bool IsIconic(WindowHandle window) const = 0;
  virtual void Restore(WindowHandle window) = 0;
  virtual WindowHandle ForegroundWindow() const = 0;
  virtual void SetForegroundWindow(WindowHandle window) = 0;

  // One synthesised press and release of the ESC key; it reaches the foreground window.
  virtual void PressEscape() = 0;
  virtual void Sleep(int milliseconds) = 0;

  // A message box owned by the main window.
  virtual MessageResult ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                    MessageButtons buttons) = 0;

  // Dispatches the program's pending window messages, so that its windows stay responsive
  // while a long command runs on the user-interface thread.
  virtual void ProcessMessages() = 0;

  virtual ScreenSize Screen() const = 0;
  virtual std::filesystem::path ExecutableFolder() const = 0;
};

}  // namespace zelm
