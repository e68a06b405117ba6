#include "commands/rectangle/enclosing_rectangle.h"

namespace zelm {

void EnclosingRectangle(CommandContext& ctx) {
  Variant selection = ctx.document.Get("ActiveSelectionSet");
  selection.Call("Clear");

  Variant filterTypes = Variant::Int16Array({0});
  Variant filterData = Variant::VariantArrayOf({Variant("CIRCLE,LINE,LWPOLYLINE,ARC,INSERT,ELLIPSE")});
  selection.Call("SelectOnScreen", Ref(filterTypes), Ref(filterData));

  const std::int32_t count = selection.Get("Count").ToInt();
  if (count > 0) {
    Variant lower = AutomationPoint();
    Variant upper = AutomationPoint();
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      selection.Call("Item", i).Call("GetBoundingBox", Ref(lower), Ref(upper));
      const double lx = lower[0].ToDouble(), ly = lower[1].ToDouble();
      const double ux = upper[0].ToDouble(), uy = upper[1].ToDouble();
      // The first box sets all four bounds, so the origin never sneaks into the result.
      if (i == 0) {
        minX = lx, minY = ly, maxX = ux, maxY = uy;
        continue;
      }
      if (minX > lx) minX = lx;
      if (minY > ly) minY = ly;
      if (maxX < ux) maxX = ux;
      if (maxY < uy) maxY = uy;
    }
    // Lower left, lower right, upper right, upper left: counter-clockwise.
    Variant vertices = Variant::DoubleArray({minX, minY, maxX, minY, maxX, maxY, minX, maxY});
    Variant rectangle = ctx.document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(vertices));
    rectangle.Put("Closed", true);
    rectangle.Call("Update");
  }
  ctx.desktop.SetForegroundWindow(ctx.cadWindow);
}

}  // namespace zelm
