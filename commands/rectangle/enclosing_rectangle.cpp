/*
 * Draws the axis-parallel rectangle around the objects the user picks on screen. The active
 * selection set is emptied first, so Count and Item read back only this pick. The extents of the
 * picked objects are merged by MeasureExtents, which writes its log lines into Memo1. A closed
 * lightweight polyline is then added through the four corners of that box.
 */
#include "commands/rectangle/enclosing_rectangle.h"

#include "commands/object_extents.h"

namespace zelm {

void EnclosingRectangle(CommandContext& ctx) {
  Variant selection = ctx.document.Get("ActiveSelectionSet");
  selection.Call("Clear");

  // A filter of group code 0 matches on the entity type, and the comma-separated text lets any of
  // the six types through.
  Variant filterTypes = Variant::Int16Array({0});
  Variant filterData = Variant::VariantArrayOf({Variant("CIRCLE,LINE,LWPOLYLINE,ARC,INSERT,ELLIPSE")});
  selection.Call("SelectOnScreen", Ref(filterTypes), Ref(filterData));

  const std::int32_t count = selection.Get("Count").ToInt();
  // Zero picks, which includes a cancelled selection, draw nothing and show no message.
  if (count > 0) {
    const MeasuredExtents extents = MeasureExtents(
        static_cast<std::size_t>(count),
        [&](std::size_t i) { return selection.Call("Item", static_cast<std::int32_t>(i)); }, ctx.form.Memo1.Lines);
    if (const std::optional<Box>& box = extents.box) {
      // Lower left, lower right, upper right, upper left: counter-clockwise.
      Variant vertices = Variant::DoubleArray(
          {box->minX, box->minY, box->maxX, box->minY, box->maxX, box->maxY, box->minX, box->maxY});
      Variant rectangle = ctx.document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(vertices));
      rectangle.Put("Closed", true);
      rectangle.Call("Update");
    } else {
      ctx.desktop.ShowMessage(extents_text::kNoneMeasurable, kEnclosingRectangleCaption, MessageIcon::Warning,
                              MessageButtons::Ok);
    }
  }
  ctx.desktop.SetForegroundWindow(ctx.cadWindow);
}

}  // namespace zelm
