#pragma once
// BOUNDARY in its command-line form: each internal point picked adds, at the closing Enter, a
// closed lightweight polyline for the region's outer boundary and one for each of its islands.
// The boundary set is what the current view shows.

#include <memory>

#include "simcad/command_line/command_interpreter.h"

namespace zelm::simcad {

std::unique_ptr<CadCommand> MakeBoundaryCommand(CommandEnvironment env);

}  // namespace zelm::simcad
