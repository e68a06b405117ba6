#pragma once
// Copies the entities of a selection set into the outline records.

#include "cadlink/variant.h"
#include "commands/outline/outline_records.h"
#include "commands/outline/outline_texts.h"

namespace zelm {

// Empties the entity lists, then appends lines, circles, arcs, ellipses and the three
// kinds of polyline in selection order; every other kind is skipped. An automation error
// propagates and leaves what was read so far.
void ReadEntities(Variant selectionSet, OutlineLists& lists);

// The selection set both outline commands fill: the document's set named
// kOutlineSelectionSet, emptied, or a new one of that name.
Variant OutlineSelectionSet(const Variant& document);

}  // namespace zelm
