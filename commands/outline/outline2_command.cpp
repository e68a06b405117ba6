#include "commands/outline/outline2_command.h"

#include <algorithm>
#include <exception>

#include "commands/command_frame_texts.h"
#include "commands/edit_number.h"
#include "commands/outline/contour_cover.h"
#include "commands/outline/entity_reader.h"
#include "commands/outline/memory_budget.h"
#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/reference_frame.h"
#include "commands/outline/tessellation.h"

namespace zelm {
namespace {

constexpr double kMegabyte = 1024.0 * 1024;

void DrawClosedPolyline(const Variant& document, const std::vector<TLineEnt>& contour, const ReferenceFrame& frame) {
  std::vector<double> xy;
  xy.reserve(2 * contour.size());
  for (const TLineEnt& s : contour) {
    const TAcadPoint p = FromReference(s.st, frame);
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  Variant vertices = Variant::DoubleArray(std::move(xy));
  document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(vertices)).Put("Closed", true);
}

// Whether the contours cover all of a selected entity: by its chords where the tessellation
// gives any, else by its bounding box; an entity that cannot be measured is not covered.
bool IsCovered(const ContourCover& cover, const OutlineLists& read, const ReadItem& item, double deg,
               const ReferenceFrame& frame) {
  const std::vector<TLineEnt> chords = ChordsOf(read, item, deg, frame.tolerance);
  if (!chords.empty())
    return std::all_of(chords.begin(), chords.end(), [&](const TLineEnt& c) { return cover.Covers(c.st, c.ed); });
  Variant lower = AutomationPoint(), upper = AutomationPoint();
  try {
    item.entity.Call("GetBoundingBox", Ref(lower), Ref(upper));
  } catch (const std::exception&) {
    return false;
  }
  const TAcadPoint low = ToReference({lower[0].ToDouble(), lower[1].ToDouble(), 0}, frame);
  const TAcadPoint high = ToReference({upper[0].ToDouble(), upper[1].ToDouble(), 0}, frame);
  return cover.Covers(Box{low.x, low.y, high.x, high.y});
}

// "Delete": the selected entities that the drawn contours cover. When that is all of them the
// selection set erases them in one call.
void EraseCovered(const Variant& selection, const std::vector<ReadItem>& items, const OutlineLists& read,
                  const std::vector<std::vector<TLineEnt>>& contours, double deg, const ReferenceFrame& frame) {
  const ContourCover cover(contours, std::max(kCoverTolerance, frame.tolerance));
  std::vector<const ReadItem*> covered;
  for (const ReadItem& item : items)
    if (IsCovered(cover, read, item, deg, frame)) covered.push_back(&item);
  if (covered.size() == items.size()) {
    selection.Call("Erase");
    return;
  }
  for (const ReadItem* item : covered) item->entity.Call("Delete");
}

// From the prompt to the erasing of the selection.
void SelectAndOutline(const Variant& document, const Variant& selection, Desktop& desktop, FormControls& form,
                      OutlineLists& lists, std::string_view caption) {
  using namespace outline2_text;
  const Variant utility = document.Get("Utility");
  utility.Call("Prompt", kSelectPrompt);
  try {
    selection.Call("SelectOnScreen");
  } catch (const std::exception&) {
    desktop.ShowMessage(kSelectionFailed, caption, MessageIcon::None, MessageButtons::Ok);
  }
  desktop.Sleep(200);
  desktop.SetMainWindowState(WindowState::Normal);
  if (selection.Get("Count").ToInt() == 0) {
    utility.Call("Prompt", kNothingSelected);
    return;
  }
  utility.Call("Prompt", kSelected);
  desktop.Sleep(200);
  const double deg = EditNumber(form.Edit2.Text, 1);
  // The chord loops need a positive step, and memory for what it gives.
  if (!(deg > 0)) {
    desktop.ShowMessage(kAngleNotPositive, caption, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  std::vector<ReadItem> items;
  ReadEntities(selection, lists, &items);
  const double segments = TessellationSize(lists, deg);
  if (!(segments <= kMaxSegments)) {
    desktop.ShowMessage(AngleTooSmall(segments, segments * kSegmentBytes / kMegabyte, kMemoryBudgetBytes / kMegabyte),
                        caption, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  const ReferenceFrame frame = MoveToReference(lists);
  const bool erase = form.CheckBox5.Checked;
  // The records alone, before the tessellation turns them into chords: the test of what
  // the contours cover makes each entity's chords again.
  const OutlineLists read = erase ? lists : OutlineLists{};
  std::vector<std::vector<TLineEnt>> contours;
  bool traceFailed = false;
  try {
    const double span = BuildSegmentGraph<FastSteps>(lists, deg, frame.tolerance);
    traceFailed = TraceOutlines<FastSteps>(
        lists, span,
        [&](const std::vector<TLineEnt>& contour) {
          DrawClosedPolyline(document, contour, frame);
          if (erase) contours.push_back(contour);
        },
        frame.tolerance);
  } catch (const TooManySegments& e) {
    desktop.ShowMessage(TooManyCrossings(static_cast<double>(e.pieces()), kMemoryBudgetBytes / kMegabyte), caption,
                        MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  if (traceFailed && lists.WorkLines.size() > 3)
    desktop.ShowMessage(kTraceFailed, caption, MessageIcon::None, MessageButtons::Ok);
  // Shapes that no contour covers (an open figure beside a closed one, texts) stay.
  if (erase && !contours.empty() && lists.WorkLines.size() < 3)
    EraseCovered(selection, items, read, contours, deg, frame);
}

}  // namespace

OutlineLists& UnitLists() {
  static OutlineLists lists;
  return lists;
}

void Outline2(CadConnection& cad, Desktop& desktop, FormControls& form, OutlineLists& lists, std::string_view caption,
              std::optional<std::string>& discardedError) {
  if (!cad.IsTargetRunning()) return;
  const Variant application = cad.AttachTarget();
  const WindowHandle cadWindow = cad.ActivateCadWindow(application);
  // One ESC keystroke for every target, and only where it lands in the CAD.
  if (desktop.ForegroundWindow() == cadWindow) {
    desktop.PressEscape();
    desktop.Sleep(200);
  }
  const Variant document = application.Get("ActiveDocument");
  const Variant selection = OutlineSelectionSet(document);

  try {
    desktop.SetMainWindowState(WindowState::Minimized);
    try {
      SelectAndOutline(document, selection, desktop, form, lists, caption);
    } catch (const std::exception& e) {
      discardedError = e.what();
    } catch (...) {
      discardedError = frame_text::kUnknownError;
    }
    desktop.SetMainWindowState(WindowState::Normal);
  } catch (...) {
    selection.Call("Delete");
    throw;
  }
  selection.Call("Delete");
}

}  // namespace zelm
