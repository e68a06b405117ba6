#include "simcad/shapes/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "simcad/shapes/block_geometry.h"
#include "simcad/shapes/extents.h"
#include "simcad/shapes/tessellate.h"
#include "simcad/shapes/utf8.h"
#include "simcad/shapes/vec_math.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

constexpr double kLeastMarginFraction = 0.01;
constexpr double kChordPx = 0.25;
constexpr double kDotRadiusPx = 1.5;
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct View {
  Box2 area;  // world XY shown
  double unitsPerPx = 1.0;
  double widthPx = 1.0;
  double heightPx = 1.0;
};

View FitView(const std::optional<Box3>& extents, const SvgOptions& options) {
  const Box2 drawn = extents ? Box2{Xy(extents->min), Xy(extents->max)} : Box2{{0.0, 0.0}, {1.0, 1.0}};
  const double width = drawn.max.x - drawn.min.x;
  const double height = drawn.max.y - drawn.min.y;
  const double longer = std::max(width, height);
  const double margin = longer > 0.0 ? std::max(options.marginFraction, kLeastMarginFraction) * longer : 1.0;
  View view;
  view.area = {{drawn.min.x - margin, drawn.min.y - margin}, {drawn.max.x + margin, drawn.max.y + margin}};
  const double viewWidth = width + 2.0 * margin;
  const double viewHeight = height + 2.0 * margin;
  view.unitsPerPx = std::max(viewWidth, viewHeight) / std::max(1, options.sizePx);
  view.widthPx = std::max(1.0, std::round(viewWidth / view.unitsPerPx));
  view.heightPx = std::max(1.0, std::round(viewHeight / view.unitsPerPx));
  return view;
}

std::string Number(double value) {
  char buffer[32];
  const double unsignedZero = value + 0.0;  // -0 becomes 0
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), unsignedZero, std::chars_format::general, 12);
  return std::string(buffer, result.ptr);
}

std::string HandleText(std::uint64_t handle) {
  char buffer[17];
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), handle, 16);
  std::string text(buffer, result.ptr);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c; });
  return text;
}

// SVG's y axis points down.
Vec2 Screen(Vec2 world) { return {world.x, -world.y}; }

std::string Coordinates(Vec2 world) {
  const Vec2 screen = Screen(world);
  return Number(screen.x) + " " + Number(screen.y);
}

std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

bool HasPerpendicularAxes(const Conic2& conic) {
  const double u = Length(conic.u);
  const double v = Length(conic.v);
  return u > 0.0 && v > 0.0 && std::abs(Dot(conic.u, conic.v)) <= 1e-12 * u * v;
}

// Path data for a shape's paths; lone points become dots.
class PathWriter {
 public:
  explicit PathWriter(double chordTolerance) : chordTolerance_(chordTolerance) {}

  void Add(const Path& path) {
    for (const Piece& piece : path.pieces) AddPiece(ProjectXy(piece));
  }

  const std::string& data() const { return data_; }
  const std::vector<Vec2>& dots() const { return dots_; }

 private:
  void AddPiece(const Piece2& piece) {
    if (const auto* point = std::get_if<Vec2>(&piece)) {
      dots_.push_back(*point);
    } else if (const auto* segment = std::get_if<Segment2>(&piece)) {
      MoveTo(segment->start);
      LineTo(segment->end);
    } else if (const auto& conic = std::get<Conic2>(piece); HasPerpendicularAxes(conic)) {
      AddArcs(conic);
    } else {
      const std::vector<Vec2> points = ConicPoints(conic, chordTolerance_);
      MoveTo(points.front());
      for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i]);
    }
  }

  // Halves of more than half a turn, so that no arc is ambiguous or a full turn.
  void AddArcs(const Conic2& conic) {
    MoveTo(PointAt(conic, conic.start));
    const int parts = conic.sweep > kPi ? 2 : 1;
    const Vec2 u = Screen(conic.u);
    const Vec2 v = Screen(conic.v);
    const std::string shape = Number(Length(u)) + " " + Number(Length(v)) + " " +
                              Number(std::atan2(u.y, u.x) * 180.0 / kPi) + " 0 " + (Cross(u, v) > 0.0 ? "1 " : "0 ");
    for (int i = 1; i <= parts; ++i) {
      const Vec2 end = PointAt(conic, conic.start + conic.sweep * i / parts);
      data_ += "A" + shape + Coordinates(end);
      current_ = end;
    }
  }

  void MoveTo(Vec2 point) {
    if (current_ && SameVertex(*current_, point)) return;
    data_ += "M" + Coordinates(point);
    current_ = point;
  }

  void LineTo(Vec2 point) {
    data_ += "L" + Coordinates(point);
    current_ = point;
  }

  double chordTolerance_;
  std::string data_;
  std::vector<Vec2> dots_;
  std::optional<Vec2> current_;
};

