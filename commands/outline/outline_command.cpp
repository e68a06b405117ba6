#include "commands/outline/outline_command.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "commands/object_extents.h"
#include "commands/outline/entity_reader.h"
#include "commands/staged_boundary.h"
#include "geometry/ring_region.h"

namespace zelm {
namespace {

// A millionth of the selection's size, and never below the rounding of its coordinates.
double OutlineTolerance(const Box& box) {
  const double reach = std::max({std::fabs(box.minX), std::fabs(box.minY), std::fabs(box.maxX), std::fabs(box.maxY)});
  return 1e-6 * std::max(box.Width(), box.Height()) + 16 * std::numeric_limits<double>::epsilon() * reach;
}

// The kept boundary as the region it encloses: its vertices and their bulges, read once.
RingRegion OutlineRegion(const Variant& outline, const Box& selection) {
  const std::vector<double> xy = outline.Get("Coordinates").ToDoubles();
  std::vector<BulgeVertex> ring;
  for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
    ring.push_back({{xy[k], xy[k + 1]}, outline.Call("GetBulge", static_cast<std::int32_t>(k / 2)).ToDouble()});
  return RingRegion(ring, OutlineTolerance(selection));
}

FPoint2d XY(const Variant& point) {
  const std::vector<double> v = point.ToDoubles();
  return {v.at(0), v.at(1)};
}

Box BoundingBox(const Variant& shape) {
  Variant lower, upper;
  shape.Call("GetBoundingBox", Ref(lower), Ref(upper));
  const FPoint2d low = XY(lower), high = XY(upper);
  return {low[0], low[1], high[0], high[1]};
}

// A point of the shape where its kind gives one through a few of its members: a line's start, a
// polyline's first vertex, a circle's leftmost point (the middle of its box's left side), an
// arc's start. Polylines and circles give one only in the drawing's plane (their normal straight
// up or down), arcs only facing up: seen from below, the centre an arc reports is not the same
// point in every CAD.
std::optional<FPoint2d> PointOn(const Variant& shape, const std::string& kind) {
  if (kind == "AcDbLine") return XY(shape.Get("StartPoint"));
  if (kind != "AcDbPolyline" && kind != "AcDbCircle" && kind != "AcDbArc") return std::nullopt;
  const std::vector<double> normal = shape.Get("Normal").ToDoubles();
  if (normal.at(0) != 0 || normal.at(1) != 0 || normal.at(2) == 0) return std::nullopt;
  if (kind == "AcDbPolyline") {
    // Seen from below, the vertices' x runs the other way.
    const FPoint2d v = XY(shape.Get("Coordinate", 0));
    return FPoint2d{normal[2] > 0 ? v[0] : -v[0], v[1]};
  }
  if (kind == "AcDbCircle") {
    const Box box = BoundingBox(shape);
    return FPoint2d{box.minX, box.minY + (box.maxY - box.minY) / 2};
  }
  if (normal[2] < 0) return std::nullopt;
  const FPoint2d centre = XY(shape.Get("Center"));
  const double radius = shape.Get("Radius").ToDouble();
  const double start = shape.Get("StartAngle").ToDouble();
  return FPoint2d{centre[0] + radius * std::cos(start), centre[1] + radius * std::sin(start)};
}

// Which of the selected shapes the kept outline covers. The groups of the selection that the
// boundary command outlined apart lie wholly outside its region, what it outlines wholly inside
// or on it (a group in one of its holes too), so one point of a shape decides. A shape that
// gives no point counts only when all of its box lies in the outline. Shapes without extents
// were never outlined.
std::vector<bool> OutlinedShapes(const std::vector<Variant>& shapes, const std::vector<std::size_t>& skipped,
                                 const Variant& outline, const Box& selection) {
  const RingRegion region = OutlineRegion(outline, selection);
  std::vector<bool> outlined(shapes.size(), false);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (std::binary_search(skipped.begin(), skipped.end(), i)) continue;
    const std::optional<FPoint2d> point = PointOn(shapes[i], shapes[i].Get("EntityName").ToString());
    outlined[i] = point ? region.Locate(*point) != RingPlace::Outside
                        : region.Locate(BoundingBox(shapes[i])) == RingPlace::Inside;
  }
  return outlined;
}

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
    // Only with an outline left in their place, and only what it covers: the user's shapes are
    // never deleted for nothing.
    if (ctx.form.CheckBox3.Checked && made.outlined) {
      const std::vector<bool> outlined = OutlinedShapes(shapes, extents.skipped, made.outline, *extents.box);
      for (std::int32_t i = selection.Get("Count").ToInt() - 1; i >= 0; --i)
        if (static_cast<std::size_t>(i) < outlined.size() && outlined[static_cast<std::size_t>(i)])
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
