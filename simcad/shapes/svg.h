#pragma once
// Pictures of drawings for users: model space as a standalone SVG document.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "simcad/drawing.h"

namespace zelm::simcad {

struct SvgOptions {
  int sizePx = 800;              // the longer side of the picture
  double marginFraction = 0.05;  // around the extents, of their longer side; at least 1 %
  std::string strokeColor = "#404040";
  std::string highlightColor = "#e00000";
  double strokeWidthPx = 1.0;
  double highlightWidthPx = 2.5;
};

// Model space seen from above (world y up), fitted to its extents, on white. Every entity is
// a <g data-handle="HEX"> in drawing order; the highlighted ones (by handle) follow in their
// own group, in the highlight colour and thicker, so they lie on top. Circles, arcs and
// ellipses that keep their axes perpendicular from above are SVG arcs, other curves chords of
// a quarter pixel; texts are <text> in a monospace font (their outline when seen edge-on),
// points small dots. Block references are <use> of one drawing per block (and per size it is
// seen at) in <defs>, so that a picture grows with the file, not with the expansion; a
// reference turned out of the plane is drawn out in pieces (see BlockGeometry::Walk for its
// budget). An empty drawing gives an empty picture of a unit square at the origin.
std::string DrawSvg(const Drawing& drawing, const std::set<std::uint64_t>& highlighted, const SvgOptions& options = {});

// Text for XML content and attribute values: markup characters as entities, control
// characters XML cannot hold dropped, bytes that are not UTF-8 as U+FFFD.
std::string EscapeXml(std::string_view text);

}  // namespace zelm::simcad
