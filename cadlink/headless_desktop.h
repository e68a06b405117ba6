#pragma once
// A desktop without a screen: windows are entries in a table, and everything the program
// asks of the desktop is recorded in order. Sleeps are recorded, not slept.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cadlink/desktop.h"

namespace zelm {

struct DesktopEvent {
  enum class Kind {
    MainWindowState,  // value: the WindowState set
    Restore,          // window
    Foreground,       // window brought to the foreground
    Escape,           // window: the foreground window that received it
    Sleep,            // value: milliseconds
    Message,          // text, caption, value: the MessageIcon
  };
  Kind kind;
  WindowHandle window = 0;
  int value = 0;
  std::string text;
  std::string caption;

  friend bool operator==(const DesktopEvent&, const DesktopEvent&) = default;
};

class HeadlessDesktop : public Desktop {
 public:
  static constexpr WindowHandle kMainWindow = 0x10010;

  HeadlessDesktop();

  // Registers another program's top-level window; onEscape receives the ESC keystrokes
  // that arrive while it is the foreground window.
  void AddWindow(WindowHandle window, std::function<void()> onEscape = {});
  void RemoveWindow(WindowHandle window);
  bool HasWindow(WindowHandle window) const;
  void SetIconic(WindowHandle window, bool iconic);
  // What the next message boxes answer, in order; once used up, every box answers its first
  // button (OK or Yes).
  void QueueMessageAnswer(MessageResult answer);
  void SetScreen(ScreenSize size) { screen_ = size; }
  void SetExecutableFolder(std::filesystem::path folder) { exeFolder_ = std::move(folder); }
  // Ignore foreground requests, as Windows does when another program holds the focus.
  void SetForegroundLocked(bool locked) { foregroundLocked_ = locked; }

  const std::vector<DesktopEvent>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }

  WindowHandle MainWindow() const override { return kMainWindow; }
  WindowState MainWindowState() const override { return mainState_; }
  void SetMainWindowState(WindowState state) override;
  bool IsIconic(WindowHandle window) const override;
  void Restore(WindowHandle window) override;
  WindowHandle ForegroundWindow() const override { return foreground_; }
  void SetForegroundWindow(WindowHandle window) override;
  void PressEscape() override;
  void Sleep(int milliseconds) override;
  MessageResult ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) override;
  // No window messages without windows; the calls are counted.
  void ProcessMessages() override { ++messagePumps_; }
  int MessagePumps() const { return messagePumps_; }
  ScreenSize Screen() const override { return screen_; }
  std::filesystem::path ExecutableFolder() const override { return exeFolder_; }

 private:
  struct Window {
    bool iconic = false;
    std::function<void()> onEscape;
  };
  std::map<WindowHandle, Window> windows_;
  WindowState mainState_ = WindowState::Normal;
  WindowHandle foreground_ = kMainWindow;
  bool foregroundLocked_ = false;
  ScreenSize screen_{1920, 1080};
  std::filesystem::path exeFolder_ = ".";
  std::deque<MessageResult> answers_;
  std::vector<DesktopEvent> events_;
  int messagePumps_ = 0;
};

}  // namespace zelm
