#pragma once
// The stand-in CAD's top-level window, "SimCad - NAME": the active drawing's view, and below
// it the last prompts and the command line. ESC cancels the command line, as in a CAD.

#include <windows.h>

#include "simcad/application.h"

namespace zelm::simcad {

class CadWindow {
 public:
  // Posted by whoever changed the drawing behind the window's back; the window repaints a
  // moment later, once for all the changes posted meanwhile (a client making thousands of
  // calls must not wait for a full repaint after each of them).
  static constexpr UINT kRefresh = WM_APP + 1;
  static constexpr UINT kRefreshDelayMs = 200;

  // Creates the window hidden. Closing it (WM_CLOSE) destroys it and ends the thread's
  // message loop. Raises AutomationError when the window cannot be made.
  CadWindow();
  ~CadWindow();
  CadWindow(const CadWindow&) = delete;
  CadWindow& operator=(const CadWindow&) = delete;

  HWND handle() const { return hwnd_; }
  // Shows `cad`'s active drawing from now on; the application must outlive the window.
  void Show(SimCadApplication& cad);

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Refresh();

  HWND hwnd_ = nullptr;
  SimCadApplication* cad_ = nullptr;
  bool refreshDue_ = false;  // the refresh timer runs
};

// What the window shows, drawn into any device context (the window paints through it): the
// active drawing's view fitted into the area above a panel that holds the last prompts and
// the command line's last lines.
void PaintCadView(HDC dc, const RECT& client, SimCadApplication& cad);

// Runs the thread's message loop until the window is gone (WM_QUIT).
void RunMessageLoop();

}  // namespace zelm::simcad
