#pragma once
// An entity resolved to world coordinates: curve pieces and placed texts, with block references
// expanded. Everything else in this folder (extents, picking, selection, tessellation,
// pictures) works on this form.

#include <string>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/pieces.h"
#include "simcad/shapes/transform.h"

namespace zelm::simcad {

// A text placed in the world. frame maps the text's own space (x along the baseline, y up,
// drawing units, origin at the insertion point) to world.
struct TextRun {
  Affine frame;
  double height = 0.0;
  std::string value;
};

struct WorldShape {
  std::vector<Path> paths;
  std::vector<TextRun> texts;
};

// Lines, points, ellipses and 3-D polylines are read in world coordinates, circles, arcs, 2-D
// polylines and texts in their OCS. Widths and thickness are not part of the shape. A block
// reference adds its block's entities; a reference to a missing block, and a reference to a
// block that is already being expanded further up (a block that contains itself), add
// nothing. Entities of other kinds (hatches, splines, dimensions, ...) have no shape here.
WorldShape ToWorld(const Entity& entity, const Drawing& drawing);

// Text is measured simply: 0.6·height per character (one per code point) by height, from the
// insertion point along the baseline. An empty text or one without height is its insertion
// point alone.
double TextWidth(const TextRun& text);
Path TextOutline(const TextRun& text);

// The paths with the texts as their outlines: what extents, picking and selection look at.
std::vector<Path> Outline(const WorldShape& shape);

}  // namespace zelm::simcad
