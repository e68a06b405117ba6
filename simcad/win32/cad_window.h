#pragma once
// The stand-in CAD's top-level window, "SimCad - NAME": a File menu, the active drawing's view,
// and below it the command line's last lines and its prompt line. A person uses it as a small
// CAD: the view zooms with the wheel, pans with the middle button or the arrow keys, and the
// command line takes typed commands and clicked points. While an automation call asks the user
// (a pick, a point, a selection), the call waits inside Ask, which keeps the window alive
// until the user answers with the mouse or the keyboard.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cadlink/win32/window_base.h"
#include "simcad/application.h"
#include "simcad/user_input.h"
#include "simcad/view_mapping.h"

namespace zelm::simcad {

class CadWindow final : public User, public Win32Window<CadWindow> {
 public:
  // After the automation calls that may change the drawing behind the window's back, the
  // picture follows once the calls have paused for kRefreshDelayMs, and at least every
  // kRefreshLatestMs while they keep coming: a client making thousands of calls must not wait
  // for a full repaint after each of them, nor five times a second.
  static constexpr UINT kRefreshDelayMs = 200;
  static constexpr ULONGLONG kRefreshLatestMs = 1000;
  // The window class of the drawing's view, a child of the main window. Its window text is the
  // prompt that waits for the user, empty when none does.
  static constexpr const wchar_t* kViewClassName = L"SimCadView";

  // Creates the window hidden. Closing it (WM_CLOSE) destroys it and ends the thread's
  // message loop. Raises AutomationError when the window cannot be made.
  CadWindow();
  ~CadWindow() override;
  CadWindow(const CadWindow&) = delete;
  CadWindow& operator=(const CadWindow&) = delete;

  HWND handle() const { return window_; }
  // Shows `cad`'s active drawing from now on and answers its prompts once its script has run
  // out; the application must outlive the window.
  void Show(SimCadApplication& cad);
  // How long a prompt waits for the user before it ends as ESC would; none: as long as it takes.
  void SetPromptTimeout(std::optional<DWORD> milliseconds) { promptTimeoutMs_ = milliseconds; }
  // Whether closing with unsaved changes asks first (not when the drawing is saved on exit anyway).
  void SetAskBeforeClosing(bool ask) { askBeforeClosing_ = ask; }
  // Whether a prompt waits for the user now: automation calls are then turned away.
  bool Prompting() const { return prompt_.has_value(); }
  // Told before every automation call runs (see kRefreshDelayMs).
  void RefreshSoon();

  // Waits for the user's answer, the window alive meanwhile.
  UserAnswer Ask(const Question& question) override;

 private:
  // A question that waits for the user, with what the mouse did to it so far.
  struct Prompt {
    Question question;
    std::vector<std::uint64_t> selected;  // Selection: in the order picked
    std::optional<Pixel> boxStart;        // Selection: a window or crossing being drawn
    bool boxDragged = false;
  };

  static constexpr int kTranscriptLines = 5;  // the command line's lines above its prompt line
  static constexpr int kMarginPx = 8;         // around the drawing when it is fitted, at 96 dpi

  friend class Win32Window<CadWindow>;

  // The main window's messages, and the view's.
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleView(HWND view, UINT message, WPARAM wParam, LPARAM lParam);

  SimDocument& Doc() const { return cad_->ActiveDocument(); }
  int Scaled(int pixelsAt96) const { return MulDiv(pixelsAt96, static_cast<int>(dpi_), 96); }
  void MakeFont();
  void Layout();
  int PanelHeight() const;
  void Refresh();  // the title, the panel and the whole picture
  void UpdateTitle();
  void InvalidateView(bool drawingChanged);

  // The view: fitted anew when the document's view changed behind the window's back.
  void EnsureView();
  void PublishView(bool asZoomStep);
  void ZoomAt(Pixel at, double factor);
  void PanBy(double dx, double dy);
  Vec2 DrawingAt(Pixel p) const { return view_.ToDrawing(p); }
  double PickAperture() const;
  std::optional<std::uint64_t> EntityUnder(Pixel p) const;

  // Mouse and keys.
  void OnLeftDown(Pixel p);
  void OnLeftUp(Pixel p);
  void OnRightClick();
  void OnMouseMove(Pixel p);
  void OnChar(wchar_t c);
  void OnKey(WPARAM key);
  void Enter();
  void Escape();
  void FinishBox(Pixel end);
  void Answer(UserAnswer answer, std::string echo);

  // The command line typed by hand.
  std::string PromptLine() const;
  void SubmitLine(const std::string& text);
  void TypePoint(Vec2 p);
  void SyncTranscript();
  void Echo(std::string line);

  // Files.
  std::optional<std::wstring> AskFileName(bool save) const;
  bool Save(bool askName);
  bool SaveChangesFirst();  // false: the user chose to stay
  void OpenFile(const std::wstring& path);
  void Close();

  // The main window's messages.
  bool OnTimer(UINT_PTR timer);  // false: not a timer of the window
  bool OnMenu(UINT_PTR item);    // false: not a menu item of the window
  void OnDropFiles(HDROP drop);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void OnPaint();
  void OnDestroy();

  // In cad_picture.cpp.
  void PaintView(HDC dc, const RECT& client);
  void PaintPanel(HDC dc, const RECT& client);

  HWND view_hwnd_ = nullptr;
  HFONT font_ = nullptr;
  LONG lineHeight_ = 16;
  UINT dpi_ = 96;
  SimCadApplication* cad_ = nullptr;
  bool refreshDue_ = false;       // the refresh timer runs
  ULONGLONG refreshAskedAt_ = 0;  // when it was started
  ULONGLONG lastCallAt_ = 0;      // the latest automation call
  std::optional<DWORD> promptTimeoutMs_;
  bool askBeforeClosing_ = true;

  ViewMapping view_;
  std::optional<ViewBox> seen_;  // the document's view as the window last left it
  HBITMAP picture_ = nullptr;    // the drawing alone, drawn once per change of drawing or view
  SIZE pictureSize_{0, 0};
  bool pictureStale_ = true;

  std::optional<Prompt> prompt_;
  std::optional<UserAnswer> answer_;
  std::optional<Pixel> cursor_;         // over the view
  std::optional<std::uint64_t> hover_;  // the entity under the pick box
  std::optional<POINT> panFrom_;        // the middle button drags the view
  bool lineFocus_ = false;              // the arrow keys browse the command history
  std::string input_;                   // typed at the prompt line
  std::vector<std::string> history_;    // lines entered by hand, for the up arrow
  std::size_t historyAt_ = 0;
  std::vector<std::string> transcript_;  // what the command line showed, oldest first
  std::size_t outputSeen_ = 0;           // of the command interpreter's output
  std::size_t promptsSeen_ = 0;          // of the application's prompts
};

// What the window shows of the drawing, drawn into any device context: the document's view
// fitted into the area, and on it the highlighted entities (the one under the pick box drawn
// heavier, selected ones dashed).
void PaintDrawing(HDC dc, const RECT& area, const SimDocument& doc, const ViewMapping& view);

// Runs the thread's message loop until the window is gone (WM_QUIT).
void RunMessageLoop();

}  // namespace zelm::simcad
