#include "commands/offset/segment_offset.h"

#include <vector>

#include "commands/edit_number.h"
#include "commands/offset/arc_concavity.h"
#include "commands/offset/offset_texts.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

// The offset arc keeps the picked arc's angles, so its ends lie in the directions already
// taken for the picked ends.
void SetOffsetRadius(FArcEnt& arc, const ArcEndDirections& ends, double radius) {
  arc.hankei1 = radius;
  arc.stang1 = arc.stang0;
  arc.edang1 = arc.edang0;
  arc.stpt1 = PolarPoint(arc.center, ends.start, arc.hankei1);
  arc.edpt1 = PolarPoint(arc.center, ends.end, arc.hankei1);
}

}  // namespace

double OffsetDistance(std::string_view edit1Text) { return EditNumber(edit1Text, 10.0); }

void OffsetSegments(PickedOutline& outline, double distance, DevelopmentLog& log) {
  // Added to a line's direction it points outward: right of a counter-clockwise outline,
  // left of a clockwise one.
  const double side = outline.counterClockwise ? kHalfPi + kPi : kHalfPi;
  for (FLineEnt& line : outline.lines) {
    const Direction outward = DirectionAt(DirectionAngle(line.stpt0, line.edpt0) + side);
    line.stpt1 = PolarPoint(line.stpt0, outward, distance);
    line.edpt1 = PolarPoint(line.edpt0, outward, distance);
    line.stpt2 = line.stpt1;
    line.edpt2 = line.edpt1;
  }

  // Decided on the picked segments alone, so the order of the arcs does not matter. Each arc
  // takes its final radius at once: grown by the distance, shrunk where it bulges inward, and
  // with a negative distance always radius + distance.
  const std::vector<RayCrossings> crossings = CountRayCrossings(outline.lines, outline.arcs, outline.diagonal);
  for (std::size_t i = 0; i < outline.arcs.size(); ++i) {
    FArcEnt& arc = outline.arcs[i];
    arc.dist = distance;
    const bool inward = BulgesInward(crossings[i]);
    SetOffsetRadius(arc, outline.arcEnds[i],
                    arc.dist < 0 ? arc.hankei0 + arc.dist : (inward ? arc.hankei0 - distance : arc.hankei0 + distance));
    arc.stpt2 = arc.stpt1;
    arc.edpt2 = arc.edpt1;
    arc.stang2 = arc.stang1;
    arc.edang2 = arc.edang1;
  }
  log.push_back(offset_text::kOffsetDone);
  log.push_back(offset_text::kRadiiDone);
  log.push_back(offset_text::kStageEnd);
}

}  // namespace zelm
