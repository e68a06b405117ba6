#pragma once
// What every window class of the programs shares: the window procedure that finds the object
// behind a window (given to CreateWindowExW, kept from WM_NCCREATE on) and lets one of its
// members answer the messages. A window whose object has Failed gets there what the member
// throws, instead of an exception unwinding through the system's code.

#include <windows.h>

#include <exception>

namespace zelm {

// T derives from Win32Window<T>, passes itself to CreateWindowExW as the creation parameter
// and has LRESULT Handle(HWND, UINT, WPARAM, LPARAM) for its own window; it may have
// LRESULT Failed(HWND, const std::exception&).
template <class T>
class Win32Window {
 protected:
  Win32Window() = default;
  ~Win32Window() = default;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  using Handler = LRESULT (T::*)(HWND, UINT, WPARAM, LPARAM);

  // Registers the window class with these fields and a procedure that hands its messages to
  // T::Handle. True when the class is there, also when it was registered before.
  static bool RegisterWindowClass(const WNDCLASSEXW& cls) { return RegisterWindowClass<&T::Handle>(cls); }
  // The same for the windows of a second class that the object also answers for (a child it
  // makes): their messages go to `handler`.
  template <Handler handler>
  static bool RegisterWindowClass(WNDCLASSEXW cls) {
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &Procedure<handler>;
    return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  HWND window_ = nullptr;  // the object's own window (of T::Handle's class), from WM_NCCREATE on

 private:
  template <Handler handler>
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      if constexpr (handler == static_cast<Handler>(&T::Handle)) self->window_ = window;
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if constexpr (requires(const std::exception& e) { self->Failed(window, e); }) {
      try {
        return (self->*handler)(window, message, wParam, lParam);
      } catch (const std::exception& e) {
        return self->Failed(window, e);
      }
    } else {
      return (self->*handler)(window, message, wParam, lParam);
    }
  }
};

}  // namespace zelm
