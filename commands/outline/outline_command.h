#pragma once
// OUTLINE: the outer outline of the selected shapes, made by the CAD's own boundary command
// staged around them; CheckBox3 deletes the selected shapes that lie inside or on the outline
// once it is made, and keeps the groups apart from it whose outlines were not kept. Selected
// objects without extents are left out of the outline and kept (each one logged); when no
// selected object has any, a message says so.

#include "commands/command_context.h"
#include "commands/command_frame.h"
#include "commands/outline/outline_texts.h"

namespace zelm {

// The two ESC keys before OUTLINE are followed by a shorter wait.
inline constexpr FrameVariant kOutlineFrame{200, false};
// The title of its message boxes.
inline constexpr const char* kOutlineCaption = "OUTLINE";

// The command's body, run inside the command frame.
void OutlineCommand(CommandContext& ctx);

}  // namespace zelm
