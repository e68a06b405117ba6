/*
 * Supplies the dark look's shared GDI resources and painting helpers. Brushes and Tahoma fonts are
 * created on first request and cached in function-local maps for the rest of the process.
 * Owner-drawn push buttons are painted from their DRAWITEMSTRUCT. A window subclass marks a button
 * hot with a window property while the pointer is over it, so the painter can pick the hover face.
 * Also replies to the control-colour messages, measures text, switches an edit's input method off
 * and moves window text as UTF-8.
 */
#include "app/win32/dark_theme.h"

#include <commctrl.h>
#include <imm.h>

#include <map>
#include <utility>

#include "cadlink/win32/com_variant.h"

namespace zelm::dark {

HBRUSH Brush(COLORREF colour) {
  static std::map<COLORREF, HBRUSH> brushes;
  // try_emplace inserts a null slot, so only the first request for a colour creates a brush; later
  // calls return that same handle, and none is ever deleted.
  auto [it, added] = brushes.try_emplace(colour, nullptr);
  if (added) it->second = CreateSolidBrush(colour);
  return it->second;
}

HFONT Tahoma(int designHeight, int dpi) {
  static std::map<std::pair<int, int>, HFONT> fonts;
  // Keyed by design height and dpi together. The negative height asks for character height:
  // Scale(13, 144) is 13*144/96 = 19.5, which MulDiv rounds to 20, giving -20.
  auto [it, added] = fonts.try_emplace({designHeight, dpi}, nullptr);
  if (added)
    it->second = CreateFontW(-Scale(designHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             L"Tahoma");
  return it->second;
}

namespace {

constexpr UINT_PTR kHoverSubclass = 0x484F;
// Set on a button while the pointer is over it.
constexpr const wchar_t* kHotProperty = L"ZelmHot";

LRESULT CALLBACK HoverProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_MOUSEMOVE:
      // Only the first move after entering sets the property. TrackMouseEvent delivers one
      // WM_MOUSELEAVE, so it is armed again on each new entry.
      if (!GetPropW(button, kHotProperty)) {
        SetPropW(button, kHotProperty, reinterpret_cast<HANDLE>(1));
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
        TrackMouseEvent(&track);
        InvalidateRect(button, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      RemovePropW(button, kHotProperty);
      InvalidateRect(button, nullptr, FALSE);
      break;
    // The property and the subclass are removed while the window still exists.
    case WM_NCDESTROY:
      RemovePropW(button, kHotProperty);
      RemoveWindowSubclass(button, HoverProc, id);
      break;
    default: break;
  }
  return DefSubclassProc(button, message, wParam, lParam);
}

bool IsHot(HWND button) { return GetPropW(button, kHotProperty) != nullptr; }

}  // namespace

void TrackHover(HWND button) { SetWindowSubclass(button, HoverProc, kHoverSubclass, 0); }

int TextWidth(HFONT font, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

void DrawButton(const DRAWITEMSTRUCT& item) {
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // A disabled button never shows the hover face.
  const bool hot = !disabled && IsHot(item.hwndItem);
  RECT r = item.rcItem;
  // Pressed wins over hot, and hot over the plain face.
  FillRect(item.hDC, &r, Brush(pressed ? kButtonPressed : hot ? kButtonHover : kButton));
  FrameRect(item.hDC, &r, Brush(kButtonEdge));
  wchar_t caption[128];
  // Captions longer than 127 characters are cut, leaving room for the terminator.
  const int n = GetWindowTextW(item.hwndItem, caption, 128);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, disabled ? kGreyText : kText);
  // Draws with the font the button itself holds, as set by WM_SETFONT.
  const auto oldFont = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  DrawTextW(item.hDC, caption, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(item.hDC, oldFont);
  if (item.itemState & ODS_FOCUS) {
    InflateRect(&r, -3, -3);
    SetTextColor(item.hDC, kText);
    DrawFocusRect(item.hDC, &r);
  }
}

LRESULT StaticColours(HDC dc, COLORREF background) {
  SetTextColor(dc, kText);
  SetBkColor(dc, background);
  return reinterpret_cast<LRESULT>(Brush(background));
}

LRESULT FieldColours(HDC dc) {
  SetTextColor(dc, kText);
  SetBkColor(dc, kField);
  return reinterpret_cast<LRESULT>(Brush(kField));
}

void CloseInputMethod(HWND edit) {
  if (HIMC context = ImmGetContext(edit)) {
    ImmSetOpenStatus(context, FALSE);
    ImmReleaseContext(edit, context);
  }
}

std::string WindowText(HWND window) {
  // One extra character for the terminator; the string is then cut to the count actually copied,
  // or to empty on failure.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return Utf8FromWide(text);
}

void SetWindowText(HWND window, const std::string& text) { SetWindowTextW(window, WideFromUtf8(text).c_str()); }

}  // namespace zelm::dark
