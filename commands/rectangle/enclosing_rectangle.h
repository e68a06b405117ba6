#pragma once
// E_RECT: the axis-parallel rectangle that encloses the shapes the user selects.

#include "commands/command_context.h"
#include "commands/command_frame.h"

namespace zelm {

inline constexpr FrameVariant kEnclosingRectangleFrame{};
// The title of its message boxes.
inline constexpr const char* kEnclosingRectangleCaption = "E_RECT";

// The command's body, run inside the command frame; ends with the CAD window brought to
// the foreground again. Selected objects without extents are left out (each one logged); when
// no selected object has any, a message says so.
void EnclosingRectangle(CommandContext& ctx);

}  // namespace zelm
