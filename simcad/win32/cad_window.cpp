/*
 * Runs the SimCad main window: a frame with a File menu and a command-line panel, and a child view
 * that shows the drawing through view_. Messages reach the On... handlers through Handle and
 * HandleView. When no prompt waits, typed lines and clicks go to the document's command line
 * (SubmitLine, TypePoint), and SyncTranscript copies its output into transcript_. Ask runs a
 * nested message loop until Answer, OnDestroy or the end of the message loop fills answer_, so a
 * client's question blocks until it is answered. EnsureView and PublishView keep view_ and the
 * document's view in step, and seen_ holds the document view last matched.
 */
#include "simcad/win32/cad_window.h"

#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "cadlink/automation_error.h"
#include "cadlink/win32/com_variant.h"
#include "simcad/selection.h"
#include "simcad/shapes/hit_test.h"

namespace zelm::simcad {
namespace {

constexpr const wchar_t* kFrameClassName = L"SimCadWindow";
constexpr UINT_PTR kRefreshTimer = 1;
// Posted instead when no refresh timer can be set.
constexpr UINT kRefreshNow = WM_APP + 1;
constexpr UINT_PTR kPromptTimer = 2;
constexpr int kDragPx = 4;       // a press that moves further is a drag
constexpr int kArrowPanPx = 48;  // one press of an arrow key
// Each wheel notch scales by 1.25; two notches give 1.5625, and notches the other way shrink.
constexpr double kWheelStep = 1.25;
enum MenuId : UINT_PTR { kMenuOpen = 100, kMenuSave, kMenuSaveAs, kMenuExit };

Pixel PixelOf(LPARAM lParam) {
  return Pixel{static_cast<double>(GET_X_LPARAM(lParam)), static_cast<double>(GET_Y_LPARAM(lParam))};
}

std::string Number(double v) {
  char text[32];
  // Six significant digits for the transcript; ExactPointText's 17 digits let a double survive the
  // trip through text.
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string PointText(Vec2 p) { return Number(p.x) + "," + Number(p.y); }

// Full precision for what is typed into the command line on the user's behalf.
std::string ExactPointText(Vec2 p) {
  char text[80];
  std::snprintf(text, sizeof text, "%.17g,%.17g", p.x, p.y);
  return text;
}

// The text the command line shows for an entity: its type and handle.
std::string EntityText(const SimDocument& doc, std::uint64_t handle) {
  const Entity* e = doc.Find(handle);
  // A handle the document does not hold shows alone.
  return e ? e->dxfType + " " + HandleText(handle) : HandleText(handle);
}

}  // namespace

CadWindow::CadWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW frame{};
  frame.hInstance = instance;
  frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The program's own icon is resource 1 of the executable; test programs built without it get the default.
  frame.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!frame.hIcon) frame.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  frame.lpszClassName = kFrameClassName;
  WNDCLASSEXW view{};
  // CS_DBLCLKS lets WM_MBUTTONDBLCLK reach HandleView.
  view.style = CS_DBLCLKS;
  view.hInstance = instance;
  view.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  view.lpszClassName = kViewClassName;
  if (!RegisterWindowClass(frame) || !RegisterWindowClass<&CadWindow::HandleView>(view))
    throw AutomationError(HRESULT_FROM_WIN32(GetLastError()), "Cannot register the window class");

  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kMenuOpen, L"&Open...\tCtrl+O");
  AppendMenuW(file, MF_STRING, kMenuSave, L"&Save\tCtrl+S");
  AppendMenuW(file, MF_STRING, kMenuSaveAs, L"Save &As...");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, kMenuExit, L"E&xit");
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");

  // WS_EX_ACCEPTFILES enables WM_DROPFILES; WS_CLIPCHILDREN keeps the frame's painting off the
  // view.
  window_ = CreateWindowExW(WS_EX_ACCEPTFILES, kFrameClassName, L"SimCad", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, bar, instance, this);
  if (!window_) {
    // The menu belongs to no window yet, so it must be destroyed here.
    DestroyMenu(bar);
    throw AutomationError(HRESULT_FROM_WIN32(GetLastError()), "Cannot create the window");
  }
  // Densities below 96 dpi count as 96, so Scaled never shrinks sizes.
  dpi_ = std::max(96u, GetDpiForWindow(window_));
  // Created at 96 dpi sizes; a display of another density gets the same window in its pixels.
  if (dpi_ != 96) SetWindowPos(window_, nullptr, 0, 0, Scaled(800), Scaled(600), SWP_NOMOVE | SWP_NOZORDER);
  // Created 1 by 1; Layout gives it its real size.
  view_hwnd_ = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, window_, nullptr, instance,
                               this);
  if (!view_hwnd_) throw AutomationError(HRESULT_FROM_WIN32(GetLastError()), "Cannot create the view");
  MakeFont();
  Layout();
}

