/*
 * Runs the offset command in order: it picks a polyline, offsets its segments by Edit1's distance,
 * resolves corners, optionally draws the raw offset segments, then draws the offset polyline and
 * hands it, with the entities added before it, to the outline stage. It returns false when no
 * polyline is picked or drawing fails.
 */
#include "commands/offset/z_elmar.h"

#include <optional>

#include "commands/offset/corner_points.h"
#include "commands/offset/corner_resolution.h"
#include "commands/offset/outline_stage.h"
#include "commands/offset/polyline_acquisition.h"
#include "commands/offset/segment_offset.h"

namespace zelm {

bool ZElmar(CommandContext& ctx) {
  DevelopmentLog& log = ctx.form.Memo1.Lines;

  std::optional<PickedOutline> outline = AcquirePolyline(ctx);
  if (!outline) return false;

  const double distance = OffsetDistance(ctx.form.Edit1.Text);
  OffsetSegments(*outline, distance, log);

  ResolveCorners(*outline, log);
  if (ctx.form.CheckBox1.Checked) DrawOffsetSegments(ctx, *outline);

  // The join circles and then the offset polyline are the next entities of model space.
  const Variant modelSpace = ctx.document.Get("ModelSpace");
  const std::int32_t before = modelSpace.Get("Count").ToInt();
  if (!DrawOffsetPolyline(ctx, *outline, distance)) return false;
  const std::int32_t after = modelSpace.Get("Count").ToInt();
  std::vector<Variant> joinCircles;
  // With a model space Count of 10 before and 14 after, items 10 to 12 are collected and item 13,
  // the polyline, is passed on separately.
  for (std::int32_t i = before; i < after - 1; ++i) joinCircles.push_back(modelSpace.Call("Item", i));

  OutlineAndCleanUp(ctx, modelSpace.Call("Item", after - 1), joinCircles);
  return true;
}

}  // namespace zelm
