#pragma once
// The main window on Windows: the command strip drawn as designed, the development panel's
// controls below its client area, and the bridge between the controls and the portable
// TZELM_Form whose click handlers are the commands.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/zelm_form.h"
#include "cadlink/win32/message_filter.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/target_cad_form.h"
#include "cadlink/win32/win32_desktop.h"

namespace zelm {

class ZelmWindow {
 public:
  // Creates the main window (its FormCreate runs) and, hidden, the target dialog.
  ZelmWindow(HINSTANCE instance, std::filesystem::path executable);
  ~ZelmWindow();
  ZelmWindow(const ZelmWindow&) = delete;
  ZelmWindow& operator=(const ZelmWindow&) = delete;

  HWND Handle() const { return window_; }
  void Show(int showCommand);
  // Dispatches the messages of the program until the main window has closed.
  int RunMessageLoop();

  static constexpr const wchar_t* kClassName = L"TZELM_Form";

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR unused);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void CreateControls();
  void CreateTooltips();
  void Layout();
  void Paint();
  void FormCreate();
  void FormDestroy();
  void Button1Click();
  // Puts the main window back into the stay-on-top band.
  void ReturnToTopmost();
  // Runs a click handler of the portable form with the controls' current state, then shows
  // what it changed.
  void RunCommand(void (TZELM_Form::*handler)());
  // The development panel's button of that control id, if it has a handler.
  void RunPanelHandler(int id);
  void ReadControls();
  void ShowForm();
  SIZE OuterSize() const;

  HINSTANCE instance_;
  std::filesystem::path executable_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  int dpi_ = 96;
  Win32Desktop desktop_;
  ComObjectRegistry registry_;
  CadConnection cad_{registry_, desktop_};
  TZELM_Form form_{cad_, desktop_};
  std::unique_ptr<TTargetCADForm> targetForm_;
  TMessageFilter* filter_ = nullptr;  // registered by FormCreate
  bool busy_ = false;                 // a command or the target dialog is running
};

}  // namespace zelm
