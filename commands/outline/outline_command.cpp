#include "commands/outline/outline_command.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

// A polyline's pieces, the vertices first: one of them outside spares reading the bulges. Seen
// from below, its x runs the other way, and so do its arcs.
bool PolylineWithin(const Variant& polyline, const RingRegion& outline, bool fromBelow) {
  const std::vector<double> xy = polyline.Get("Coordinates").ToDoubles();
  std::vector<FPoint2d> vertices;
  for (std::size_t k = 0; k + 1 < xy.size(); k += 2) vertices.push_back({fromBelow ? -xy[k] : xy[k], xy[k + 1]});
  if (vertices.empty()) return false;
  for (const FPoint2d& v : vertices)
    if (outline.Locate(v) == RingPlace::Outside) return false;
  const std::size_t pieces = polyline.Get("Closed").ToBool() ? vertices.size() : vertices.size() - 1;
  for (std::size_t k = 0; k < pieces; ++k) {
    const double bulge = polyline.Call("GetBulge", static_cast<std::int32_t>(k)).ToDouble();
    if (!outline.Covers(vertices[k], vertices[(k + 1) % vertices.size()], fromBelow ? -bulge : bulge)) return false;
  }
  return true;
}

// An arc from its centre, radius and angles, in two halves: the bulge of a half is below 1.
bool ArcWithin(const Variant& arc, const RingRegion& outline) {
  const FPoint2d c = XY(arc.Get("Center"));
  const double r = arc.Get("Radius").ToDouble();
  const double start = arc.Get("StartAngle").ToDouble();
  double sweep = std::fmod(arc.Get("EndAngle").ToDouble() - start, kTwoPi);
  if (sweep < 0) sweep += kTwoPi;
  const auto at = [&](double a) { return FPoint2d{c[0] + r * std::cos(a), c[1] + r * std::sin(a)}; };
  const double bulge = std::tan(sweep / 8);
  return outline.Covers(at(start), at(start + sweep / 2), bulge) &&
         outline.Covers(at(start + sweep / 2), at(start + sweep), bulge);
}

// Whether all of the shape lies inside or on the kept outline, from a few of its own members: a
// line's ends; a polyline's vertices and bulges; a circle's box, whose middle is its centre; an
// arc's centre, radius and angles. Polylines and circles are read so only in the drawing's plane
// (their normal straight up or down), arcs only facing up: seen from below, the centre an arc
// reports is not the same point in every CAD. Any other shape counts only when all of its box
// lies in the outline.
bool WithinOutline(const Variant& shape, const RingRegion& outline) {
  const std::string kind = shape.Get("EntityName").ToString();
  if (kind == "AcDbLine") return outline.Covers(XY(shape.Get("StartPoint")), XY(shape.Get("EndPoint")), 0);
  if (kind == "AcDbPolyline" || kind == "AcDbCircle" || kind == "AcDbArc") {
    const std::vector<double> normal = shape.Get("Normal").ToDoubles();
    const bool level = normal.at(0) == 0 && normal.at(1) == 0 && normal.at(2) != 0;
    if (level && kind == "AcDbPolyline") return PolylineWithin(shape, outline, normal[2] < 0);
    if (level && kind == "AcDbCircle") {
      const Box box = BoundingBox(shape);
      const double y = box.minY + box.Height() / 2;
      const FPoint2d left{box.minX, y}, right{box.maxX, y};
      return outline.Covers(left, right, 1) && outline.Covers(right, left, 1);
    }
    if (level && normal[2] > 0) return ArcWithin(shape, outline);
  }
  return outline.Locate(BoundingBox(shape)) == RingPlace::Inside;
}

// Which of the selected shapes lie inside or on the kept outline, a group in one of its holes
// too. The groups that the boundary command outlined apart lie outside it, and so do the parts
// of lines that run on past the closed figure it traced: such shapes stay. Shapes without
// extents were never outlined.
std::vector<bool> OutlinedShapes(const std::vector<Variant>& shapes, const std::vector<std::size_t>& skipped,
                                 const Variant& outline, const Box& selection) {
  const RingRegion region = OutlineRegion(outline, selection);
  std::vector<bool> outlined(shapes.size(), false);
  for (std::size_t i = 0; i < shapes.size(); ++i)
    outlined[i] = !std::binary_search(skipped.begin(), skipped.end(), i) && WithinOutline(shapes[i], region);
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