// The text's own space (y up) to screen, composed with SVG's glyph space (y down).
struct TextPlacement {
  Vec2 baseline;
  Vec2 up;
  Vec2 origin;
};

TextPlacement PlacementOf(const TextRun& text) {
  return {Screen(Xy(text.frame.x)), Screen(Xy(text.frame.y)), Screen(Xy(text.frame.origin))};
}

// Seen edge-on, or with nothing to show, a text is drawn as its outline instead.
bool ShowsAsText(const TextRun& text) {
  const TextPlacement placement = PlacementOf(text);
  const double area = std::abs(Cross(placement.baseline, placement.up));
  return !text.value.empty() && text.height > 0.0 && area > 1e-9 * Length(placement.baseline) * Length(placement.up);
}

std::string TextElement(const TextRun& text) {
  const TextPlacement p = PlacementOf(text);
  const std::string matrix = "matrix(" + Number(p.baseline.x) + " " + Number(p.baseline.y) + " " + Number(-p.up.x) +
                             " " + Number(-p.up.y) + " " + Number(p.origin.x) + " " + Number(p.origin.y) + ")";
  return "<text" + Attribute("transform", matrix) + Attribute("font-size", Number(text.height)) +
         " font-family=\"monospace\" fill=\"currentColor\" stroke=\"none\">" + EscapeXml(text.value) + "</text>";
}

// A shape's markup: its path data, dots and texts. unitsPerPx is the size of a pixel in the
// shape's own units.
std::string ShapeMarkup(const WorldShape& shape, double unitsPerPx) {
  PathWriter writer(kChordPx * unitsPerPx);
  for (const Path& path : shape.paths) writer.Add(path);
  std::string texts;
  for (const TextRun& text : shape.texts) {
    if (ShowsAsText(text)) {
      texts += TextElement(text);
    } else {
      writer.Add(TextOutline(text));
    }
  }
  std::string markup;
  if (!writer.data().empty()) markup += "<path" + Attribute("d", writer.data()) + "/>";
  for (const Vec2 dot : writer.dots()) {
    const Vec2 at = Screen(dot);
    markup += "<circle" + Attribute("cx", Number(at.x)) + Attribute("cy", Number(at.y)) +
              Attribute("r", Number(kDotRadiusPx * unitsPerPx)) + " fill=\"currentColor\" stroke=\"none\"/>";
  }
  return markup + texts;
}

// A placement seen from above is a plane affine map when the block's z does not move it in
// world XY; otherwise the block's picture is not its own picture transformed.
bool IsFlat(const Affine& map) { return map.z.x == 0.0 && map.z.y == 0.0; }

// How much a flat map enlarges: the square root of its area scale, or its stretch when it
// flattens; 0 when it shrinks everything to a point.
double PlaneScale(const Affine& map) {
  const double area = std::abs(map.x.x * map.y.y - map.x.y * map.y.x);
  if (area > 0.0) return std::sqrt(area);
  return std::max(std::hypot(map.x.x, map.x.y), std::hypot(map.y.x, map.y.y));
}

// The block's space to its parent's, in SVG's y-down coordinates on both sides.
std::string UseTransform(const Affine& map) {
  return "matrix(" + Number(map.x.x) + " " + Number(-map.x.y) + " " + Number(-map.y.x) + " " + Number(map.y.y) + " " +
         Number(map.origin.x) + " " + Number(-map.origin.y) + ")";
}

