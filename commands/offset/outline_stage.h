#pragma once
// Stage 5 of Z_ELMAR: the CAD's boundary command traces the outer outline of the offset
// polyline and its join circles; the frame, the other boundaries and, when CheckBox4 is
// checked, the offset polyline and the join circles are deleted.

#include <vector>

#include "commands/command_context.h"

namespace zelm {

void OutlineAndCleanUp(CommandContext& ctx, const Variant& offsetPolyline, const std::vector<Variant>& joinCircles);

}  // namespace zelm
