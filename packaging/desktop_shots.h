#pragma once
// What the release's Windows-side programs (the package probe, the guide's picture taker) share
// on top of the end-to-end tests' desktop driver: pictures of windows as the screen shows them,
// and the stand-in CAD's model space as a set of handles.

#include <windows.h>

#include <initializer_list>
#include <set>
#include <string>

#include "app/win32/tests/desktop_driver.h"

namespace zelm::test {

// The smallest rectangle around the windows (frames included), cut to the screen.
RECT AroundWindows(std::initializer_list<HWND> windows);
// The windows as the screen shows them, with the pointer moved out of the way, saved as PNG.
Screenshot CaptureWindows(std::initializer_list<HWND> windows, const fs::path& png);

// The handles of the running CAD's model space. A command may erase an entity while they are
// read; then they are read again.
std::set<std::string> ModelSpaceHandles(const std::string& progId);
// The handles once the model space has stayed the same for a second: the strip can come back
// before the CAD has drawn everything.
std::set<std::string> SettledHandles(const std::string& progId);

}  // namespace zelm::test
