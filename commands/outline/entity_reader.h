#pragma once
// Copies the entities of a selection set into the outline records.

#include <cstddef>
#include <vector>

#include "cadlink/variant.h"
#include "commands/outline/outline_records.h"
#include "commands/outline/outline_texts.h"

namespace zelm {

// What ReadEntities made of one selected entity: its kind, and where its records are.
struct ReadItem {
  enum class Kind { Skipped, Line, Circle, Arc, Ellipse, Polyline };
  Variant entity;
  Kind kind = Kind::Skipped;
  std::size_t index = 0;                         // in LineEnts, CircleEnts, ArcEnts, EllipseEnts or LwpEnts
  std::size_t firstVertex = 0, vertexCount = 0;  // a polyline's, in LwpEles
};

// Empties the entity lists, then appends lines, circles, arcs, ellipses and the three
// kinds of polyline in selection order; every other kind is skipped. With `items`, also
// one ReadItem per selected entity, in selection order. An automation error propagates
// and leaves what was read so far.
void ReadEntities(Variant selectionSet, OutlineLists& lists, std::vector<ReadItem>* items = nullptr);

// The selection set both outline commands fill: the document's set named
// kOutlineSelectionSet, emptied, or a new one of that name.
Variant OutlineSelectionSet(const Variant& document);

}  // namespace zelm
