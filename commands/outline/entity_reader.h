#pragma once
// Copies the entities of a selection set into the outline records.

#include "cadlink/variant.h"
#include "commands/outline/outline_records.h"

namespace zelm {

// Empties the entity lists, then appends lines, circles, arcs, ellipses and the three
// kinds of polyline in selection order; every other kind is skipped. An automation error
// propagates and leaves what was read so far.
void ReadEntities(Variant selectionSet, OutlineLists& lists);

}  // namespace zelm
