/*
 * Captures windows to PNG and reads a running CAD's model-space handles over COM, retrying while
 * the model space is still changing.
 */
#include "packaging/desktop_shots.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/win32/tests/png_writer.h"
#include "cadlink/win32/running_object.h"

namespace zelm::test {

RECT AroundWindows(std::initializer_list<HWND> windows) {
  RECT around{};
  for (HWND window : windows) {
    RECT r{};
    GetWindowRect(window, &r);
    UnionRect(&around, &around, &r);
  }
  // Starting from an empty rectangle, UnionRect yields the windows' bounds; the clamping keeps the
  // capture within the primary screen.
  around.left = std::max(0L, around.left);
  around.top = std::max(0L, around.top);
  around.right = std::min<LONG>(GetSystemMetrics(SM_CXSCREEN), around.right);
  around.bottom = std::min<LONG>(GetSystemMetrics(SM_CYSCREEN), around.bottom);
  return around;
}

Screenshot CaptureWindows(std::initializer_list<HWND> windows, const fs::path& png) {
  ParkPointer();  // no tooltip or hover in the picture
  for (HWND window : windows)
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Gives the invalidated windows time to finish painting before the screen is read.
  Sleep(800);
  Screenshot shot = CaptureScreen(AroundWindows(windows));
  WritePng(png, shot.width, shot.height, shot.pixels);
  return shot;
}

std::set<std::string> ModelSpaceHandles(const std::string& progId) {
  for (int attempt = 0;; ++attempt) {
    try {
      const Variant modelSpace = GetActiveObjectByProgId(progId).Get("ActiveDocument").Get("ModelSpace");
      std::set<std::string> handles;
      const int count = modelSpace.Get("Count").ToInt();
      for (int i = 0; i < count; ++i) handles.insert(modelSpace.Call("Item", i).Get("Handle").ToString());
      return handles;
    } catch (const std::exception&) {
      // At most 21 reads, 250 ms apart; after that the last failure propagates.
      if (attempt == 20) throw;
      Sleep(250);
    }
  }
}

std::set<std::string> SettledHandles(const std::string& progId) {
  std::set<std::string> last = ModelSpaceHandles(progId);
  // At most 30 further reads, a second apart; if two reads never agree, the last one is returned.
  for (int i = 0; i < 30; ++i) {
    Sleep(1000);
    std::set<std::string> now = ModelSpaceHandles(progId);
    if (now == last) break;
    last = std::move(now);
  }
  return last;
}

}  // namespace zelm::test
