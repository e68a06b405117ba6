#pragma once
// Drives the desktop programs under test from outside, as a user would: starts them, finds
// their windows, clicks and types by window messages, reads what they show, and takes
// screenshots of the display.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zelm::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder of the running test executable.
fs::path HereFolder();
// A file of the host system as Windows programs see it (Wine shows the host's root as Z:).
fs::path FromHostPath(const std::string& hostPath);
// The host's path of a Windows path.
std::string HostPathOf(const fs::path& path);
// Runs a host program to its end; its exit code.
int RunHostProgram(const std::string& commandLine);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& text);

// Polls `done` every few milliseconds until it holds or the time is up.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

class Program {
 public:
  Program(const fs::path& executable, const std::vector<std::string>& args, const fs::path& folder);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD Id() const { return id_; }
  bool Exited(std::chrono::milliseconds wait = 0ms) const;
  DWORD ExitCode() const;
  void Kill();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// The first visible top-level window of the process with that class (any class when empty)
// and, when given, that title; null when none comes in time.
HWND FindWindowOf(DWORD processId, const std::wstring& className, std::chrono::milliseconds timeout,
                  const std::wstring& title = L"");
std::string TextOf(HWND window);
void SetTextOf(HWND window, const std::string& text);
// A click on a button, posted, so that the caller goes on while the handler runs.
void Click(HWND button);
// The mouse pressed and released over the middle of a control, as the window's queue gets it.
void MouseClick(HWND control);
// The pointer moved as the mouse moves it, so that the window under it sees the move.
void MovePointer(int x, int y);
// The pointer moved to the screen's far corner, where no window of the tests lies, so that
// no tooltip or hover shows in a picture.
void ParkPointer();
// A key pressed and released on a window, as its queue gets it.
void PressKey(HWND window, WPARAM virtualKey);
// What a control of the window's dialog keys sends its parent when clicked: the way to run
// a handler whose control cannot be clicked.
void SendCommand(HWND window, int id);
// The text of a message box (its static text) of the process, if one is open.
HWND FindMessageBox(DWORD processId, std::chrono::milliseconds timeout);
std::string MessageBoxText(HWND box);

// Watches a window's minimised state from a thread of its own, so that a command that
// minimises the strip only briefly is still seen.
class IconicWatch {
 public:
  explicit IconicWatch(HWND window);
  ~IconicWatch();
  IconicWatch(const IconicWatch&) = delete;
  IconicWatch& operator=(const IconicWatch&) = delete;
  bool SeenIconic() const;

 private:
  static DWORD WINAPI Run(void* self);
  HWND window_;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  volatile LONG seen_ = 0;
};

// A command run by a click: waits until the strip was minimised and came back. False when
// it never went away within `start` or did not come back within `finish`.
bool ClickAndWaitForCommand(HWND strip, HWND button, std::chrono::milliseconds start, std::chrono::milliseconds finish);

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};
// What the display shows inside the rectangle (screen coordinates).
Screenshot CaptureScreen(const RECT& area);
// A window's client area as shown, saved as PNG.
Screenshot CaptureClient(HWND window, const fs::path& png);

}  // namespace zelm::test
