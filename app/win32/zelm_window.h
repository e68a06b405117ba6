#pragma once
// The main window on Windows: the command strip drawn as designed, the development panel's
// controls below its client area, and the bridge between the controls and the portable
// TZELM_Form whose click handlers are the commands.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/form_settings.h"
#include "app/win32/target_cad_form.h"
#include "app/zelm_form.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/message_filter.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/win32_desktop.h"
#include "cadlink/win32/window_base.h"

namespace zelm {

class ZelmWindow : public Win32Window<ZelmWindow> {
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
  friend class Win32Window<ZelmWindow>;
  class Busy;

  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR unused);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // What reaches the message loop is shown in an error box, as the toolkit does.
  LRESULT Failed(HWND window, const std::exception& e);

  void CreateControls();
  void CreateTooltips();
  // Places and scales the controls for the window's DPI.
  void LayoutControls();
  void Layout();
  // The panel below the client area takes neither the keyboard nor clicks while it cannot
  // be seen: its controls leave the tab order and are disabled.
  void ReachPanelOnlyWhereSeen();
  // An edit's or label's design font, or the largest smaller one in which its whole text fits.
  void FitText(int id);
  void Paint();
  void FormCreate();
  void FormDestroy();
  void Button1Click();
  // Puts the main window back into the stay-on-top band.
  void ReturnToTopmost();
  // Runs a click handler of the portable form with the controls' current state, then shows
  // what it changed.
  void RunCommand(void (TZELM_Form::*handler)());
  // Runs `work` as the window's one command at a time; the user's clicks and keys meanwhile
  // are dropped, and a close asked for meanwhile comes once it is over.
  template <class Work>
  void RunBusy(Work&& work);
  // Enter on a focused command button runs it, as Space does.
  void EnterPressed();
  // The development panel's button of that control id, if it has a handler.
  void RunPanelHandler(int id);
  void ReadControls();
  void ShowForm();
  SIZE OuterSize() const;

  HINSTANCE instance_;
  std::filesystem::path executable_;
  HWND tooltip_ = nullptr;
  int dpi_ = 96;
  RECT normalRect_{};  // the window in its normal state, in screen coordinates
  Win32Desktop desktop_;
  ComObjectRegistry registry_;
  CadConnection cad_{registry_, desktop_};
  TZELM_Form form_{cad_, desktop_};
  std::unique_ptr<TTargetCADForm> targetForm_;
  ComRef<TMessageFilter> filter_;  // registered by FormCreate
  bool busy_ = false;              // a command or the target dialog is running
  bool closeAsked_ = false;        // closing was asked for while busy
  bool formDestroyed_ = false;     // the settings are written
};

}  // namespace zelm
