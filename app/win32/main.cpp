// ZELM3: the program entry. Initialises the single-threaded apartment and the common
// controls, creates the main window and the hidden target dialog, and runs the message loop.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <exception>

#include "app/win32/zelm_window.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/win32_desktop.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  if (FAILED(OleInitialize(nullptr))) return 1;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  int result = 0;
  try {
    zelm::ZelmWindow window(instance, zelm::ExecutablePath());
    window.Show(showCommand);
    result = window.RunMessageLoop();
  } catch (const std::exception& e) {
    MessageBoxW(nullptr, zelm::WideFromUtf8(e.what()).c_str(), L"ZELM-3K", MB_OK | MB_ICONERROR);
    result = 1;
  }
  OleUninitialize();
  return result;
}
