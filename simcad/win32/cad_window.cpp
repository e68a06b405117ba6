#include "simcad/win32/cad_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cadlink/automation_error.h"
#include "cadlink/win32/com_variant.h"
#include "simcad/shapes/tessellate.h"
#include "simcad/win32/server_application.h"

namespace zelm::simcad {
namespace {

constexpr const wchar_t* kClassName = L"SimCadWindow";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr int kPanelLines = 6;
constexpr int kMarginPx = 8;
constexpr double kChordPx = 0.5;
// GDI takes 32-bit coordinates but draws reliably only well inside them.
constexpr double kCoordinateLimit = 1 << 26;
constexpr COLORREF kBackground = RGB(33, 40, 48);
constexpr COLORREF kStroke = RGB(230, 230, 230);
constexpr COLORREF kPanelBackground = RGB(20, 24, 28);
constexpr COLORREF kPanelText = RGB(200, 210, 220);

struct ViewMapping {
  double scale = 1.0;  // pixels per drawing unit
  double worldX = 0.0, worldY = 0.0;
  double pixelX = 0.0, pixelY = 0.0;  // where (worldX, worldY) lands

  POINT operator()(Vec2 p) const {
    const double x = std::clamp(pixelX + (p.x - worldX) * scale, -kCoordinateLimit, kCoordinateLimit);
    const double y = std::clamp(pixelY - (p.y - worldY) * scale, -kCoordinateLimit, kCoordinateLimit);
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  }
};

// The view box fitted into the area, centred, world y up.
ViewMapping FitView(const ViewBox& view, const RECT& area) {
  const double width = std::max(1, static_cast<int>(area.right - area.left) - 2 * kMarginPx);
  const double height = std::max(1, static_cast<int>(area.bottom - area.top) - 2 * kMarginPx);
  const double viewWidth = std::max(view.maxX - view.minX, 1e-300);
  const double viewHeight = std::max(view.maxY - view.minY, 1e-300);
  ViewMapping m;
  m.scale = std::min(width / viewWidth, height / viewHeight);
  m.worldX = (view.minX + view.maxX) / 2.0;
  m.worldY = (view.minY + view.maxY) / 2.0;
  m.pixelX = (area.left + area.right) / 2.0;
  m.pixelY = (area.top + area.bottom) / 2.0;
  return m;
}

void Fill(HDC dc, const RECT& area, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// The panel's lines, oldest first: the prompts shown, then the command line being typed.
std::vector<std::string> PanelLines(SimCadApplication& cad) {
  std::vector<std::string> lines;
  // A prompt's CR and LF break its line, as the CAD's prompt area shows them.
  for (const std::string& prompt : cad.Prompts())
    for (std::string& line : CommandLineLines(prompt))
      if (!line.empty()) lines.push_back(std::move(line));
  std::vector<std::string> typed = CommandLineLines(cad.ActiveDocument().CommandLine());
  if (typed.empty()) typed.emplace_back();
  typed.front().insert(0, "Command: ");
  lines.insert(lines.end(), typed.begin(), typed.end());
  if (lines.size() > kPanelLines) lines.erase(lines.begin(), lines.end() - kPanelLines);
  return lines;
}

void PaintDrawing(HDC dc, const RECT& area, const SimDocument& doc) {
  const ViewMapping map = FitView(doc.View(), area);
  HRGN clip = CreateRectRgnIndirect(&area);
  SelectClipRgn(dc, clip);
  HPEN pen = CreatePen(PS_SOLID, 1, kStroke);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  std::vector<POINT> points;
  for (std::size_t i = 0; i < doc.Count(); ++i) {
    for (const std::vector<Vec2>& line : Tessellate(doc.At(i), doc.drawing(), kChordPx / map.scale)) {
      points.clear();
      for (const Vec2& p : line) points.push_back(map(p));
      if (points.size() == 1) {
        const POINT p = points[0];
        Fill(dc, RECT{p.x - 1, p.y - 1, p.x + 2, p.y + 2}, kStroke);
      } else if (!points.empty()) {
        ::Polyline(dc, points.data(), static_cast<int>(points.size()));
      }
    }
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
}

// The lines stand at the bottom of the area, the last one lowest.
void PaintPanel(HDC dc, const RECT& area, const std::vector<std::string>& lines, LONG lineHeight) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kPanelText);
  LONG y = area.bottom - kMarginPx / 2 - static_cast<LONG>(lines.size()) * lineHeight;
  for (const std::string& line : lines) {
    const std::wstring text = WideFromUtf8(line);
    RECT row{area.left + kMarginPx, y, area.right - kMarginPx, y + lineHeight};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &row,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    y += lineHeight;
  }
}

}  // namespace

CadWindow::CadWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &CadWindow::Procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw AutomationError(HRESULT_FROM_WIN32(GetLastError()), "Cannot register the window class");
  hwnd_ = CreateWindowExW(0, kClassName, L"SimCad", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                          nullptr, nullptr, instance, this);
  if (!hwnd_) throw AutomationError(HRESULT_FROM_WIN32(GetLastError()), "Cannot create the window");
}

CadWindow::~CadWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void CadWindow::Show(SimCadApplication& cad) {
  cad_ = &cad;
  Refresh();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void CadWindow::Refresh() {
  if (!cad_) return;
  const std::wstring title = L"SimCad - " + WideFromUtf8(cad_->ActiveDocument().Name());
  SetWindowTextW(hwnd_, title.c_str());
  InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK CadWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<CadWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CadWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT CadWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRefresh:
      if (!refreshDue_) refreshDue_ = SetTimer(hwnd_, kRefreshTimer, kRefreshDelayMs, nullptr) != 0;
      if (!refreshDue_) Refresh();
      return 0;
    case WM_TIMER:
      if (wParam != kRefreshTimer) break;
      KillTimer(hwnd_, kRefreshTimer);
      refreshDue_ = false;
      Refresh();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && cad_) {
        cad_->ActiveDocument().CancelCommandLine();
        Refresh();
        return 0;
      }
      break;
    case WM_SIZE: InvalidateRect(hwnd_, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers everything, off screen first
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      RECT client;
      GetClientRect(hwnd_, &client);
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
      HGDIOBJ old = SelectObject(memory, bitmap);
      if (cad_) PaintCadView(memory, client, *cad_);
      else Fill(memory, client, kBackground);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_DESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void PaintCadView(HDC dc, const RECT& client, SimCadApplication& cad) {
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const LONG panelHeight = std::min<LONG>(client.bottom, kPanelLines * metrics.tmHeight + kMarginPx);
  const RECT drawingArea{client.left, client.top, client.right, client.bottom - panelHeight};
  const RECT panelArea{client.left, client.bottom - panelHeight, client.right, client.bottom};
  Fill(dc, drawingArea, kBackground);
  Fill(dc, panelArea, kPanelBackground);
  PaintDrawing(dc, drawingArea, cad.ActiveDocument());
  PaintPanel(dc, panelArea, PanelLines(cad), metrics.tmHeight);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace zelm::simcad
