#pragma once
// Shapes of the kinds the drawing keeps as their DXF groups, read from those groups: splines,
// leaders, multi-line texts, attribute definitions and attributes, hatches (their boundary
// paths), solids, traces, 3-D faces, and images and wipeouts (their frames). Dimensions draw
// their anonymous block (see DimensionBlockName). Other kinds have no shape.
//
// Texts are measured as TEXT is (see TextOutline: 0.6·height per character), here with the
// width factor, rotation and alignment of the entity. A multi-line text is laid out line by
// line (paragraph breaks "\P"), formatting codes left out, lines 5/3 of the height apart times
// the line spacing factor, placed by its attachment point; the CAD measures the glyphs
// themselves, so this is an approximation.

#include <string>

#include "simcad/drawing.h"
#include "simcad/shapes/transform.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {

void AddGroupShape(const Entity& entity, const OtherEntity& other, const Affine& toWorld, WorldShape& out);

// The block a DIMENSION draws itself with (group 2); empty for other entities.
std::string DimensionBlockName(const Entity& entity);

// The lines of a multi-line text's contents as they show, without formatting codes.
std::vector<std::string> MTextLines(const std::string& contents);

// A POLYLINE that is a mesh the drawing keeps as its groups: a polyface mesh (faces on a list of
// vertices) or a polygon mesh (an M by N grid of vertices).
enum class MeshKind { kNone, kPolyface, kPolygon };
MeshKind MeshKindOf(const Entity& entity);
// The mesh's vertices in order, face records left out; empty for other entities.
std::vector<Vec3> MeshVertices(const Entity& entity);

}  // namespace zelm::simcad
