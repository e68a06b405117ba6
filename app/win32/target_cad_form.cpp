/*
 * Builds the target dialog once as a hidden popup and lays out its children from a table of 96-dpi
 * design rectangles. List selection, the speed buttons and Enter in the edits all go through Run:
 * it copies the edits and the list selection into a TargetListEditor, calls the action, and
 * refills the list and edits from the editor's state. Any exception is reported in a message box.
 * ShowModal disables the owner and runs its own message loop until Close clears open_, then hides
 * the dialog again. The list is owner-drawn in two columns, and their split, progIdColumn_, is
 * recomputed whenever the entries are shown.
 */
#include "app/win32/target_cad_form.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/win32/dark_theme.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/system_code_page.h"

namespace zelm {
namespace {

// Client size in design pixels; Layout scales it and grows it to the window frame.
constexpr int kClientWidth = 315;
constexpr int kClientHeight = 307;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr int kGroupLeft = 8;
// Origin of the group box. Rows marked inGroup are offset by it: kLabel1 at (16, 3) lands at (24,
// 154) design pixels, which is (36, 231) at 144 dpi.
constexpr int kGroupTop = 151;

// One row of the layout table; fontHeight is the Tahoma design height handed to dark::Tahoma.
struct Place {
  int id;
  int left, top, width, height;  // design pixels; group box children relative to it
  bool inGroup;
  int fontHeight;
};

}  // namespace

// The window is created without WS_VISIBLE, so it starts hidden, and `this` is passed as the
// creation parameter. The dpi can only be read once the window exists. CreateControls must run
// before Layout, because Layout positions and sizes children that already exist.
TTargetCADForm::TTargetCADForm(HINSTANCE instance, std::filesystem::path listFile, std::string applicationTitle)
    : instance_(instance), title_(std::move(applicationTitle)), editor_(std::move(listFile), &SystemCodePage()) {
  WNDCLASSEXW cls{};
  cls.hInstance = instance_;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = dark::Brush(dark::kWindow);
  cls.lpszClassName = kClassName;
  RegisterWindowClass(cls);
  // The size given here is replaced by Layout with the dpi-scaled, frame-adjusted size.
  window_ = CreateWindowExW(kExStyle, kClassName, L"ターゲット CAD", kStyle, 0, 0, kClientWidth, kClientHeight, nullptr,
                            nullptr, instance_, this);
  if (!window_) throw std::runtime_error("ターゲット CAD のダイアログを作成できません。");
  dpi_ = static_cast<int>(GetDpiForWindow(window_));
  CreateControls();
  Layout();
}

TTargetCADForm::~TTargetCADForm() {
  if (window_) DestroyWindow(window_);
}

void TTargetCADForm::CreateControls() {
  // Children start at zero size; Layout gives every one of them its place.
  const auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    HWND child = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    return child;
  };
  // Creation order is the tab order.
  make(L"LISTBOX", L"",
       WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED |
           LBS_HASSTRINGS,
       kListBox1);
  // The group box is a sibling of its labels and edits, not their parent; their positions are
  // offset by kGroupLeft and kGroupTop instead.
  make(L"BUTTON", L"", BS_GROUPBOX, kGroupBox1);
  make(L"STATIC", L"名称 （説明）", SS_LEFT | SS_NOPREFIX, kLabel1);
  HWND edit1 = make(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kEdit1);
  make(L"STATIC", L"ProgID （クラス文字列）", SS_LEFT | SS_NOPREFIX, kLabel2);
  HWND edit2 = make(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kEdit2);
  // Flat buttons never take the focus.
  make(L"BUTTON", L"追加", BS_OWNERDRAW, kSpeedButton1);
  make(L"BUTTON", L"削除", BS_OWNERDRAW, kSpeedButton2);
  make(L"BUTTON", L"変更", BS_OWNERDRAW, kSpeedButton3);
  make(L"BUTTON", L"OK", WS_TABSTOP | BS_OWNERDRAW, kButton1);
  make(L"BUTTON", L"取り消し", WS_TABSTOP | BS_OWNERDRAW, kButton2);
  for (HWND edit : {edit1, edit2}) {
    // The form pointer travels as the subclass reference data, so the static EditProc can reach
    // the form and its editor.
    SetWindowSubclass(edit, EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  // All five owner-drawn buttons get hover tracking, so DrawButton can show the lighter face.
  for (const Id button : {kSpeedButton1, kSpeedButton2, kSpeedButton3, kButton1, kButton2})
    dark::TrackHover(Control(button));
}

void TTargetCADForm::Layout() {
  static constexpr Place places[] = {
      {kListBox1, 8, 8, 297, 137, false, 13},     {kButton1, 80, 271, 75, 25, false, 11},
      {kButton2, 161, 271, 88, 25, false, 11},    {kGroupBox1, 0, 0, 297, 105, true, 11},
      {kLabel1, 16, 3, 120, 15, true, 12},        {kEdit1, 16, 23, 198, 24, true, 13},
      {kLabel2, 16, 53, 180, 15, true, 12},       {kEdit2, 16, 73, 198, 24, true, 13},
      {kSpeedButton1, 220, 21, 71, 22, true, 11}, {kSpeedButton2, 220, 49, 71, 22, true, 11},
      {kSpeedButton3, 220, 77, 71, 22, true, 11},
  };
  for (const Place& p : places) {
    const int left = p.left + (p.inGroup ? kGroupLeft : 0);
    const int top = p.top + (p.inGroup ? kGroupTop : 0);
    HWND child = Control(static_cast<Id>(p.id));
    SetWindowPos(child, nullptr, dark::Scale(left, dpi_), dark::Scale(top, dpi_), dark::Scale(p.width, dpi_),
                 dark::Scale(p.height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    // FALSE defers repainting; the whole dialog is painted later anyway.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(dark::Tahoma(p.fontHeight, dpi_)), FALSE);
  }
  // A fixed owner-draw list asks WM_MEASUREITEM only once, at creation, so after a dpi change the
  // height has to be set directly.
  SendMessageW(Control(kListBox1), LB_SETITEMHEIGHT, 0, EntryHeight());
  // Centred on the screen, with the designed client area.
  RECT frame{0, 0, dark::Scale(kClientWidth, dpi_), dark::Scale(kClientHeight, dpi_)};
  // Grows the scaled client rectangle by the caption and border sizes of this style at this dpi.
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi_));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the primary screen's metrics.
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TTargetCADForm::NameText() const { return dark::WindowText(Control(kEdit1)); }
std::string TTargetCADForm::ProgIdText() const { return dark::WindowText(Control(kEdit2)); }

void TTargetCADForm::ReadEdits() {
  editor_.Edit1 = NameText();
  editor_.Edit2 = ProgIdText();
}

// 17 design pixels per entry; at 144 dpi that is 25.5, which MulDiv rounds to 26.
int TTargetCADForm::EntryHeight() const { return dark::Scale(17, dpi_); }

void TTargetCADForm::ShowEditor() {
  HWND list = Control(kListBox1);
  // Redrawing is held off while the list is refilled, then turned back on, and the list is
  // invalidated once.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const HFONT font = dark::Tahoma(13, dpi_);
  const int pad = dark::Scale(4, dpi_);
  int widestName = 0;
  int widestProgId = 0;
  // Each entry is added whole, tab included; it is split only to measure its two parts in the same
  // font DrawEntry uses.
  for (const std::string& item : editor_.Items) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
    const TargetEntry entry = SplitEntry(item);
    widestName = std::max(widestName, dark::TextWidth(font, WideFromUtf8(entry.name)));
    widestProgId = std::max(widestProgId, dark::TextWidth(font, WideFromUtf8(entry.progId)));
  }
  // With pad 4 at 96 dpi and a widest name of 100 pixels, the ProgIDs start at 4 + 100 + 12 = 116.
  progIdColumn_ = pad + widestName + 3 * pad;
  // What does not fit beside the widest name is reached by scrolling the list sideways.
  SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(progIdColumn_ + widestProgId + pad), 0);
  // An ItemIndex of -1 leaves nothing selected.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(editor_.ItemIndex), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  // An edit is written only when its text differs from the editor's, so edits that already match
  // are left untouched.
  if (NameText() != editor_.Edit1) dark::SetWindowText(Control(kEdit1), editor_.Edit1);
  if (ProgIdText() != editor_.Edit2) dark::SetWindowText(Control(kEdit2), editor_.Edit2);
}

void TTargetCADForm::DrawEntry(const DRAWITEMSTRUCT& item) const {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, dark::Brush(selected ? dark::kButtonPressed : dark::kField));
  // itemID is -1 when an empty list has the focus; then only the background and the focus mark are
  // drawn.
  if (item.itemID != static_cast<UINT>(-1)) {
    const auto length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    // The entry is split at its first tab, so "A\tB.C" gives the name "A" and the ProgID "B.C".
    // Without a tab the name is empty and the whole text is shown as the ProgID.
    const std::size_t tab = text.find(L'\t');
    const std::wstring name = tab == std::wstring::npos ? L"" : text.substr(0, tab);
    const std::wstring progId = tab == std::wstring::npos ? text : text.substr(tab + 1);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, dark::kText);
    const HGDIOBJ old = SelectObject(item.hDC, dark::Tahoma(13, dpi_));
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS;
    RECT nameRect = item.rcItem;
    nameRect.left += dark::Scale(4, dpi_);
    // DrawText clips to its rectangle, so a name cannot run into the ProgID column.
    nameRect.right = item.rcItem.left + progIdColumn_;
    DrawTextW(item.hDC, name.c_str(), static_cast<int>(name.size()), &nameRect, kFormat);
    RECT progIdRect = item.rcItem;
    progIdRect.left += progIdColumn_;
    DrawTextW(item.hDC, progId.c_str(), static_cast<int>(progId.size()), &progIdRect, kFormat);
    SelectObject(item.hDC, old);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

template <class Action>
void TTargetCADForm::Run(Action&& action) {
  // The editor works on what is on screen, so the edits and the current selection are copied in
  // before every action.
  ReadEdits();
  editor_.ItemIndex = static_cast<int>(SendMessageW(Control(kListBox1), LB_GETCURSEL, 0, 0));
  try {
    action();
  } catch (const std::exception& e) {
    // The list and edits are still refreshed after a failure, showing whatever state the editor
    // reached.
    ShowEditor();
    // Owned by the dialog, or by the strip while the dialog is still hidden.
    MessageBoxW(IsWindowVisible(window_) || !owner_ ? window_ : owner_, WideFromUtf8(e.what()).c_str(),
                WideFromUtf8(title_).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    return;
  }
  ShowEditor();
}

// Setting GWLP_HWNDPARENT makes the owner own the dialog. FormShow runs while the dialog is still
// hidden, so any error box it raises is owned by the owner. Only after that is the owner disabled
// and the dialog shown.
bool TTargetCADForm::ShowModal(HWND owner, const std::string& targetProgId) {
  owner_ = owner;
  SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  Run([&] { editor_.FormShow(targetProgId); });
  EnableWindow(owner, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(Control(kListBox1));
  open_ = true;
  ok_ = false;
  MSG msg;
  // Ends when Close clears open_, or when GetMessage returns 0 for WM_QUIT or -1 for an error.
  while (open_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // IsDialogMessageW provides Tab navigation and turns Escape into IDCANCEL.
    if (IsDialogMessageW(window_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // A WM_QUIT taken by this loop is posted again, so the caller's loop also ends.
  if (open_ && msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
  // The owner is re-enabled before the dialog is hidden, so that it can take activation back.
  EnableWindow(owner, TRUE);
  ShowWindow(window_, SW_HIDE);
  // Owned no longer: the stay-on-top band of one window must not carry the other along.
  SetWindowLongPtrW(window_, GWLP_HWNDPARENT, 0);
  owner_ = nullptr;
  SetActiveWindow(owner);
  return ok_;
}

// Only sets flags; the loop in ShowModal sees open_ false once the current dispatch returns, for
// example right after OK's WM_COMMAND.
void TTargetCADForm::Close(bool ok) {
  ok_ = ok;
  open_ = false;
}

LRESULT CALLBACK TTargetCADForm::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
  auto* form = reinterpret_cast<TTargetCADForm*>(self);
  switch (message) {
    case WM_SETFOCUS: dark::CloseInputMethod(edit); break;
    case WM_GETDLGCODE:
      // Enter belongs to the edit, not to the dialog's navigation.
      if (lParam && reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
        return DLGC_WANTALLKEYS | DefSubclassProc(edit, message, wParam, lParam);
      break;
    case WM_CHAR:
      // Enter in either edit runs the editor's Edit1KeyPress.
      if (wParam == VK_RETURN) {
        form->Run([&] { form->editor_.Edit1KeyPress('\r'); });
        // Returning 0 keeps the character from reaching the edit.
        return 0;
      }
      break;
    default: break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT TTargetCADForm::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kListBox1:
          // Only selection changes run the editor; other list notifications are consumed.
          if (HIWORD(wParam) == LBN_SELCHANGE) Run([&] { editor_.ListBox1Click(); });
          return 0;
        case kSpeedButton1: Run([&] { editor_.SpeedButton1Click(); }); return 0;
        case kSpeedButton2: Run([&] { editor_.SpeedButton2Click(); }); return 0;
        case kSpeedButton3: Run([&] { editor_.SpeedButton3Click(); }); return 0;
        case kButton1: Close(true); return 0;
        case kButton2:
        // IDCANCEL arrives from IsDialogMessageW when Escape is pressed.
        case IDCANCEL: Close(false); return 0;
        default: break;
      }
      break;
    case WM_CLOSE: Close(false); return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The list is the only owner-drawn control that is not a button.
      if (item.CtlType == ODT_LISTBOX) DrawEntry(item);
      else dark::DrawButton(item);
      return TRUE;
    }
    case WM_MEASUREITEM:
      // LBS_OWNERDRAWFIXED gives every entry this one height.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(EntryHeight());
      return TRUE;
    // Labels and the group box caption are drawn on the form's face colour.
    case WM_CTLCOLORSTATIC: return dark::StaticColours(reinterpret_cast<HDC>(wParam), dark::kWindow);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return dark::FieldColours(reinterpret_cast<HDC>(wParam));
    case WM_DPICHANGED:
      // The new dpi is in the high word. Layout rescales every child and centres the window again,
      // rather than using the rectangle the message suggests.
      dpi_ = HIWORD(wParam);
      Layout();
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace zelm
