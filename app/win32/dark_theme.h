#pragma once
// The program's dark look, shared by the main window and the target dialog: colours, the
// Tahoma fonts scaled to the window's DPI, and owner-drawn push buttons that stay readable.

#include <windows.h>

#include <string>

namespace zelm::dark {

inline constexpr COLORREF kWindow = RGB(0x2B, 0x2B, 0x2B);  // the form's face
inline constexpr COLORREF kText = RGB(0xF0, 0xF0, 0xF0);
inline constexpr COLORREF kGreyText = RGB(0x90, 0x90, 0x90);
inline constexpr COLORREF kField = RGB(0x1A, 0x1A, 0x1A);  // edits and lists
inline constexpr COLORREF kButton = RGB(0x3F, 0x3F, 0x46);
inline constexpr COLORREF kButtonHover = RGB(0x55, 0x55, 0x60);  // under the pointer
inline constexpr COLORREF kButtonPressed = RGB(0x0E, 0x63, 0x9C);
inline constexpr COLORREF kButtonEdge = RGB(0x78, 0x78, 0x80);
inline constexpr COLORREF kShape = RGB(0x5A, 0x5A, 0x5A);  // the grey group frames
inline constexpr COLORREF kShapeEdge = RGB(0x00, 0x00, 0x00);

// Brushes that live as long as the process.
HBRUSH Brush(COLORREF colour);

// A design length (96 dpi) at `dpi`.
inline int Scale(int length, int dpi) { return MulDiv(length, dpi, 96); }

// Tahoma at a design height in pixels (the toolkit's negative font height) for `dpi`.
HFONT Tahoma(int designHeight, int dpi);

// Paints an owner-drawn push button: dark face, lighter under the pointer, light caption, a
// frame, and the focus mark.
void DrawButton(const DRAWITEMSTRUCT& item);
// Makes an owner-drawn button follow the pointer, so that DrawButton shows it under it.
void TrackHover(HWND button);

// The width of a single line of text in the font, in pixels.
int TextWidth(HFONT font, const std::wstring& text);

// Colours for WM_CTLCOLORSTATIC / WM_CTLCOLOREDIT / WM_CTLCOLORLISTBOX.
LRESULT StaticColours(HDC dc, COLORREF background);
LRESULT FieldColours(HDC dc);

// Switches the input method of the thread's focus window off (edits call it on WM_SETFOCUS).
void CloseInputMethod(HWND edit);

// Child window texts in UTF-8.
std::string WindowText(HWND window);
void SetWindowText(HWND window, const std::string& text);

}  // namespace zelm::dark
