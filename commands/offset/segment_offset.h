#pragma once
// Stage 2 of Z_ELMAR: every segment moved sideways by the distance on its own. A line moves
// parallel to itself, outward for a positive distance; an arc keeps centre and angles and
// changes its radius, growing when it bulges out of the outline and shrinking when it bulges
// into it. With a negative distance every arc takes radius + distance.

#include <string_view>

#include "commands/offset/offset_records.h"

namespace zelm {

// The distance typed into Edit1; 10 when the text is not a decimal number.
double OffsetDistance(std::string_view edit1Text);

// Fills the offset fields (1) and their working copies (2) of every line and arc.
void OffsetSegments(PickedOutline& outline, double distance, DevelopmentLog& log);

}  // namespace zelm
