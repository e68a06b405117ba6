#include "commands/outline/outline2_command.h"

#include <exception>

#include "commands/command_frame_texts.h"
#include "commands/edit_number.h"
#include "commands/outline/entity_reader.h"
#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/reference_frame.h"
#include "commands/outline/tessellation.h"

namespace zelm {
namespace {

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
  ReadEntities(selection, lists);
  if (!(TessellationSize(lists, deg) <= kMaxTessellationSize)) {
    desktop.ShowMessage(kAngleTooSmall, caption, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  const ReferenceFrame frame = MoveToReference(lists);
  const double span = BuildSegmentGraph<FastSteps>(lists, deg, frame.tolerance);
  std::size_t drawn = 0;
  const bool traceFailed = TraceOutlines<FastSteps>(
      lists, span,
      [&](const std::vector<TLineEnt>& contour) {
        DrawClosedPolyline(document, contour, frame);
        ++drawn;
      },
      frame.tolerance);
  if (traceFailed && lists.WorkLines.size() > 3)
    desktop.ShowMessage(kTraceFailed, caption, MessageIcon::None, MessageButtons::Ok);
  // Shapes that gave no outline (an open figure, texts) would be lost without a trace.
  if (form.CheckBox5.Checked && drawn > 0 && lists.WorkLines.size() < 3) selection.Call("Erase");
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
