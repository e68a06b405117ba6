// The strip's window in the test's own process, for what cannot be done to it from outside:
// a change of its monitor's DPI while it runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/win32/strip_ids.h"
#include "app/win32/zelm_window.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;

TEST(ZelmWindow, ADpiChangeScalesTheStripWhereTheSystemPutsIt) {
  const fs::path folder = fs::temp_directory_path() / "zelm_window_dpi";
  fs::remove_all(folder);
  fs::create_directories(folder);
  RECT suggested{};
  {
    ZelmWindow window(GetModuleHandleW(nullptr), folder / "zelm3.exe");
    window.Show(SW_SHOWNOACTIVATE);
    HWND strip = window.Handle();
    RECT before;
    GetWindowRect(strip, &before);
    // Moved onto a monitor of 144 dpi: the system suggests where the window goes.
    suggested = {before.left + 40, before.top + 30, before.left + 40 + 530, before.top + 30 + 120};
    SendMessageW(strip, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT after;
    GetWindowRect(strip, &after);
    EXPECT_EQ(after.left, suggested.left);
    EXPECT_EQ(after.top, suggested.top);
    // The frame is the system's, drawn at the DPI the process started with; the width of the
    // client area and the controls in it are the strip's own.
    RECT client;
    GetClientRect(strip, &client);
    EXPECT_EQ(client.right, 527);
    RECT button;
    GetWindowRect(GetDlgItem(strip, strip::kButton1), &button);
    MapWindowPoints(nullptr, strip, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, 443);
    EXPECT_EQ(button.top, 41);
    // Laid out anew, the panel is still out of reach.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(strip, 1002)));
    SendMessageW(strip, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(strip));
  }
  MSG quit;
  while (PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE)) {
  }
  std::ostringstream text;
  text << std::ifstream(folder / "zelm3.ini", std::ios::binary).rdbuf();
  EXPECT_EQ(text.str().substr(0, text.str().find("[TargetCad]")),
            "[Form]\r\nLeft=" + std::to_string(suggested.left) + "\r\nTop=" + std::to_string(suggested.top) + "\r\n");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zelm
