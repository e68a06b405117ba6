// The window's pictures: the drawing in its view with what a waiting prompt adds on top (the
// highlighted entities, the bands and boxes, the pick box), and the panel of the command line.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cadlink/win32/com_variant.h"
#include "simcad/shapes/tessellate.h"
#include "simcad/win32/cad_window.h"

namespace zelm::simcad {
namespace {

// Chord tolerance in pixels; StrokeEntity divides it by the scale into drawing units, so curves
// get finer as the view zooms in (scale 4 gives 0.125 units).
constexpr double kChordPx = 0.5;
// GDI takes 32-bit coordinates but draws reliably only well inside them.
constexpr double kCoordinateLimit = 1 << 26;

constexpr COLORREF kBackground = RGB(33, 40, 48);
constexpr COLORREF kStroke = RGB(230, 230, 230);
constexpr COLORREF kHover = RGB(255, 200, 60);
constexpr COLORREF kSelected = RGB(90, 170, 255);
constexpr COLORREF kWindowBox = RGB(80, 140, 255);    // left to right: solid
constexpr COLORREF kCrossingBox = RGB(90, 220, 120);  // right to left: dashed
constexpr COLORREF kRubberBand = RGB(200, 200, 200);
constexpr COLORREF kPanelBackground = RGB(20, 24, 28);
constexpr COLORREF kPanelText = RGB(200, 210, 220);
constexpr COLORREF kPromptText = RGB(255, 255, 255);

// Clamping before rounding keeps far-off points within LONG and within what GDI draws.
POINT ToPoint(const ViewMapping& view, Vec2 p) {
  const Pixel px = view.ToPixel(p);
  return POINT{static_cast<LONG>(std::lround(std::clamp(px.x, -kCoordinateLimit, kCoordinateLimit))),
               static_cast<LONG>(std::lround(std::clamp(px.y, -kCoordinateLimit, kCoordinateLimit)))};
}

// Each call creates and frees its own brush.
void Fill(HDC dc, const RECT& area, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// A pen selected into a device context while it lives.
class PenScope {
 public:
  // Members are initialised in declaration order, so pen_ exists before SelectObject selects it.
  PenScope(HDC dc, int style, int width, COLORREF color)
      : dc_(dc), pen_(CreatePen(style, width, color)), old_(SelectObject(dc, pen_)) {}
  // The old pen goes back first, so pen_ is no longer selected when it is deleted.
  ~PenScope() {
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }
  // Without copies, the pen is restored and deleted exactly once.
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

// Draws one entity's curves with the pen selected.
void StrokeEntity(HDC dc, const Entity& entity, const Drawing& drawing, const ViewMapping& view, COLORREF dot) {
  std::vector<POINT> points;
  // Each tessellated line is converted to pixels and drawn on its own.
  for (const std::vector<Vec2>& line : Tessellate(entity, drawing, kChordPx / view.scale())) {
    points.clear();
    for (const Vec2& p : line) points.push_back(ToPoint(view, p));
    // A one-point line cannot go to Polyline; it becomes a 3 by 3 dot, because FillRect leaves out
    // the right and bottom edges.
    if (points.size() == 1) {
      const POINT p = points[0];
      Fill(dc, RECT{p.x - 1, p.y - 1, p.x + 2, p.y + 2}, dot);
    } else if (!points.empty()) {
      ::Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
  }
}

}  // namespace

// Painting --------------------------------------------------------------------------------

void PaintDrawing(HDC dc, const RECT& area, const SimDocument& doc, const ViewMapping& view) {
  // Every entity is drawn with the one stroke pen.
  Fill(dc, area, kBackground);
  const PenScope pen(dc, PS_SOLID, 1, kStroke);
  for (std::size_t i = 0; i < doc.Count(); ++i) StrokeEntity(dc, doc.At(i), doc.drawing(), view, kStroke);
}

void CadWindow::PaintView(HDC dc, const RECT& client) {
  // Both sizes are at least 1, so the bitmaps below are never empty.
  const int width = std::max<LONG>(1, client.right), height = std::max<LONG>(1, client.bottom);
  if (!cad_) {
    Fill(dc, client, kBackground);
    return;
  }
  // The view must match the area before a cached picture is reused or repainted.
  EnsureView();
  // The drawing alone is kept in a bitmap; the highlights, bands and the pick box go on a copy.
  HDC picture = CreateCompatibleDC(dc);
  // A new bitmap starts blank, so a size change also marks the picture stale.
  if (!picture_ || pictureSize_.cx != width || pictureSize_.cy != height) {
    if (picture_) DeleteObject(picture_);
    picture_ = CreateCompatibleBitmap(dc, width, height);
    pictureSize_ = SIZE{width, height};
    pictureStale_ = true;
  }
  HGDIOBJ oldPicture = SelectObject(picture, picture_);
  // The drawing itself is repainted only when marked stale; cursor moves only copy it again.
  if (pictureStale_) {
    PaintDrawing(picture, RECT{0, 0, width, height}, Doc(), view_);
    pictureStale_ = false;
  }
  // A per-paint frame takes the overlays, leaving the cached picture untouched.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP frame = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldFrame = SelectObject(memory, frame);
  BitBlt(memory, 0, 0, width, height, picture, 0, 0, SRCCOPY);

  const SimDocument& doc = Doc();
  if (prompt_) {
    const Prompt& p = *prompt_;
    {
      // Transparent background mode keeps the drawing visible in the gaps of the dashed pen; the
      // inner scope restores the pen before the hover is drawn.
      const PenScope dashed(memory, PS_DASH, 1, kSelected);
      SetBkMode(memory, TRANSPARENT);
      for (std::uint64_t h : p.selected)
        if (const Entity* e = doc.Find(h)) StrokeEntity(memory, *e, doc.drawing(), view_, kSelected);
    }
    // The hover goes on top of the selection, with a pen at least 2 pixels wide.
    if (hover_)
      if (const Entity* e = doc.Find(*hover_)) {
        const PenScope heavy(memory, PS_SOLID, std::max(2, Scaled(2)), kHover);
        StrokeEntity(memory, *e, doc.drawing(), view_, kHover);
      }
    if (cursor_) {
      const POINT c{static_cast<LONG>(cursor_->x), static_cast<LONG>(cursor_->y)};
      // A null brush makes Rectangle draw outlines only.
      HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(NULL_BRUSH));
      if (p.boxStart) {
        // The same direction rule as FinishBox: a cursor right of the start is a window box,
        // otherwise a crossing box.
        const bool window = cursor_->x >= p.boxStart->x;
        const PenScope box(memory, window ? PS_SOLID : PS_DASH, 1, window ? kWindowBox : kCrossingBox);
        Rectangle(memory, static_cast<int>(p.boxStart->x), static_cast<int>(p.boxStart->y), c.x + 1, c.y + 1);
      } else if (p.question.base && p.question.kind != Question::Kind::Entity) {
        const POINT b = ToPoint(view_, Vec2{p.question.base->x, p.question.base->y});
        const PenScope band(memory, PS_DOT, 1, kRubberBand);
        if (p.question.kind == Question::Kind::Corner) {
          Rectangle(memory, b.x, b.y, c.x + 1, c.y + 1);
        } else {
          MoveToEx(memory, b.x, b.y, nullptr);
          LineTo(memory, c.x, c.y);
        }
      }
      if (p.question.kind == Question::Kind::Entity || p.question.kind == Question::Kind::Selection) {
        // PickAperture is in drawing units; multiplying by the scale gives pixels again. PICKBOX 3
        // at 96 dpi gives half = 3.
        const int half = static_cast<int>(std::lround(PickAperture() * view_.scale()));
        const PenScope box(memory, PS_SOLID, 1, kStroke);
        // The box spans c - half to c + half inclusive, 2 * half + 1 pixels across.
        Rectangle(memory, c.x - half, c.y - half, c.x + half + 1, c.y + half + 1);
      }
      SelectObject(memory, oldBrush);
    }
  }
  // One copy to the screen, so no half-drawn state shows.
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldFrame);
  DeleteObject(frame);
  DeleteDC(memory);
  // picture_ is deselected before its DC goes and is kept for the next paint.
  SelectObject(picture, oldPicture);
  DeleteDC(picture);
}

// The transcript's last lines above the prompt line, the last one lowest.
void CadWindow::PaintPanel(HDC dc, const RECT& area) {
  Fill(dc, area, kPanelBackground);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int margin = Scaled(kMarginPx);
  // Each row is one clipped line with an ellipsis; DT_NOPREFIX keeps '&' as text.
  const auto row = [&](const std::string& line, LONG top, COLORREF color) {
    const std::wstring text = WideFromUtf8(line);
    RECT r{area.left + margin, top, area.right - margin, top + lineHeight_};
    SetTextColor(dc, color);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  };
  // The prompt line sits half a margin above the bottom.
  const LONG promptTop = area.bottom - margin / 2 - lineHeight_;
  std::vector<std::string> lines;
  // A prompt's CR and LF break its line, as the CAD's prompt area shows them.
  for (auto it = transcript_.rbegin(); it != transcript_.rend() && lines.size() < kTranscriptLines; ++it) {
    // One transcript entry splits at each CR or LF, dropping empty pieces; an entry that is empty
    // or holds only breaks still yields one empty line.
    std::vector<std::string> broken;
    std::string part;
    for (char c : *it) {
      if (c == '\r' || c == '\n') {
        if (!part.empty()) broken.push_back(std::move(part));
        part.clear();
      } else {
        part += c;
      }
    }
    if (!part.empty() || broken.empty()) broken.push_back(std::move(part));
    // Pieces are taken last first, so lines[0] is the newest; the total is capped at
    // kTranscriptLines.
    for (auto b = broken.rbegin(); b != broken.rend() && lines.size() < kTranscriptLines; ++b) lines.push_back(*b);
  }
  // Rows go upward from just above the prompt line.
  LONG top = promptTop - lineHeight_;
  for (const std::string& line : lines) {
    row(line, top, kPanelText);
    top -= lineHeight_;
  }
  if (cad_) {
    std::string prompt = PromptLine();
    // One space between prompt and input, unless the prompt already ends with one.
    if (!prompt.empty() && prompt.back() != ' ') prompt += ' ';
    // The '_' caret shows while the line has focus or a prompt waits.
    row(prompt + input_ + (lineFocus_ || prompt_ ? "_" : ""), promptTop, kPromptText);
  }
  SelectObject(dc, oldFont);
}

}  // namespace zelm::simcad
