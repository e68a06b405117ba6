#pragma once
// Z_ELMAR: offsets a closed polyline of lines and arcs by the distance in Edit1 and rounds the
// open corners with arcs of that distance about the polyline's vertices.
//
//   acquisition -> segment offset -> corner resolution -> corner points and offset polyline
//
// The outline stage that follows (the CAD's boundary command around the result, then the
// clean-up) is not built yet: the run ends with the offset polyline.

#include "commands/command_context.h"

namespace zelm {

// The command's body, run inside the command frame. Returns whether the offset polyline was
// drawn, that is, whether the run reached the end of its last built stage.
bool ZElmar(CommandContext& ctx);

}  // namespace zelm
