/*
 * Traces the outer outline of the offset polyline and its join circles with a staged boundary over
 * their combined bounding box, logging each area it reports. It then removes the frame and, when
 * CheckBox4 allows, the constructions themselves, regenerates the drawing and logs the stage's
 * end.
 */
#include "commands/offset/outline_stage.h"

#include <cstdio>
#include <string>

#include "commands/offset/offset_texts.h"
#include "commands/staged_boundary.h"

namespace zelm {

void OutlineAndCleanUp(CommandContext& ctx, const Variant& offsetPolyline, const std::vector<Variant>& joinCircles) {
  std::vector<std::string>& log = ctx.form.Memo1.Lines;
  std::vector<Variant> result{offsetPolyline};
  result.insert(result.end(), joinCircles.begin(), joinCircles.end());

  StagedBoundary staged(ctx, BoundingBoxOf(result));
  const BoundaryOutcome made = staged.Run([&log](double area) {
    char text[64];
    // %.0f logs the area rounded to whole units; snprintf cuts a longer text at the buffer's end.
    std::snprintf(text, sizeof text, "%.0f", area);
    log.push_back(text);
  });
  staged.DeleteFrame();

  // Only with an outline left in its place: the offset result is never deleted for nothing.
  if (made.outlined && ctx.form.CheckBox4.Checked)
    for (const Variant& construction : result) construction.Call("Delete");
  ctx.document.Call("Regen", 0);
  ctx.cad.CancelSuffix(ctx.document, ctx.cadWindow);
  log.push_back(offset_text::kOutlined);
}

}  // namespace zelm
