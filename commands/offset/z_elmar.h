#pragma once
// Z_ELMAR: offsets a closed polyline of lines and arcs by the distance in Edit1 and rounds the
// open corners with arcs of that distance about the polyline's vertices.
//
//   acquisition -> segment offset -> corner resolution -> corner points and offset polyline
//   -> outline by the CAD's boundary command and clean-up

#include "commands/command_context.h"
#include "commands/command_frame.h"

namespace zelm {

// Z_ELMAR clears its log once the CAD is known to run.
inline constexpr FrameVariant kZElmarFrame{500, true};

// The command's body, run inside the command frame. Returns whether the offset polyline was
// drawn, that is, whether the run went on to the outline stage.
bool ZElmar(CommandContext& ctx);

}  // namespace zelm
