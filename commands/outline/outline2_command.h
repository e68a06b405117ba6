#pragma once
// OUTLINE-2: the outer contours of the selected shapes as closed polylines, computed by
// the program itself from chords of the division angle in Edit2.

#include <optional>
#include <string>
#include <string_view>

#include "cadlink/cad_connection.h"
#include "cadlink/desktop.h"
#include "commands/command_context.h"
#include "commands/outline/outline_records.h"
#include "commands/outline/outline_texts.h"

namespace zelm {

// The process's own instance, used by the command.
OutlineLists& UnitLists();

// The whole command, from the running check to the deletion of its selection set
// "ssKage". Errors before the selection set is ready propagate to the caller; errors from
// the prompt to the erasing are discarded, their text kept in `discardedError`. Message
// boxes carry `caption`.
void Outline2(CadConnection& cad, Desktop& desktop, FormControls& form, OutlineLists& lists, std::string_view caption,
              std::optional<std::string>& discardedError);

}  // namespace zelm
