// The shared window procedure: each class's messages reach the member registered for it, the
// object's own window is the one of T::Handle's class, and what a member throws ends in Failed.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "cadlink/win32/window_base.h"

namespace zelm {
namespace {

constexpr UINT kThrow = WM_APP + 1;

WNDCLASSEXW ClassNamed(HINSTANCE instance, const wchar_t* name) {
  WNDCLASSEXW cls{};
  cls.hInstance = instance;
  cls.lpszClassName = name;
  return cls;
}

class TwoClassWindow : public Win32Window<TwoClassWindow> {
 public:
  TwoClassWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registered = RegisterWindowClass(ClassNamed(instance, L"ZelmTestFrame")) &&
                 RegisterWindowClass<&TwoClassWindow::HandlePart>(ClassNamed(instance, L"ZelmTestPart"));
    CreateWindowExW(0, L"ZelmTestFrame", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, instance, this);
    part_ = CreateWindowExW(0, L"ZelmTestPart", L"", WS_CHILD, 0, 0, 50, 20, window_, nullptr, instance, this);
  }
  ~TwoClassWindow() { DestroyWindow(window_); }

  HWND window() const { return window_; }
  HWND part() const { return part_; }
  bool registered = false;
  std::string log;

 private:
  friend class Win32Window<TwoClassWindow>;

  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) log += "frame ";
    if (message == kThrow) throw std::runtime_error("frame failed");
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT HandlePart(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) log += "part ";
    if (message == kThrow) throw std::runtime_error("part failed");
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT Failed(HWND window, const std::exception& e) {
    log += std::string(e.what()) + (window == window_ ? " in the frame " : " elsewhere ");
    return 7;
  }

  HWND part_ = nullptr;
};

TEST(Win32Window, EachClassReachesItsMemberAndFailuresEndInFailed) {
  TwoClassWindow w;
  ASSERT_TRUE(w.registered);
  ASSERT_NE(w.window(), nullptr);
  ASSERT_NE(w.part(), nullptr);
  // The child made later does not take the object's window over.
  EXPECT_EQ(GetParent(w.part()), w.window());

  SendMessageW(w.part(), WM_APP, 0, 0);
  SendMessageW(w.window(), WM_APP, 0, 0);
  EXPECT_EQ(w.log, "part frame ");

  w.log.clear();
  EXPECT_EQ(SendMessageW(w.part(), kThrow, 0, 0), 7);
  EXPECT_EQ(SendMessageW(w.window(), kThrow, 0, 0), 7);
  EXPECT_EQ(w.log, "part failed elsewhere frame failed in the frame ");

  // A second object registers the same classes again without complaint.
  TwoClassWindow again;
  EXPECT_TRUE(again.registered);
}

}  // namespace
}  // namespace zelm
