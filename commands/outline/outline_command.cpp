#include "commands/outline/outline_command.h"

#include <algorithm>

#include "commands/object_extents.h"
#include "commands/outline/entity_reader.h"
#include "commands/staged_boundary.h"

namespace zelm {
namespace {

void OutlineSelection(CommandContext& ctx, const Variant& selection) {
  Variant filterTypes = Variant::Int16Array({0});
  Variant filterData = Variant::VariantArrayOf({Variant("CIRCLE,LINE,LWPOLYLINE,ARC,INSERT")});
  selection.Call("SelectOnScreen", Ref(filterTypes), Ref(filterData));
  ctx.desktop.Sleep(200);

  const std::int32_t count = selection.Get("Count").ToInt();
  if (count == 0) return;
  std::vector<Variant> shapes;
  for (std::int32_t i = 0; i < count; ++i) shapes.push_back(selection.Call("Item", i));
  const MeasuredExtents extents = MeasureExtents(
      shapes.size(), [&](std::size_t i) { return shapes[i]; }, ctx.form.Memo1.Lines);
  if (!extents.box) {
    ctx.desktop.ShowMessage(extents_text::kNoneMeasurable, kOutlineCaption, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }

  StagedBoundary staged(ctx, *extents.box);
  const BoundaryOutcome made = staged.Run(nullptr);
  staged.DeleteFrame();
  ctx.document.Call("Regen", 0);

  if (made.added > 0) {
    ctx.desktop.SetForegroundWindow(ctx.desktop.MainWindow());
    // Only with an outline left in their place: the user's shapes are never deleted for nothing.
    // What has no extents was not outlined and stays.
    if (ctx.form.CheckBox3.Checked && made.outlined) {
      for (std::int32_t i = selection.Get("Count").ToInt() - 1; i >= 0; --i)
        if (!std::binary_search(extents.skipped.begin(), extents.skipped.end(), static_cast<std::size_t>(i)))
          selection.Call("Item", i).Call("Delete");
      ctx.document.Call("Regen", 0);
    }
  }
  ctx.cad.CancelSuffix(ctx.document, ctx.cadWindow);
}

}  // namespace

void OutlineCommand(CommandContext& ctx) {
  const Variant selection = OutlineSelectionSet(ctx.document);
  try {
    OutlineSelection(ctx, selection);
  } catch (...) {
    try {
      selection.Call("Delete");
    } catch (const std::exception&) {
    }
    throw;
  }
  selection.Call("Delete");
  ctx.desktop.SetForegroundWindow(ctx.cadWindow);
}

}  // namespace zelm
