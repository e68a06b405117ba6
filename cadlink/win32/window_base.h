#pragma once
// What every window class of the programs shares: the window procedure that finds the object
// behind a window (given to CreateWindowExW, kept from WM_NCCREATE on) and lets its Handle
// answer the messages. A window whose object has Failed gets there what Handle throws, instead
// of an exception unwinding through the system's code.

#include <windows.h>

#include <exception>

namespace zelm {

// T derives from Win32Window<T>, passes itself to CreateWindowExW as the creation parameter
// and has LRESULT Handle(HWND, UINT, WPARAM, LPARAM); it may have
// LRESULT Failed(HWND, const std::exception&).
template <class T>
class Win32Window {
 protected:
  Win32Window() = default;
  ~Win32Window() = default;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Registers the window class with these fields and the shared procedure.
  static void RegisterWindowClass(WNDCLASSEXW cls) {
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &Procedure;
    RegisterClassExW(&cls);
  }

  HWND window_ = nullptr;  // from WM_NCCREATE on

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = window;
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if constexpr (requires(const std::exception& e) { self->Failed(window, e); }) {
      try {
        return self->Handle(window, message, wParam, lParam);
      } catch (const std::exception& e) {
        return self->Failed(window, e);
      }
    } else {
      return self->Handle(window, message, wParam, lParam);
    }
  }
};

}  // namespace zelm