// Every block is drawn once per look (ordinary or highlighted) and per size at which it is
// seen (in steps of 2^(1/8), so that stroke widths, dots and chords stay within 9 % of their
// pixel sizes), into <defs>; references are <use> of those drawings. A placement that is not
// flat, and everything in it, is drawn out piece by piece within the walk's budget.
class BlockPictures {
 public:
  BlockPictures(BlockGeometry& geometry, const View& view, const SvgOptions& options)
      : geometry_(geometry), view_(view), options_(options) {}

  // The markup of a reference placed by toWorld, on each copy of its grid, in a group of the given look.
  std::string Reference(std::size_t block, const Affine& toWorld, const Grid& grid, bool highlighted) {
    return Copies(block, toWorld, grid, 1.0, highlighted);
  }

  std::string Definitions() const {
    return definitions_.empty() ? std::string() : "<defs>\n" + definitions_ + "</defs>\n";
  }

 private:
  struct Key {
    std::size_t block;
    int sizeStep;
    bool highlighted;
    friend auto operator<=>(const Key&, const Key&) = default;
  };

  std::string Copies(std::size_t block, const Affine& map, const Grid& grid, double parentScale, bool highlighted) {
    std::string markup;
    const std::size_t copies = grid.CopiesToExpand();
    for (std::size_t k = 0; k < copies; ++k) {
      markup += Placement(block, Shifted(map, grid.Offset(k)), parentScale, highlighted);
    }
    return markup;
  }

  // A placement inside a space that is seen at parentScale pixels' worth per unit pixel.
  std::string Placement(std::size_t block, const Affine& map, double parentScale, bool highlighted) {
    if (!IsFlat(map)) return Expanded(block, map, parentScale);
    const double scale = parentScale * PlaneScale(map);
    if (!(scale > 0.0) || !std::isfinite(scale)) return {};
    const int step = static_cast<int>(std::lround(8.0 * std::log2(scale)));
    const std::string id = Define({block, step, highlighted});
    if (id.empty()) return {};
    return "<use" + Attribute("xlink:href", "#" + id) + Attribute("transform", UseTransform(map)) + "/>";
  }

  std::string Expanded(std::size_t block, const Affine& map, double parentScale) {
    PathWriter writer(kChordPx * view_.unitsPerPx / parentScale);
    geometry_.Walk(
        block, map, [](const Box3&) { return BlockGeometry::Step::Enter; },
        [&](const Piece& piece) {
          writer.Add(Path{{piece}});
          return false;
        });
    std::string markup;
    if (!writer.data().empty()) markup += "<path" + Attribute("d", writer.data()) + "/>";
    for (const Vec2 dot : writer.dots()) {
      const Vec2 at = Screen(dot);
      markup += "<circle" + Attribute("cx", Number(at.x)) + Attribute("cy", Number(at.y)) +
                Attribute("r", Number(kDotRadiusPx * view_.unitsPerPx / parentScale)) +
                " fill=\"currentColor\" stroke=\"none\"/>";
    }
    return markup;
  }

  // The id of the block's drawing, made on first use; empty when it draws nothing. Nested
  // blocks are defined first, with an explicit stack: nesting costs no call stack.
  std::string Define(const Key& wanted) {
    if (const auto found = ids_.find(wanted); found != ids_.end()) return found->second;
    struct Frame {
      Key key;
      std::size_t next = 0;
      std::string body;
    };
    std::vector<Frame> stack{{wanted, 0, {}}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      const BlockGeometry::Content& content = geometry_.At(top.key.block);
      const double scale = std::exp2(top.key.sizeStep / 8.0);
      if (top.next == 0 && top.body.empty()) {
        top.body = ShapeMarkup(content.own, view_.unitsPerPx / scale);
      }
      bool descended = false;
      while (top.next < content.children.size()) {
        const BlockGeometry::Child& child = content.children[top.next];
        if (IsFlat(child.toParent)) {
          const double childScale = scale * PlaneScale(child.toParent);
          if (childScale > 0.0 && std::isfinite(childScale)) {
            const Key key{child.block, static_cast<int>(std::lround(8.0 * std::log2(childScale))), top.key.highlighted};
            if (!ids_.contains(key)) {
              stack.push_back({key, 0, {}});
              descended = true;
              break;
            }
          }
        }
        top.body += Copies(child.block, child.toParent, child.grid, scale, top.key.highlighted);
        ++top.next;
      }
      if (descended) continue;
      Frame done = std::move(stack.back());
      stack.pop_back();
      std::string id;
      if (!done.body.empty()) {
        id = "b" + std::to_string(done.key.block) + "s" + std::to_string(done.key.sizeStep) +
             (done.key.highlighted ? "h" : "");
        const double width = (done.key.highlighted ? options_.highlightWidthPx : options_.strokeWidthPx) *
                             view_.unitsPerPx / scale;
        definitions_ += "<g" + Attribute("id", id) + Attribute("stroke-width", Number(width)) + ">" + done.body +
                        "</g>\n";
      }
      ids_[done.key] = id;
    }
    return ids_.at(wanted);
  }

