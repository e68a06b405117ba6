#pragma once
// OUTLINE: the outer outline of the selected shapes, made by the CAD's own boundary command
// staged around them; CheckBox3 deletes the selected shapes once an outline is made.

#include "commands/command_context.h"
#include "commands/command_frame.h"
#include "commands/outline/outline_texts.h"

namespace zelm {

// The two ESC keys before OUTLINE are followed by a shorter wait.
inline constexpr FrameVariant kOutlineFrame{200, false};

// The command's body, run inside the command frame.
void OutlineCommand(CommandContext& ctx);

}  // namespace zelm