CadWindow::~CadWindow() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
  if (picture_) DeleteObject(picture_);
}

void CadWindow::Show(SimCadApplication& cad) {
  cad_ = &cad;
  cad.AnswerThenBy(this);
  Refresh();
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void CadWindow::MakeFont() {
  if (font_) DeleteObject(font_);
  // A negative height asks for that character height, here 14 pixels at 96 dpi scaled to the
  // display.
  font_ = CreateFontW(-Scaled(14), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
  // At least 1, so the panel arithmetic never collapses.
  lineHeight_ = std::max<LONG>(metrics.tmHeight, 1);
}

int CadWindow::PanelHeight() const {
  // kTranscriptLines rows, the prompt row and one margin.
  return static_cast<int>((kTranscriptLines + 1) * lineHeight_) + Scaled(kMarginPx);
}

void CadWindow::Layout() {
  RECT client;
  GetClientRect(window_, &client);
  // The view gets what is left above the panel, at least 1 pixel.
  const int viewHeight = std::max(1, static_cast<int>(client.bottom) - PanelHeight());
  MoveWindow(view_hwnd_, 0, 0, std::max<LONG>(client.right, 1), viewHeight, TRUE);
  InvalidateRect(window_, nullptr, FALSE);
}

void CadWindow::Refresh() {
  if (!cad_) return;
  SyncTranscript();
  UpdateTitle();
  // true marks the cached drawing stale, since a call may have changed it.
  InvalidateView(true);
  InvalidateRect(window_, nullptr, FALSE);
}

void CadWindow::RefreshSoon() {
  if (!window_) return;
  // Each call pushes lastCallAt_ on; only the first call of a burst records refreshAskedAt_ and
  // starts the timer.
  lastCallAt_ = GetTickCount64();
  if (refreshDue_) return;
  refreshAskedAt_ = lastCallAt_;
  refreshDue_ = SetTimer(window_, kRefreshTimer, kRefreshDelayMs, nullptr) != 0;
  // Without a timer, at once after the call.
  if (!refreshDue_) PostMessageW(window_, kRefreshNow, 0, 0);
}

void CadWindow::UpdateTitle() {
  std::wstring title = L"SimCad - " + WideFromUtf8(Doc().Name());
  if (Doc().Modified()) title += L" *";
  // The caption is set only when it differs, which avoids needless redraws.
  wchar_t shown[512] = {};
  GetWindowTextW(window_, shown, 512);
  if (title != shown) SetWindowTextW(window_, title.c_str());
}

void CadWindow::InvalidateView(bool drawingChanged) {
  // false repaints only the overlays over the cached picture.
  if (drawingChanged) pictureStale_ = true;
  InvalidateRect(view_hwnd_, nullptr, FALSE);
}

// The view --------------------------------------------------------------------------------

void CadWindow::EnsureView() {
  RECT client;
  GetClientRect(view_hwnd_, &client);
  const double width = std::max<LONG>(client.right, 1);
  const double height = std::max<LONG>(client.bottom, 1);
  // A document view that changed elsewhere (a command's zoom, a new file) is fitted again; an
  // unchanged one keeps scale and centre through a resize. Both tell the document what is now
  // shown.
  if (!seen_ || !(*seen_ == Doc().View())) {
    view_ = ViewMapping::Fit(Doc().View(), width, height, Scaled(kMarginPx));
    PublishView(false);
  } else if (width != view_.width() || height != view_.height()) {
    view_.Resize(width, height);
    PublishView(false);
  }
}

// The document's view follows what the window shows, so that its view variables and zoom
// history tell the truth; a zoom step can be gone back to, a pan or a resize cannot.
void CadWindow::PublishView(bool asZoomStep) {
  if (asZoomStep) Doc().ZoomWindow(view_.Visible());
  else Doc().ShowView(view_.Visible());
  // seen_ takes what the document stored, not view_.Visible(), so EnsureView compares like with
  // like.
  seen_ = Doc().View();
  pictureStale_ = true;
}

void CadWindow::ZoomAt(Pixel at, double factor) {
  EnsureView();
  view_.ZoomAbout(at, factor);
  PublishView(true);
  // The aperture in drawing units changes with the scale, so the hover is looked up again.
  if (cursor_) hover_ = EntityUnder(*cursor_);
  InvalidateView(true);
}

void CadWindow::PanBy(double dx, double dy) {
  EnsureView();
  view_.Pan(dx, dy);
  PublishView(false);
  InvalidateView(true);
}

double CadWindow::PickAperture() const {
  double pickbox = 3.0;
  try {
    pickbox = std::max(1.0, Doc().GetVariable("PICKBOX").ToDouble());
  } catch (const AutomationError&) {
  }
  // PICKBOX pixels, scaled for dpi, in drawing units: 3 at 144 dpi and scale 2 gives 3 * 1.5 / 2 =
  // 2.25. An unreadable variable leaves 3; values below 1 become 1.
  return pickbox * dpi_ / 96.0 / view_.scale();
}

std::optional<std::uint64_t> CadWindow::EntityUnder(Pixel p) const {
  if (!cad_) return std::nullopt;
  const Vec2 at = DrawingAt(p);
  try {
    const std::optional<std::uint64_t> h = PickNearest(Doc().Geometry(), at, PickAperture());
    if (!h) return std::nullopt;
    // An entity the question refuses counts as nothing under the cursor.
    if (prompt_ && prompt_->question.accepts && !prompt_->question.accepts(Doc().Get(*h))) return std::nullopt;
    return h;
  } catch (const std::exception&) {
    return std::nullopt;  // a block too large to look into cannot be picked
  }
}

// Prompts ---------------------------------------------------------------------------------

UserAnswer CadWindow::Ask(const Question& question) {
  // No second prompt inside a first, and none once the window is gone.
  if (!window_ || !cad_ || prompt_) return UserAnswer{};
  // A timeout of zero cancels at once, without showing the prompt.
  if (promptTimeoutMs_ && *promptTimeoutMs_ == 0) return UserAnswer{};
  SyncTranscript();
  // The prompt shows in the prompt line while it waits, not twice.
  if (!question.prompt.empty() && !transcript_.empty() && transcript_.back() == question.prompt) transcript_.pop_back();
  prompt_.emplace(Prompt{question, {}, {}, false});
  answer_.reset();
  input_.clear();
  // The pick box highlights at once if the cursor already lies over an entity.
  hover_ = cursor_ ? EntityUnder(*cursor_) : std::nullopt;
  // When it fires, OnTimer cancels the prompt.
  if (promptTimeoutMs_) SetTimer(window_, kPromptTimer, *promptTimeoutMs_, nullptr);
  // The view's name is the prompt that waits on it, for screen readers and for tests.
  SetWindowTextW(view_hwnd_, WideFromUtf8(question.prompt.empty() ? "?" : question.prompt).c_str());
  InvalidateRect(window_, nullptr, FALSE);
  InvalidateView(false);

  MSG msg;
  // Every message for every window is dispatched here until answer_ is set by Answer, OnDestroy or
  // the quit case below.
  while (!answer_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The loop of the whole program ends: hand the quit on, and the prompt is cancelled.
      PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 1);
      answer_.emplace();
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The window may have been destroyed during the wait.
  if (window_) KillTimer(window_, kPromptTimer);
  UserAnswer answer = std::move(*answer_);
  answer_.reset();
  prompt_.reset();
  input_.clear();
  if (window_) {
    SetWindowTextW(view_hwnd_, L"");
    hover_ = std::nullopt;
    InvalidateRect(window_, nullptr, FALSE);
    InvalidateView(false);
  }
  return answer;
}

void CadWindow::Answer(UserAnswer answer, std::string echo) {
  // Only the first answer to a prompt counts; later ones are ignored until Ask takes it.
  if (!prompt_ || answer_) return;
  const std::string prompt = prompt_->question.prompt;
  Echo(prompt.empty() ? echo : prompt + (prompt.back() == ' ' ? "" : " ") + echo);
  answer_ = std::move(answer);
}

void CadWindow::FinishBox(Pixel end) {
  Prompt& p = *prompt_;
  // Needs a waiting prompt with an open box.
  const Pixel start = *p.boxStart;
  p.boxStart.reset();
  p.boxDragged = false;
  const Vec2 a = DrawingAt(start);
  const Vec2 b = DrawingAt(end);
  // Left to right takes what lies wholly inside, right to left also what the box crosses.
  const bool window = end.x >= start.x;
  // No filter here; the question's own filter is applied below.
  const SelectionFilter none;
  std::vector<std::uint64_t> found;
  try {
    found = window ? SelectWindow(Doc(), Vec3{a.x, a.y, 0}, Vec3{b.x, b.y, 0}, none)
                   : SelectCrossing(Doc(), Vec3{a.x, a.y, 0}, Vec3{b.x, b.y, 0}, none);
  } catch (const std::exception& e) {
    // A failed selection echoes its error and adds nothing ("0 found").
    Echo(e.what());
  }
  std::size_t added = 0;
  for (std::uint64_t h : found) {
    if (p.question.accepts && !p.question.accepts(Doc().Get(h))) continue;
    // Handles already selected are skipped, so added counts only new ones.
    if (std::find(p.selected.begin(), p.selected.end(), h) != p.selected.end()) continue;
    p.selected.push_back(h);
    ++added;
  }
  Echo(std::to_string(added) + " found");
  InvalidateView(false);
}

// Mouse -----------------------------------------------------------------------------------

void CadWindow::OnLeftDown(Pixel p) {
  // A click takes focus from the typed line, so the up and down arrows pan rather than browse
  // history.
  lineFocus_ = false;
  if (!cad_) return;
  EnsureView();
  const Vec2 at = DrawingAt(p);
  if (!prompt_) {
    // A command waiting at the command line takes the click as a point.
    if (Doc().Commands().CommandRunning()) TypePoint(at);
    return;
  }
  Prompt& prompt = *prompt_;
  switch (prompt.question.kind) {
    case Question::Kind::Entity: {
      const std::optional<std::uint64_t> h = EntityUnder(p);
      if (!h) return;  // nothing under the pick box: the prompt goes on waiting
      UserAnswer a;
      a.kind = UserAnswer::Kind::Pick;
      a.points = {Vec3{at.x, at.y, 0}};
      a.handles = {*h};
      Answer(std::move(a), EntityText(Doc(), *h));
      return;
    }
    case Question::Kind::Point:
    case Question::Kind::Corner: {
      UserAnswer a;
      a.kind = UserAnswer::Kind::Point;
      a.points = {Vec3{at.x, at.y, 0}};
      Answer(std::move(a), PointText(at));
      return;
    }
    case Question::Kind::Selection: {
      if (prompt.boxStart) {  // the second click of a box drawn by two clicks
        FinishBox(p);
        return;
      }
      // A click on an entity adds it once; clicking it again echoes nothing.
      if (const std::optional<std::uint64_t> h = EntityUnder(p)) {
        if (std::find(prompt.selected.begin(), prompt.selected.end(), *h) == prompt.selected.end()) {
          prompt.selected.push_back(*h);
          Echo("1 found");
        }
        InvalidateView(false);
        return;
      }
      // A click on empty space starts a box; capture brings the button-up even when it is released
      // outside the view.
      prompt.boxStart = p;
      prompt.boxDragged = false;
      SetCapture(view_hwnd_);
      return;
    }
  }
}

void CadWindow::OnLeftUp(Pixel p) {
  if (GetCapture() == view_hwnd_) ReleaseCapture();
  if (!prompt_ || !prompt_->boxStart) return;
  // A drag ends its box where the button comes up; a click leaves the box open for a second click.
  if (prompt_->boxDragged) FinishBox(p);
}

void CadWindow::OnRightClick() {
  lineFocus_ = false;
  Enter();
}

void CadWindow::OnMouseMove(Pixel p) {
  cursor_ = p;
  if (panFrom_) {
    // Pans by the step since the last move, then moves panFrom_ on, so the picture follows the
    // cursor.
    POINT now{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
    PanBy(now.x - panFrom_->x, now.y - panFrom_->y);
    panFrom_ = now;
    return;
  }
  if (prompt_ && prompt_->boxStart) {
    const Pixel s = *prompt_->boxStart;
    // Moving past kDragPx in either axis makes it a drag, which stays set until FinishBox.
    if (std::abs(p.x - s.x) > Scaled(kDragPx) || std::abs(p.y - s.y) > Scaled(kDragPx)) prompt_->boxDragged = true;
  }
  if (prompt_) {
    const Question::Kind kind = prompt_->question.kind;
    // No hover while a box is being drawn.
    const bool picking = kind == Question::Kind::Entity || (kind == Question::Kind::Selection && !prompt_->boxStart);
    EnsureView();
    hover_ = picking ? EntityUnder(p) : std::nullopt;
    InvalidateView(false);  // the pick box, the hover and the bands follow the cursor
  }
}

// Keys ------------------------------------------------------------------------------------

void CadWindow::OnChar(wchar_t c) {
  // CR, Escape (27) and Tab also arrive as key presses and are handled in OnKey.
  if (c == L'\r' || c == 27 || c == L'\t') return;  // handled as keys
  if (c == L'\b') {
    // Back over one whole UTF-8 character.
    while (!input_.empty() && (static_cast<unsigned char>(input_.back()) & 0xC0) == 0x80) input_.pop_back();
    if (!input_.empty()) input_.pop_back();
  } else if (c == L' ' && (input_.empty() || input_.front() != '(')) {
    // Space ends an input, as Enter does, but inside an AutoLISP expression.
    Enter();
    return;
  } else if (c >= L' ') {
    input_ += Utf8FromWide(std::wstring_view(&c, 1));
  }
  lineFocus_ = true;
  // Typing puts the history position back past the newest entry.
  historyAt_ = history_.size();
  InvalidateRect(window_, nullptr, FALSE);
}

void CadWindow::OnKey(WPARAM key) {
  switch (key) {
    case VK_ESCAPE: Escape(); return;
    case VK_RETURN: Enter(); return;
    case VK_UP:
    case VK_DOWN:
      if (lineFocus_ && !history_.empty()) {
        // historyAt_ runs from 0 to size(), size() meaning a new empty line; from 2 of 2 entries,
        // Up shows history_[1].
        if (key == VK_UP && historyAt_ > 0) --historyAt_;
        if (key == VK_DOWN && historyAt_ < history_.size()) ++historyAt_;
        input_ = historyAt_ < history_.size() ? history_[historyAt_] : std::string();
        InvalidateRect(window_, nullptr, FALSE);
        return;
      }
      // Without line focus the arrows pan: Up passes +dy, which moves the picture down, so more of
      // what lies above comes into view.
      PanBy(0, key == VK_UP ? Scaled(kArrowPanPx) : -Scaled(kArrowPanPx));
      return;
    case VK_LEFT:
    case VK_RIGHT: PanBy(key == VK_LEFT ? Scaled(kArrowPanPx) : -Scaled(kArrowPanPx), 0); return;
    default: return;
  }
}

void CadWindow::Enter() {
  // The input is taken and cleared before it is handed on.
  const std::string text = input_;
  input_.clear();
  InvalidateRect(window_, nullptr, FALSE);
  if (!prompt_) {
    if (cad_) SubmitLine(text);
    return;
  }
  Prompt& prompt = *prompt_;
  // At a selection prompt, Enter ends with what is selected and ignores typed text.
  if (prompt.question.kind == Question::Kind::Selection) {
    UserAnswer a;
    a.kind = prompt.selected.empty() ? UserAnswer::Kind::SelectNone : UserAnswer::Kind::SelectHandles;
    a.handles = prompt.selected;
    Answer(std::move(a), std::to_string(prompt.selected.size()) + " selected");
    return;
  }
  if (text.empty()) {  // Enter at a prompt that wants a point or an entity gives none
    Answer(UserAnswer{}, "*Cancel*");
    return;
  }
  const std::optional<Vec3> point = ParsePoint(text);
  if (!point) {
    // Text that is not a point leaves the prompt waiting.
    Echo(prompt.question.prompt + " " + text);
    Echo("Invalid point.");
    return;
  }
  UserAnswer a;
  a.points = {*point};
  if (prompt.question.kind == Question::Kind::Entity) {
    const Vec2 at{point->x, point->y};
    std::optional<std::uint64_t> h;
    try {
      // A typed point at an entity prompt picks the nearest entity within the current aperture; a
      // failure counts as nothing found.
      h = PickNearest(Doc().Geometry(), at, PickAperture());
    } catch (const std::exception&) {
    }
    if (!h || (prompt.question.accepts && !prompt.question.accepts(Doc().Get(*h)))) {
      Echo(prompt.question.prompt + " " + text);
      Echo("Nothing found there.");
      return;
    }
    a.kind = UserAnswer::Kind::Pick;
    a.handles = {*h};
  } else {
    a.kind = UserAnswer::Kind::Point;
  }
  Answer(std::move(a), text);
}

void CadWindow::Escape() {
  input_.clear();
  if (prompt_) {
    Answer(UserAnswer{}, "*Cancel*");
    return;
  }
  if (cad_) {
    // With no prompt, Escape cancels the command line's running command.
    Doc().CancelCommandLine();
    SyncTranscript();
  }
  InvalidateRect(window_, nullptr, FALSE);
}

// The command line ------------------------------------------------------------------------

std::string CadWindow::PromptLine() const {
  if (prompt_) return prompt_->question.prompt;
  const CommandProcessor& line = Doc().Commands();
  // SyncTranscript holds back a running command's last output line, its prompt, for this line.
  if (line.CommandRunning() && !line.Output().empty()) return line.Output().back();
  return "Command:";
}

void CadWindow::Echo(std::string line) {
  transcript_.push_back(std::move(line));
  // The panel shows the last lines; older ones are of no use to anyone.
  constexpr std::size_t kKept = 200;
  // The transcript is trimmed only past 400 lines, back to 200, so it is cut in batches.
  if (transcript_.size() > 2 * kKept) transcript_.erase(transcript_.begin(), transcript_.end() - kKept);
  InvalidateRect(window_, nullptr, FALSE);
}

// What the command line printed since the last look, and the prompts the clients showed; a
// running command's prompt stays in the prompt line.
void CadWindow::SyncTranscript() {
  if (!cad_) return;
  const std::vector<std::string>& prompts = cad_->Prompts();
  // promptsSeen_ and outputSeen_ count the lines already echoed.
  for (; promptsSeen_ < prompts.size(); ++promptsSeen_) Echo(prompts[promptsSeen_]);
  const CommandProcessor& line = Doc().Commands();
  const std::vector<std::string>& output = line.Output();
  std::size_t end = output.size();
  // A running command's last line stays out of the transcript, since PromptLine shows it.
  if (line.CommandRunning() && end > outputSeen_) --end;
  for (; outputSeen_ < end; ++outputSeen_) Echo(output[outputSeen_]);
}

void CadWindow::SubmitLine(const std::string& text) {
  SyncTranscript();
  CommandProcessor& line = Doc().Commands();
  Echo(PromptLine() + " " + text);
  // The prompt just echoed counts as seen, so SyncTranscript does not echo it again.
  outputSeen_ = line.Output().size();  // the prompt just echoed
  // An entry equal to the previous one is not added again.
  if (!text.empty() && (history_.empty() || history_.back() != text)) history_.push_back(text);
  historyAt_ = history_.size();
  // "\r" ends the line as Enter would.
  line.Type(text + "\r");
  Refresh();
}

void CadWindow::TypePoint(Vec2 p) {
  SyncTranscript();
  CommandProcessor& line = Doc().Commands();
  Echo(PromptLine() + " " + PointText(p));
  outputSeen_ = line.Output().size();
  line.Type(ExactPointText(p) + "\r");
  Refresh();
}

// Files -----------------------------------------------------------------------------------

std::optional<std::wstring> CadWindow::AskFileName(bool save) const {
  wchar_t path[MAX_PATH * 4] = {};
  const std::wstring current = WideFromUtf8(Doc().FullName());
  // The save dialog starts with the current name, cut to leave room for the terminating null of
  // the zeroed buffer.
  if (save) current.copy(path, std::min<std::size_t>(current.size(), std::size(path) - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window_;
  // The filter holds pairs ended by "\0"; the literal's own null ends the list.
  ofn.lpstrFilter = L"DXF drawings (*.dxf)\0*.dxf\0All files (*.*)\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(std::size(path));
  ofn.lpstrDefExt = L"dxf";
  // OFN_NOCHANGEDIR keeps the process's working directory as it was.
  ofn.Flags = OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!chosen) return std::nullopt;
  return std::wstring(path);
}

bool CadWindow::Save(bool askName) {
  std::filesystem::path target(WideFromUtf8(Doc().FullName()));
  // A drawing that never came from a file has no folder yet: it needs a name.
  if (askName || !target.has_parent_path()) {
    const std::optional<std::wstring> chosen = AskFileName(true);
    if (!chosen) return false;
    target = *chosen;
  }
  try {
    Doc().SaveAs(target);
  } catch (const std::exception& e) {
    const std::wstring text = L"Cannot save " + target.wstring() + L":\n" + WideFromUtf8(e.what());
    MessageBoxW(window_, text.c_str(), L"SimCad", MB_OK | MB_ICONERROR);
    return false;
  }
  Refresh();
  return true;
}

bool CadWindow::SaveChangesFirst() {
  // An unmodified drawing needs no question.
  if (!Doc().Modified()) return true;
  const std::wstring text = L"Save changes to " + WideFromUtf8(Doc().Name()) + L"?";
  switch (MessageBoxW(window_, text.c_str(), L"SimCad", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // Yes goes on only if the save succeeds; Cancel or closing the box stops.
    case IDYES: return Save(false);
    case IDNO: return true;
    default: return false;
  }
}

void CadWindow::OpenFile(const std::wstring& path) {
  // No file opens while a prompt waits.
  if (prompt_ || !SaveChangesFirst()) return;
  try {
    Doc().Open(std::filesystem::path(path));
  } catch (const std::exception& e) {
    const std::wstring text = L"Cannot open " + path + L":\n" + WideFromUtf8(e.what());
    MessageBoxW(window_, text.c_str(), L"SimCad", MB_OK | MB_ICONERROR);
    return;
  }
  Refresh();
}

void CadWindow::Close() {
  if (prompt_) {
    // The waiting call learns that the prompt was cancelled; the window closes after it.
    Answer(UserAnswer{}, "*Cancel*");
    // Ask's loop ends on the answer before taking this message, so the outer loop handles the
    // close once the prompt is gone.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return;
  }
  // Without askBeforeClosing_ the window closes without asking.
  if (cad_ && askBeforeClosing_ && !SaveChangesFirst()) return;
  DestroyWindow(window_);
}

// Window procedures -----------------------------------------------------------------------

bool CadWindow::OnTimer(UINT_PTR timer) {
  switch (timer) {
    case kRefreshTimer: {
      // The timer ticks on while calls keep coming, up to the latest refresh.
      const ULONGLONG now = GetTickCount64();
      // The timer keeps ticking while calls come within kRefreshDelayMs of each other, but no
      // longer than kRefreshLatestMs after the first.
      if (now - lastCallAt_ < kRefreshDelayMs && now - refreshAskedAt_ < kRefreshLatestMs) return true;
      KillTimer(window_, kRefreshTimer);
      refreshDue_ = false;
      Refresh();
      return true;
    }
    case kPromptTimer:
      KillTimer(window_, kPromptTimer);
      // The prompt timeout cancels the prompt.
      Answer(UserAnswer{}, "*Cancel*");
      return true;
    default: return false;
  }
}

bool CadWindow::OnMenu(UINT_PTR item) {
  switch (item) {
    case kMenuOpen:
      // Open is refused during a prompt; OpenFile checks again.
      if (!prompt_)
        if (const std::optional<std::wstring> path = AskFileName(false)) OpenFile(*path);
      return true;
    case kMenuSave: Save(false); return true;
    case kMenuSaveAs: Save(true); return true;
    case kMenuExit: PostMessageW(window_, WM_CLOSE, 0, 0); return true;
    default: return false;
  }
}

void CadWindow::OnDropFiles(HDROP drop) {
  // The first query returns the length without the null; the second copies and its count drops the
  // null again. Only the first dropped file is opened.
  std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
  path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  DragFinish(drop);
  if (!path.empty()) OpenFile(path);
}

void CadWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // The system's suggested rectangle fits the new density.
  dpi_ = std::max<UINT>(96, dpi);
  MakeFont();
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

// The panel below the view, drawn off screen first.
void CadWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT client;
  GetClientRect(window_, &client);
  // The panel is the bottom PanelHeight pixels, its top never above 0.
  const RECT panel{0, std::max<LONG>(0, client.bottom - PanelHeight()), client.right, client.bottom};
  const int width = std::max<LONG>(1, panel.right), height = std::max<LONG>(1, panel.bottom - panel.top);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PaintPanel(memory, RECT{0, 0, width, height});
  // Drawn at the origin off screen, copied to the panel's place.
  BitBlt(dc, 0, panel.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(window_, &ps);
}

// The window is going: a waiting prompt ends, and neither window reaches this object again.
void CadWindow::OnDestroy() {
  // An empty answer wakes Ask's loop as a cancel.
  if (prompt_) answer_.emplace();
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  SetWindowLongPtrW(view_hwnd_, GWLP_USERDATA, 0);
  window_ = nullptr;
  view_hwnd_ = nullptr;
  // The quit ends RunMessageLoop, or Ask's loop, which posts it again.
  PostQuitMessage(0);
}

LRESULT CadWindow::Handle(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRefreshNow: Refresh(); return 0;
    case WM_TIMER:
      if (OnTimer(wParam)) return 0;
      break;
    case WM_KEYDOWN:
      // GetKeyState is negative while Ctrl is down; Ctrl+O and Ctrl+S go through the menu handler.
      if (GetKeyState(VK_CONTROL) < 0 && (wParam == 'O' || wParam == 'S')) {
        PostMessageW(window_, WM_COMMAND, wParam == 'O' ? kMenuOpen : kMenuSave, 0);
        return 0;
      }
      OnKey(wParam);
      return 0;
    case WM_CHAR:
      // Ctrl keys produce control characters, which stay out of the input.
      if (GetKeyState(VK_CONTROL) < 0) return 0;
      OnChar(static_cast<wchar_t>(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Wheel positions come in screen coordinates.
      ScreenToClient(view_hwnd_, &at);
      // The delta is signed, WHEEL_DELTA per notch: -240 gives -2 notches and a factor of 1.25^-2
      // = 0.64.
      const double notches = static_cast<short>(HIWORD(wParam)) / static_cast<double>(WHEEL_DELTA);
      ZoomAt(Pixel{static_cast<double>(at.x), static_cast<double>(at.y)}, std::pow(kWheelStep, notches));
      return 0;
    }
    case WM_COMMAND:
      // The low word carries the menu item id.
      if (OnMenu(LOWORD(wParam))) return 0;
      break;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_DPICHANGED: OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers everything, off screen first
    case WM_PAINT: OnPaint(); return 0;
    case WM_CLOSE: Close(); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CadWindow::HandleView(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until CreateWindowExW has returned the view, its messages take the default course.
  if (!view_hwnd_) return DefWindowProcW(view, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONDOWN: OnLeftDown(PixelOf(lParam)); return 0;
    case WM_LBUTTONUP: OnLeftUp(PixelOf(lParam)); return 0;
    case WM_RBUTTONUP: OnRightClick(); return 0;
    case WM_MBUTTONDOWN:
      // Middle-button pan starts here; capture keeps moves coming outside the view.
      panFrom_ = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      SetCapture(view_hwnd_);
      return 0;
    case WM_MBUTTONUP:
      panFrom_.reset();
      if (GetCapture() == view_hwnd_) ReleaseCapture();
      return 0;
    case WM_MBUTTONDBLCLK:
      if (cad_) {
        // ZoomExtents changes the document's view; the next paint's EnsureView finds seen_
        // outdated and fits it.
        Doc().ZoomExtents();
        InvalidateView(true);
      }
      return 0;
    case WM_MOUSEMOVE:
      // The first move after entering asks for WM_MOUSELEAVE, which clears cursor_, so the next
      // entry asks again.
      if (!cursor_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, view_hwnd_, 0};
        TrackMouseEvent(&track);
      }
      OnMouseMove(PixelOf(lParam));
      return 0;
    case WM_MOUSELEAVE:
      cursor_.reset();
      hover_.reset();
      InvalidateView(false);
      return 0;
    // The wheel is handed to the frame, which zooms at the cursor.
    case WM_MOUSEWHEEL: return SendMessageW(window_, message, wParam, lParam);
    // A resize marks the picture stale; PaintView makes a bitmap of the new size.
    case WM_SIZE: InvalidateView(true); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(view_hwnd_, &ps);
      RECT client;
      GetClientRect(view_hwnd_, &client);
      PaintView(dc, client);
      EndPaint(view_hwnd_, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(view_hwnd_, message, wParam, lParam);
}

void RunMessageLoop() {
  MSG msg;
  // Ends on WM_QUIT (0) and on failure (-1).
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace zelm::simcad
