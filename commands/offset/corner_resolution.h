#pragma once
// Stage 3 of Z_ELMAR: where two neighbouring offset segments cross (the outline turns inward
// there), both are cut back to the crossing. Corners that turn outward stay open for the
// rounded joins of the next stage.

#include "commands/command_context.h"
#include "commands/offset/offset_records.h"

namespace zelm {

// Trims the working copies pair by pair, from the untrimmed offsets, so no corner depends on
// another; then the trimmed values become the offset fields.
void ResolveCorners(PickedOutline& outline, DevelopmentLog& log);

// Development display (CheckBox1): the trimmed offset lines and the arcs of positive radius
// drawn into model space, where they stay.
void DrawOffsetSegments(CommandContext& ctx, const PickedOutline& outline);

}  // namespace zelm
