#pragma once
// E_RECT: the axis-parallel rectangle that encloses the shapes the user selects.

#include "commands/command_context.h"
#include "commands/command_frame.h"

namespace zelm {

inline constexpr FrameVariant kEnclosingRectangleFrame{};

// The command's body, run inside the command frame; ends with the CAD window brought to
// the foreground again.
void EnclosingRectangle(CommandContext& ctx);

}  // namespace zelm
