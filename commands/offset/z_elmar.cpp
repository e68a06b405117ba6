#include "commands/offset/z_elmar.h"

#include <optional>

#include "commands/offset/corner_points.h"
#include "commands/offset/corner_resolution.h"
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

  return DrawOffsetPolyline(ctx, *outline, distance);
}

}  // namespace zelm
