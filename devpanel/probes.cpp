// Probes of the CAD automation interface.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "devpanel/panel.h"
#include "devpanel/panel_texts.h"

namespace zelm {
namespace {

namespace text = panel_text;

// Objects on layer "0" that are circles or any kind of line.
struct LayerZeroFilter {
  // DXF group codes 8 (layer) and 0 (entity type), as the short-integer array the selection filter
  // takes, paired index by index with data.
  Variant types = Variant::Int16Array({8, 0});
  // The wildcard "*LINE" matches every type name ending in LINE, polylines included.
  Variant data = Variant::VariantArrayOf({Variant("0"), Variant("CIRCLE,*LINE")});
};

// Count is read once; items are fetched by index in selection order.
void LogEntityNames(Probe& p, const Variant& set) {
  const std::int32_t count = set.Get("Count").ToInt();
  for (std::int32_t i = 0; i < count; ++i) p.Log(set.Call("Item", i).Get("EntityName").ToString());
}

// Fence (mode 2) or crossing (mode 1) selection between two points the user gives.
void TwoPointSelection(Probe& p, bool fence) {
  // The second point is asked for only when the first was given: a fence gets a plain point with
  // the first as base, and a crossing gets a corner.
  const std::optional<Variant> first = p.GetPoint(fence ? text::kFenceFirst : text::kCornerFirst);
  std::optional<Variant> second;
  if (first) second = fence ? p.GetPoint(*first, text::kFenceSecond) : p.GetCorner(*first, text::kCornerSecond);
  // ESC is sent even when a prompt was cancelled, before the early return.
  p.Escape();
  if (!first || !second) return;
  // The first point is shown with three decimals and the second as general number text.
  p.Message(Format("%.3f, %.3f", (*first)[0].ToDouble(), (*first)[1].ToDouble()) + "\n" +
            NumberText((*second)[0].ToDouble()) + ", " + NumberText((*second)[1].ToDouble()));
  Variant set = p.document.Get("ActiveSelectionSet");
  set.Call("Clear");
  LayerZeroFilter filter;
  set.Call("Select", fence ? 2 : 1, *first, *second, Ref(filter.types), Ref(filter.data));
  // Names are logged only when the filtered selection is non-empty.
  if (set.Get("Count").ToInt() > 0) LogEntityNames(p, set);
}

Variant CircleOfHundredAtOrigin(const Probe& p) {
  // Radius 100 at the model-space origin; Update makes the new circle display at once.
  Variant circle = p.document.Get("ModelSpace").Call("AddCircle", AutomationPoint(0, 0, 0), 100);
  circle.Call("Update");
  return circle;
}

}  // namespace

void ShowApplicationNames(Probe& p) {
  const Variant& app = p.application;
  p.Log(text::kApplicationCaption + app.Get("Caption").ToString());
  p.Log(text::kApplicationName + app.Get("Name").ToString());
  p.Log(text::kApplicationFullName + app.Get("FullName").ToString());
  p.Log(text::kDocumentName + p.document.Get("Name").ToString());
  p.Log(text::kDocumentFullName + p.document.Get("FullName").ToString());
  std::int32_t count = 0;
  // The document count is read and logged three times; only the last reading bounds the listing
  // below.
  for (int i = 0; i < 3; ++i) {
    count = app.Get("Documents").Get("Count").ToInt();
    p.Log(text::kDocumentCount + std::to_string(count));
  }
  for (std::int32_t i = 0; i < count; ++i)
    p.Log(text::kDocumentItemBefore + std::to_string(i) + text::kDocumentItemAfter +
          app.Get("Documents").Call("Item", i).Get("FullName").ToString());
}

void ZoomAllByCommand(Probe& p) {
  // One ESC first ends any command in progress, so the typed text starts a fresh command.
  p.SingleCancel();
  p.document.Call("SendCommand", text::kZoomAll);
}

void IdentifyPoint(Probe& p) {
  p.SingleCancel();
  p.document.Call("SendCommand", text::kIdentify);
  // ID sets LASTPOINT, so the CAD is given up to 100 to finish before the variable is read.
  p.cad.WaitUntilQuiescent(p.application, 100);
  const Variant point = p.document.Call("GetVariable", "LASTPOINT");
  p.RestoreWindow();
  p.Message(PointMessage(point));
}

void PickPoint(Probe& p) {
  const std::optional<Variant> point = p.GetPoint(text::kIndicatePoint);
  // The window is restored before the message so the box is not left behind a minimised form.
  p.Escape();
  p.RestoreWindow();
  if (point) p.Message(PointMessage(*point));
}

void PickEntity(Probe& p) {
  const std::optional<Variant> object = p.GetEntity(text::kIndicateShape);
  p.Escape();
  p.RestoreWindow();
  if (object) p.Message(object->Get("EntityName").ToString());
}

void SelectOnScreenProbe(Probe& p) {
  Variant set = p.document.Get("ActiveSelectionSet");
  // Shows the count of whatever was selected before Clear.
  p.Message(std::to_string(set.Get("Count").ToInt()));
  set.Call("Clear");
  LayerZeroFilter filter;
  try {
    // A cancelled or failed on-screen selection is ignored; the set is still read below.
    set.Call("SelectOnScreen", Ref(filter.types), Ref(filter.data));
  } catch (const std::exception&) {
  }
  p.Escape();
  p.RestoreWindow();
  const std::int32_t count = set.Get("Count").ToInt();
  if (count == 0) return;
  std::vector<Variant> objects;
  for (std::int32_t i = 0; i < count; ++i) {
    objects.push_back(set.Call("Item", i));
    p.Log(objects.back().Get("EntityName").ToString());
  }
  // Adds back the same objects just listed; any error here is ignored.
  try {
    Variant items = Variant::VariantArrayOf(std::move(objects));
    set.Call("AddItems", Ref(items));
  } catch (const std::exception&) {
  }
}

void SelectAllProbe(Probe& p) {
  Variant set = p.document.Get("ActiveSelectionSet");
  set.Call("Clear");
  LayerZeroFilter filter;
  // Mode 5 selects everything that passes the filter, so the two points are left empty.
  set.Call("Select", 5, Variant(), Variant(), Ref(filter.types), Ref(filter.data));
  LogEntityNames(p, set);
}

void ViewCircle(Probe& p) {
  const Variant centre = p.document.Call("GetVariable", "VIEWCTR");
  // The circle's diameter equals VIEWSIZE, centred on the view; colour 1 is set before Update.
  const double size = p.document.Call("GetVariable", "VIEWSIZE").ToDouble();
  Variant circle = p.document.Get("ModelSpace").Call("AddCircle", centre, size / 2);
  circle.Put("Color", 1);
  circle.Call("Update");
}

// Refuses double quotes, every byte below 0x20 (CR and LF included) and DEL; bytes of 0x80 and
// above pass, so UTF-8 text is kept, and an empty path passes.
bool IsTypablePath(std::string_view path) {
  for (const char c : path)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

void OpenAndClose(Probe& p) {
  // Looked up by the path itself: on Windows that is the wide path, which a folder named in
  // Japanese needs; the CAD is given its UTF-8 text.
  const std::filesystem::path file = p.desktop.ExecutableFolder() / text::kDrawingName;
  std::error_code error;
  // The error_code form of exists does not throw; a missing file or a failed check both end the
  // handler silently.
  if (!std::filesystem::exists(file, error)) return;
  const std::u8string utf8 = file.u8string();
  const std::string path(utf8.begin(), utf8.end());
  // Comparing counts before and after tells whether a drawing actually opened; if it did not,
  // nothing is saved or closed.
  const std::int32_t before = p.application.Get("Documents").Get("Count").ToInt();
  try {
    p.document.Call("Open", path);
  } catch (const std::exception&) {
    // Typed between double quotes, a quote or a control character in the path would end the
    // string early and type the rest as commands: such a path is not typed at all.
    if (!IsTypablePath(path)) {
      p.Message(std::string(text::kUntypablePath) + path);
      return;
    }
    // With FILEDIA at 0 the open command reads the path from the command line instead of showing a
    // dialog; afterwards it is set to 1 whatever it was before.
    p.document.Call("SetVariable", "FILEDIA", 0);
    p.document.Call("SendCommand", EscapeText(1) + text::kOpenBefore + path + text::kOpenAfter);
    p.document.Call("SetVariable", "FILEDIA", 1);
  }
  if (p.application.Get("Documents").Get("Count").ToInt() <= before) return;
  const Variant opened = p.application.Get("ActiveDocument");
  // ActiveDocument after the open is taken as the opened drawing; it is zoomed, saved and closed.
  p.application.Call("zoomExtents");
  opened.Call("Save");
  opened.Call("Close");
}

void FenceSelection(Probe& p) { TwoPointSelection(p, true); }
void CrossingSelection(Probe& p) { TwoPointSelection(p, false); }

void RectangleAround(Probe& p) {
  const std::optional<Variant> object = p.GetEntity(text::kRectangleShape);
  p.Escape();
  p.RestoreWindow();
  if (!object) return;
  Variant lower = AutomationPoint(), upper = AutomationPoint();
  object->Call("GetBoundingBox", Ref(lower), Ref(upper));
  // The bounding box's lower and upper corners become the rectangle's two corners; z is dropped.
  p.document.Call("SendCommand", text::kRectangleFirstCorner + NumberText(lower[0].ToDouble()) + "," +
                                     NumberText(lower[1].ToDouble()) + "\r" + text::kNoSnap +
                                     NumberText(upper[0].ToDouble()) + "," + NumberText(upper[1].ToDouble()) + "\r");
}

void ZoomAllByMethod(Probe& p) { p.application.Call("zoomAll"); }

void NamedSelectionSet(Probe& p) {
  const Variant sets = p.document.Get("SelectionSets");
  std::optional<Variant> set;
  const std::int32_t count = sets.Get("Count").ToInt();
  // The scan stops at the first set with the wanted name.
  for (std::int32_t i = 0; i < count && !set; ++i) {
    Variant candidate = sets.Call("Item", i);
    if (candidate.Get("Name").ToString() == text::kNamedSet) set = candidate;
  }
  if (!set) set = sets.Call("Add", text::kNamedSet);
  set->Call("Clear");
  const Variant circle = CircleOfHundredAtOrigin(p);
  try {
    Variant items = Variant::VariantArrayOf({circle});
    set->Call("AddItems", Ref(items));
  } catch (const std::exception&) {
  }
  p.Message(std::to_string(set->Get("Count").ToInt()));
}

void LispCallWithHandle(Probe& p) {
  // The new circle's handle text is passed as the argument of the Lisp call.
  const std::string handle = CircleOfHundredAtOrigin(p).Get("Handle").ToString();
  p.document.Call("SendCommand", EscapeText(1) + text::kLispCallBefore + handle + text::kLispCallAfter + "\r");
}

}  // namespace zelm