  BlockGeometry& geometry_;
  const View& view_;
  const SvgOptions& options_;
  std::map<Key, std::string> ids_;
  std::string definitions_;
};

std::string EntityMarkup(const Entity& entity, BlockGeometry& geometry, BlockPictures& blocks, const View& view,
                         bool highlighted) {
  WorldShape shape;
  AddOwnShape(entity, Affine{}, shape);  // for a reference: its attributes
  std::string markup = ShapeMarkup(shape, view.unitsPerPx);
  if (const auto placed = geometry.PlacementOf(entity)) {
    markup += blocks.Reference(placed->block, placed->toParent, placed->grid, highlighted);
  }
  if (markup.empty()) return {};
  return "<g" + Attribute("data-handle", HandleText(entity.handle)) + ">" + markup + "</g>\n";
}

// Stroke widths in drawing units, sized for the picture as fitted: not every renderer knows
// non-scaling strokes.
std::string GroupStart(const char* name, const std::string& color, double widthPx, const View& view) {
  return "<g" + Attribute("class", name) + Attribute("color", EscapeXml(color)) + " stroke=\"currentColor\"" +
         Attribute("stroke-width", Number(widthPx * view.unitsPerPx)) +
         " fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

std::string Escaped(const CodePoint& point, std::string_view bytes) {
  if (!point.valid || point.value == 0xFFFE || point.value == 0xFFFF) return kReplacement;
  switch (point.value) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '\t':
    case '\n':
    case '\r': return std::string(bytes);
    default: return point.value < 0x20 ? std::string() : std::string(bytes);
  }
}

}  // namespace

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  for (std::size_t offset = 0; offset < text.size();) {
    const CodePoint point = DecodeAt(text, offset);
    escaped += Escaped(point, text.substr(offset, point.length));
    offset += point.length;
  }
  return escaped;
}

std::string DrawSvg(const Drawing& drawing, const std::set<std::uint64_t>& highlighted, const SvgOptions& options) {
  BlockGeometry geometry(drawing);
  const View view = FitView(DrawingExtents(geometry), options);
  BlockPictures blocks(geometry, view, options);
  std::string ordinary;
  std::string marked;
  for (const Entity& entity : drawing.modelSpace) {
    const bool highlight = highlighted.contains(entity.handle);
    (highlight ? marked : ordinary) += EntityMarkup(entity, geometry, blocks, view, highlight);
  }
  const std::string x = Number(view.area.min.x);
  const std::string y = Number(-view.area.max.y);
  const std::string width = Number(view.area.max.x - view.area.min.x);
  const std::string height = Number(view.area.max.y - view.area.min.y);
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
      (blocks.Definitions().empty() ? std::string() : std::string(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"")) +
      Attribute("width", Number(view.widthPx)) + Attribute("height", Number(view.heightPx)) +
      Attribute("viewBox", x + " " + y + " " + width + " " + height) + ">\n";
  const std::string background = "<rect" + Attribute("x", x) + Attribute("y", y) + Attribute("width", width) +
                                 Attribute("height", height) + " fill=\"#ffffff\"/>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg + background + blocks.Definitions() +
         GroupStart("entities", options.strokeColor, options.strokeWidthPx, view) + ordinary + "</g>\n" +
         GroupStart("highlighted", options.highlightColor, options.highlightWidthPx, view) + marked + "</g>\n</svg>\n";
}

}  // namespace zelm::simcad
