#pragma once
// An entity resolved to world coordinates: curve pieces and placed texts. Extents, picking,
// selection and pictures of block references work from the blocks (block_geometry.h);
// tessellation expands references in full, within a budget.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/pieces.h"
#include "simcad/shapes/spline.h"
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
  // The splines among the paths, whose chords hold the curve's extremes along the axes of
  // this space only: placed by a turned or scaled block, a spline reaches past its chords.
  std::vector<BSpline> splines;
};

// A polyline vertex in its plane; the bulge belongs to the segment to the next vertex.
struct OcsVertex {
  Vec3 point;
  double bulge = 0.0;
};

// Segments and bulge arcs through the vertices; a lone vertex is a point.
Path BulgePath(const std::vector<OcsVertex>& vertices, bool closed);

// Raised where work that needs a block reference's full expansion would exceed its budget.
class ExpansionLimit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How many pieces a full expansion may reach before ToWorld gives up.
inline constexpr std::size_t kMaxExpandedPieces = std::size_t{1} << 20;

// The entity's own shape placed by toWorld: lines, points, ellipses and 3-D polylines are read
// in world coordinates, circles, arcs, 2-D polylines and texts in their OCS. Widths and
// thickness are not part of the shape. Kinds kept as their groups are read from them (see
// group_shapes.h). Block references add their visible attributes (on every copy of an array)
// and nothing of their blocks; dimensions (their blocks) add nothing here.
void AddOwnShape(const Entity& entity, const Affine& toWorld, WorldShape& out);

// The copies of a block that an array reference (MINSERT) places, in its parent's space: a
// whole number of column steps and row steps from the first. One copy for other references.
struct Grid {
  int columns = 1;
  int rows = 1;
  Vec3 column;  // from one column to the next
  Vec3 row;     // from one row to the next

  std::size_t Copies() const;
  // Copies(), to be expanded one by one: raises ExpansionLimit past kMaxArrayCopies.
  std::size_t CopiesToExpand() const;
  // The offset of copy k, row by row.
  Vec3 Offset(std::size_t k) const;
  // The largest d·offset over the copies.
  double Reach(Vec3 d) const;
  // The box of all copies of what the box holds.
  Box3 Widened(const Box3& box) const;
};

// The copies a reference places (one, unless it is an array).
Grid GridOf(const Insert& insert, Vec3 normal);

// How many copies of a block the walks and expansions take from one array reference: arrays
// larger than any drawing's are refused (ExpansionLimit), their extents still known.
inline constexpr std::size_t kMaxArrayCopies = std::size_t{1} << 16;

// A map followed by a shift in its target space.
Affine Shifted(const Affine& map, Vec3 offset);

// Where a block reference puts its block: the block, the map from the block's space to the
// reference's parent space and the copies of an array; a dimension places its block as it
// is. nullopt for other entities and for a reference to a missing block.
struct Placement {
  const Block* block = nullptr;
  Affine toParent;
  Grid grid;
};
std::optional<Placement> PlacementOf(const Entity& entity, const Drawing& drawing);

// The entity with block references expanded in full: for work that needs every piece (chords
// for a boundary). A reference to a block that is already being expanded further up (a block
// that contains itself) adds nothing. Raises ExpansionLimit past pieceBudget pieces (texts
// count one each).
WorldShape ToWorld(const Entity& entity, const Drawing& drawing, std::size_t pieceBudget = kMaxExpandedPieces);

// Text is measured simply: 0.6·height per character (one per code point) by height, from the
// insertion point along the baseline. An empty text or one without height is its insertion
// point alone.
double TextWidth(const TextRun& text);
Path TextOutline(const TextRun& text);

// The paths with the texts as their outlines: what extents, picking and selection look at.
std::vector<Path> Outline(const WorldShape& shape);

}  // namespace zelm::simcad
