#include "app/win32/zelm_window.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form_settings.h"
#include "app/profile_file.h"
#include "app/win32/dark_theme.h"
#include "app/win32/strip_ids.h"
#include "cadlink/target_list.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/command_input.h"
#include "cadlink/win32/system_code_page.h"
#include "devpanel/panel.h"

namespace zelm {
namespace {

constexpr int kClientWidth = 351;
constexpr int kClientHeight = 54;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

enum class Kind { Button, Label, Edit, CheckBox, Memo };

struct ControlDef {
  int id;
  Kind kind;
  int left, top, width, height;  // design pixels at 96 dpi
  const wchar_t* caption;
  const wchar_t* hint;  // tooltip, or none
  bool checked;
};

using namespace strip;

// The command strip, in tab order.
constexpr ControlDef kStrip[] = {
    {kButton23, Kind::Button, 0, 3, 125, 23, L"Z_ELMAR", L"ポリラインをR付きオフセット", false},
    {kLabel1, Kind::Label, 8, 31, 24, 13, L"距離", nullptr, false},
    {kEdit1, Kind::Edit, 36, 28, 39, 24, L"10", nullptr, false},
    {kCheckBox4, Kind::CheckBox, 81, 28, 40, 17, L"削除", L"作成したオフセットラインを削除", true},
    {kButton28, Kind::Button, 127, 3, 57, 23, L"OUTLINE", L"選択図形をアウトライン化", false},
    {kCheckBox3, Kind::CheckBox, 133, 29, 45, 17, L"削除", L"選択した図形を削除", true},
    {kButton32, Kind::Button, 184, 3, 111, 23, L"OUTLINE-2", L"円、円弧、楕円、楕円弧を微小線分にして輪郭を作成",
     false},
    {kLabel2, Kind::Label, 190, 30, 29, 13, L"分割°", nullptr, false},
    {kEdit2, Kind::Edit, 220, 28, 25, 24, L"1", L"分割角度", false},
    {kCheckBox5, Kind::CheckBox, 251, 29, 45, 17, L"削除", L"選択した図形を削除", true},
    {kButton30, Kind::Button, 295, 3, 51, 23, L"E_RECT", L"選択図形を囲う矩形を描画", false},
    {kButton1, Kind::Button, 295, 27, 51, 23, L"CAD", L"ターゲットCAD変更", false},
};

// The development panel, in its designed order; placed below the client area, never seen.
struct PanelDef {
  int id;
  Kind kind;
  const wchar_t* caption;
};
constexpr PanelDef kPanel[] = {
    {1002, Kind::Button, L"Caption"},
    {kMemo1, Kind::Memo, L"Memo1"},
    {1003, Kind::Button, L"ZOOM ALL"},
    {1004, Kind::Button, L"IDコマンド"},
    {1005, Kind::Button, L"GetPoint"},
    {1006, Kind::Button, L"GetEntity"},
    {1007, Kind::Button, L"SelectOnScreen"},
    {1008, Kind::Button, L"SelectAll"},
    {1009, Kind::Button, L"AddCircle"},
    {1010, Kind::Button, L"開いて閉じる"},
    {1011, Kind::Button, L"SelectFence"},
    {1012, Kind::Button, L"SelectCross"},
    {1013, Kind::Button, L"GetBoundingBox"},
    {1014, Kind::Button, L"ZOOM ALL"},
    {1015, Kind::Button, L"２点間の角度、距離"},
    {1016, Kind::Button, L"閉領域内の座標"},
    {1017, Kind::Button, L"Z_ELMAR"},
    {1018, Kind::Button, L"LWP-ZELM"},
    {1019, Kind::Button, L"2円、円弧の交点"},
    {1020, Kind::Button, L"取得確認"},
    {1021, Kind::Button, L"円弧の周長"},
    {1022, Kind::Button, L"OUTLINE"},
    {1024, Kind::Button, L"3.オフセット２"},
    {1025, Kind::Button, L"Z-ELMAR-2A"},
    {kCheckBox1, Kind::CheckBox, L"オフセット描画"},
    {kCheckBox2, Kind::CheckBox, L"削除"},
    {1026, Kind::Button, L"OUTLINE-2"},
    {1027, Kind::Button, L"OUTLINE"},
    {1029, Kind::Button, L"Button29"},
    {1100, Kind::Button, L"button100"},
    {1101, Kind::Button, L"button101"},
    {1031, Kind::Button, L"Angle3P"},
};
constexpr int kPanelTop = 64;
constexpr int kPanelColumns = 4;

// The panel's place for entry i: buttons and check boxes in a grid, the memo below it.
RECT PanelPlace(std::size_t index) {
  std::size_t cell = 0;
  for (std::size_t i = 0; i < index; ++i)
    if (kPanel[i].kind != Kind::Memo) ++cell;
  const int rows = static_cast<int>((std::size(kPanel) - 1 + kPanelColumns - 1) / kPanelColumns);
  if (kPanel[index].kind == Kind::Memo) return {2, kPanelTop + rows * 26, 347, 89};
  const int col = static_cast<int>(cell % kPanelColumns);
  const int row = static_cast<int>(cell / kPanelColumns);
  return {2 + col * 87, kPanelTop + row * 26, 85, 23};
}

// The smallest design height that an edit's or a label's font shrinks to for its text.
constexpr int kSmallestFontHeight = 8;
// After the caption while a command waits for a CAD that answers "retry later".
constexpr const char* kWaitingForCad = " - CAD の応答待ち (ESC で中止)";

// The grey frames of the four groups.
constexpr RECT kShapes[] = {{2, 3, 123, 49}, {127, 3, 57, 49}, {184, 3, 111, 49}, {295, 3, 51, 49}};

HWND MakeControl(HWND parent, HINSTANCE instance, Kind kind, int id, const wchar_t* caption, bool tabStop) {
  const wchar_t* cls = L"BUTTON";
  DWORD style = WS_CHILD | WS_VISIBLE | (tabStop ? WS_TABSTOP : 0);
  DWORD exStyle = 0;
  switch (kind) {
    case Kind::Button: style |= BS_OWNERDRAW; break;
    case Kind::CheckBox: style |= BS_AUTOCHECKBOX; break;
    case Kind::Label:
      cls = L"STATIC";
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case Kind::Edit:
      cls = L"EDIT";
      style |= ES_RIGHT | ES_AUTOHSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case Kind::Memo:
      cls = L"EDIT";
      style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
      break;
  }
  HWND child = CreateWindowExW(exStyle, cls, caption, style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  // Unthemed check boxes take the dark colours.
  if (kind == Kind::CheckBox) SetWindowTheme(child, L"", L"");
  if (kind == Kind::Button) dark::TrackHover(child);
  return child;
}

// The work areas of the monitors, the primary one first.
std::vector<ScreenRect> MonitorWorkAreas() {
  std::vector<ScreenRect> areas;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM param) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        auto& found = *reinterpret_cast<std::vector<ScreenRect>*>(param);
        const ScreenRect area{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
        if (info.dwFlags & MONITORINFOF_PRIMARY) found.insert(found.begin(), area);
        else found.push_back(area);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&areas));
  return areas;
}

// The design font height of a strip control.
int DesignFontHeight(Kind kind) { return kind == Kind::Edit ? 13 : 11; }

// A label whose caption is wider than designed grows to the left, as far as its group's frame.
void GrowLabel(const ControlDef& label, int dpi, int& left, int& width) {
  const int needed = MulDiv(dark::TextWidth(dark::Tahoma(DesignFontHeight(Kind::Label), dpi), label.caption), 96, dpi) +
                     1;
  if (needed <= width) return;
  int leftmost = 0;
  for (const RECT& frame : kShapes)
    if (frame.left <= label.left && label.left < frame.left + frame.right) leftmost = frame.left + 2;
  const int grow = std::min(needed - width, left - leftmost);
  left -= grow;
  width += grow;
}

std::wstring Wide(const std::string& text) { return WideFromUtf8(text); }

// Owned by the strip and above the CAD's window, so that the user sees it at once.
void ShowError(HWND owner, const std::string& text) {
  MessageBoxW(owner, Wide(text).c_str(), Wide(kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace

ZelmWindow::ZelmWindow(HINSTANCE instance, std::filesystem::path executable)
    : instance_(instance), executable_(std::move(executable)) {
  form_.Memo1.Lines = {"Memo1"};
  WNDCLASSEXW cls{};
  cls.hInstance = instance_;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The program's own icon is resource 1 of the executable; test programs built without it get the default.
  cls.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
  if (!cls.hIcon) cls.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  cls.hbrBackground = dark::Brush(dark::kWindow);
  cls.lpszClassName = kClassName;
  RegisterWindowClass(cls);
  window_ = CreateWindowExW(kExStyle, kClassName, L"LWP-Z_ELMAR", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth,
                            kClientHeight, nullptr, nullptr, instance_, this);
  if (!window_) throw std::runtime_error("メイン ウィンドウを作成できません。");
  desktop_.SetMainWindow(window_);
  // A long panel command pumps messages; the caption it sets meanwhile shows at once.
  desktop_.SetBeforeProcessMessages([this] {
    if (window_ && dark::WindowText(window_) != form_.Caption) dark::SetWindowText(window_, form_.Caption);
  });
  dpi_ = static_cast<int>(GetDpiForWindow(window_));
  CreateControls();
  CreateTooltips();
  Layout();
  FormCreate();
  targetForm_ = std::make_unique<TTargetCADForm>(instance_, executable_.parent_path() / kTargetListFileName,
                                                 kApplicationTitle);
}

ZelmWindow::~ZelmWindow() {
  if (window_) DestroyWindow(window_);
}

void ZelmWindow::Show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

int ZelmWindow::RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (window_ && IsDialogMessageW(window_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void ZelmWindow::CreateControls() {
  for (const ControlDef& c : kStrip) {
    HWND child = MakeControl(window_, instance_, c.kind, c.id, c.caption, c.kind != Kind::Label);
    if (c.kind == Kind::CheckBox) SendMessageW(child, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (c.kind == Kind::Edit) SetWindowSubclass(child, EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  for (const PanelDef& p : kPanel) MakeControl(window_, instance_, p.kind, p.id, p.caption, true);
  SetWindowSubclass(GetDlgItem(window_, kMemo1), MemoProc, 2, 0);
}

void ZelmWindow::CreateTooltips() {
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_,
                             nullptr);
  for (const ControlDef& c : kStrip) {
    if (!c.hint) continue;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window_, c.id));
    tool.lpszText = const_cast<wchar_t*>(c.hint);
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

SIZE ZelmWindow::OuterSize() const {
  RECT frame{0, 0, dark::Scale(kClientWidth, dpi_), dark::Scale(kClientHeight, dpi_)};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi_));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void ZelmWindow::LayoutControls() {
  const auto place = [&](int id, int left, int top, int width, int height, int fontHeight) {
    HWND child = GetDlgItem(window_, id);
    SetWindowPos(child, nullptr, dark::Scale(left, dpi_), dark::Scale(top, dpi_), dark::Scale(width, dpi_),
                 dark::Scale(height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(dark::Tahoma(fontHeight, dpi_)), TRUE);
  };
  for (const ControlDef& c : kStrip) {
    int left = c.left;
    int width = c.width;
    if (c.kind == Kind::Label) GrowLabel(c, dpi_, left, width);
    place(c.id, left, c.top, width, c.height, DesignFontHeight(c.kind));
  }
  for (std::size_t i = 0; i < std::size(kPanel); ++i) {
    const RECT r = PanelPlace(i);
    place(kPanel[i].id, r.left, r.top, r.right, r.bottom, 11);
  }
  for (const ControlDef& c : kStrip)
    if (c.kind == Kind::Edit || c.kind == Kind::Label) FitText(c.id);
}

void ZelmWindow::Layout() {
  LayoutControls();
  const SIZE size = OuterSize();
  SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ReachPanelOnlyWhereSeen();
  InvalidateRect(window_, nullptr, TRUE);
}

void ZelmWindow::ReachPanelOnlyWhereSeen() {
  RECT client;
  GetClientRect(window_, &client);
  for (const PanelDef& p : kPanel) {
    HWND control = GetDlgItem(window_, p.id);
    if (!control) continue;  // while the window is being created
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    RECT seen;
    const bool visible = IntersectRect(&seen, &place, &client) != FALSE;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    SetWindowLongW(control, GWL_STYLE, visible ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    EnableWindow(control, visible);
  }
}

void ZelmWindow::FitText(int id) {
  HWND control = GetDlgItem(window_, id);
  const Kind kind =
      std::find_if(std::begin(kStrip), std::end(kStrip), [&](const ControlDef& c) { return c.id == id; })->kind;
  const std::wstring text = WideFromUtf8(dark::WindowText(control));
  RECT client;
  GetClientRect(control, &client);
  int room = client.right;
  if (kind == Kind::Edit) {
    const auto margins = static_cast<DWORD>(SendMessageW(control, EM_GETMARGINS, 0, 0));
    room -= LOWORD(margins) + HIWORD(margins) + 1;  // and the caret
  }
  int height = DesignFontHeight(kind);
  while (height > kSmallestFontHeight && dark::TextWidth(dark::Tahoma(height, dpi_), text) > room) --height;
  const HFONT font = dark::Tahoma(height, dpi_);
  if (reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) != font)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void ZelmWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  for (const RECT& s : kShapes) {
    const RECT r{dark::Scale(s.left, dpi_), dark::Scale(s.top, dpi_), dark::Scale(s.left + s.right, dpi_),
                 dark::Scale(s.top + s.bottom, dpi_)};
    FillRect(dc, &r, dark::Brush(dark::kShape));
    FrameRect(dc, &r, dark::Brush(dark::kShapeEdge));
  }
  EndPaint(window_, &ps);
}

void ZelmWindow::FormCreate() {
  const ProfileFile ini(SettingsPathFor(executable_));
  const SIZE size = OuterSize();
  const WindowPosition pos = LoadFormSettings(ini, desktop_.Screen(), MonitorWorkAreas(),
                                              {static_cast<int>(size.cx), static_cast<int>(size.cy)}, form_,
                                              cad_.TargetProgId);
  SetWindowPos(window_, nullptr, pos.left, pos.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dark::SetWindowText(GetDlgItem(window_, kEdit1), form_.Edit1.Text);
  dark::SetWindowText(GetDlgItem(window_, kEdit2), form_.Edit2.Text);
  for (const auto& [id, box] : {std::pair{kCheckBox3, &form_.CheckBox3}, std::pair{kCheckBox4, &form_.CheckBox4},
                                std::pair{kCheckBox5, &form_.CheckBox5}})
    SendMessageW(GetDlgItem(window_, id), BM_SETCHECK, box->Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  try {
    const auto list = ReadTargetList(executable_.parent_path() / kTargetListFileName, &SystemCodePage());
    form_.ApplyStartCaption(list ? std::optional(list->lines) : std::nullopt);
  } catch (const std::exception& e) {
    // The rest of the start is skipped: the design caption stays and no filter is registered.
    ShowError(window_, e.what());
    return;
  }
  ShowForm();
  filter_ = ComRef<TMessageFilter>(new TMessageFilter);
  filter_->RegisterFilter();
}

void ZelmWindow::FormDestroy() {
  formDestroyed_ = true;
  if (filter_) {
    filter_->RevokeFilter();
    filter_ = {};
  }
  ReadControls();
  try {
    ProfileFile ini(SettingsPathFor(executable_));
    // Where the window was in its normal state, in the screen coordinates it is placed by.
    SaveFormSettings(ini, {normalRect_.left, normalRect_.top}, form_, cad_.TargetProgId);
  } catch (const std::exception& e) {
    ShowError(IsWindowVisible(window_) ? window_ : nullptr, e.what());
  }
}

void ZelmWindow::ReadControls() {
  form_.Edit1.Text = dark::WindowText(GetDlgItem(window_, kEdit1));
  form_.Edit2.Text = dark::WindowText(GetDlgItem(window_, kEdit2));
  const auto checked = [&](int id) { return SendMessageW(GetDlgItem(window_, id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
  form_.CheckBox1.Checked = checked(kCheckBox1);
  form_.CheckBox3.Checked = checked(kCheckBox3);
  form_.CheckBox4.Checked = checked(kCheckBox4);
  form_.CheckBox5.Checked = checked(kCheckBox5);
}

void ZelmWindow::ShowForm() {
  if (dark::WindowText(window_) != form_.Caption) dark::SetWindowText(window_, form_.Caption);
  std::string memo;
  for (const std::string& line : form_.Memo1.Lines) memo += (memo.empty() ? "" : "\r\n") + line;
  HWND memoWindow = GetDlgItem(window_, kMemo1);
  if (dark::WindowText(memoWindow) != memo) dark::SetWindowText(memoWindow, memo);
}

// The strip is busy while one lives; a close asked for meanwhile comes once it ends.
class ZelmWindow::Busy {
 public:
  explicit Busy(ZelmWindow& strip) : strip_(strip) { strip_.busy_ = true; }
  ~Busy() {
    strip_.busy_ = false;
    if (strip_.closeAsked_) PostMessageW(strip_.window_, WM_CLOSE, 0, 0);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  ZelmWindow& strip_;
};

template <class Work>
void ZelmWindow::RunBusy(Work&& work) {
  ReadControls();
  const Busy busy(*this);
  {
    CommandInputGate gate(window_);
    gate.OnBusyCad([this](bool waiting) {
      dark::SetWindowText(window_, waiting ? form_.Caption + kWaitingForCad : form_.Caption);
    });
    work();
  }
  ShowForm();
}

void ZelmWindow::RunCommand(void (TZELM_Form::*handler)()) {
  RunBusy([&] { (form_.*handler)(); });
}

void ZelmWindow::RunPanelHandler(int id) {
  // The panel's buttons are numbered as their handlers: 1000 + n runs ButtonnClick, and the
  // two lower-case ones keep their designer names.
  const int number = id - 1000;
  const std::string handler = (number >= 100 ? "button" : "Button") + std::to_string(number) + "Click";
  if (!FindPanelHandler(handler)) return;
  RunBusy([&] { form_.PanelClick(handler); });
}

void ZelmWindow::EnterPressed() {
  HWND focus = GetFocus();
  if (!focus || !IsChild(window_, focus) || !IsWindowEnabled(focus)) return;
  wchar_t cls[16];
  GetClassNameW(focus, cls, 16);
  // The command buttons are the owner-drawn ones; check boxes and edits keep Enter as it was.
  if (lstrcmpiW(cls, L"Button") == 0 && (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW)
    SendMessageW(focus, BM_CLICK, 0, 0);
}

void ZelmWindow::Button1Click() {
  RunBusy([&] {
    HWND dialog = targetForm_->Handle();
    constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, kKeep);
    if (targetForm_->ShowModal(window_, cad_.TargetProgId))
      form_.ApplyTargetChoice(targetForm_->NameText(), targetForm_->ProgIdText());
    SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    ReturnToTopmost();
  });
}

void ZelmWindow::ReturnToTopmost() {
  // Wine places a window whose owned popups (its tooltips) lie above it just below them
  // instead of into the stay-on-top band; they are let go while the window moves.
  struct Owned {
    HWND owner;
    std::vector<HWND> popups;
  } owned{window_, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        auto* found = reinterpret_cast<Owned*>(param);
        if (GetWindow(window, GW_OWNER) == found->owner) found->popups.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&owned));
  for (HWND popup : owned.popups) SetWindowLongPtrW(popup, GWLP_HWNDPARENT, 0);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (HWND popup : owned.popups) SetWindowLongPtrW(popup, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(window_));
}

LRESULT CALLBACK ZelmWindow::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_SETFOCUS) dark::CloseInputMethod(edit);
  return DefSubclassProc(edit, message, wParam, lParam);
}

// A multi-line edit keeps the Tab key for itself; the log passes it on, so that the keyboard
// goes on to the panel's buttons after it wherever the panel is seen.
LRESULT CALLBACK ZelmWindow::MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  LRESULT code = DefSubclassProc(memo, message, wParam, lParam);
  if (message == WM_GETDLGCODE) {
    const MSG* key = reinterpret_cast<const MSG*>(lParam);
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB)
      code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
  }
  return code;
}

LRESULT ZelmWindow::Failed(HWND window, const std::exception& e) {
  ShowError(window, e.what());
  return 0;
}

LRESULT ZelmWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kEdit1 || id == kEdit2) {
        if (HIWORD(wParam) == EN_CHANGE) FitText(id);
        // What does not fit even so shows from its start while the edit is left.
        if (HIWORD(wParam) == EN_KILLFOCUS) SendMessageW(reinterpret_cast<HWND>(lParam), EM_SETSEL, 0, 0);
        return 0;
      }
      if (HIWORD(wParam) != BN_CLICKED) break;
      // A second command must not start inside the first: messages are dispatched while a
      // command waits for a busy CAD, and a click can also come as a message from outside.
      if (busy_) return 0;
      switch (id) {
        case IDOK: EnterPressed(); return 0;  // Enter, from the dialog keys of the message loop
        case kButton23: RunCommand(&TZELM_Form::Button23Click); return 0;
        case kButton32: RunCommand(&TZELM_Form::Button32Click); return 0;
        case kButton30: RunCommand(&TZELM_Form::Button30Click); return 0;
        case kButton28: RunCommand(&TZELM_Form::Button28Click); return 0;
        case kButton1: Button1Click(); return 0;
        default: RunPanelHandler(id); return 0;
      }
    }
    case WM_PAINT: Paint(); return 0;
    case WM_DRAWITEM: dark::DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return dark::StaticColours(reinterpret_cast<HDC>(wParam), dark::kShape);
    case WM_CTLCOLOREDIT: return dark::FieldColours(reinterpret_cast<HDC>(wParam));
    case WM_WINDOWPOSCHANGED:
      if (!IsIconic(window) && !IsZoomed(window)) GetWindowRect(window, &normalRect_);
      break;
    case WM_SIZE: ReachPanelOnlyWhereSeen(); break;
    case WM_DPICHANGED: {
      // Scaled in one move to the place the system suggests, which keeps the window where it was.
      dpi_ = HIWORD(wParam);
      LayoutControls();
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      const SIZE size = OuterSize();
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(window_, nullptr, TRUE);
      return 0;
    }
    case WM_CLOSE:
      if (busy_) {
        // Honoured once the command is over; a wait for a busy CAD ends now.
        closeAsked_ = true;
        if (CommandInputGate* gate = CommandInputGate::Current()) gate->GiveUp();
        return 0;
      }
      closeAsked_ = false;
      // The settings are written while the window is still there to own an error box.
      FormDestroy();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (!formDestroyed_) FormDestroy();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: window_ = nullptr; break;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace zelm
