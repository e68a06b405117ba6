/*
 * Maps the click-handler names of the main window's hidden controls to probe bodies and to the
 * probe-frame steps each one takes, and runs a handler by its name. The table is fixed at compile
 * time. PanelHandlers exposes it in the order it is written. FindPanelHandler is the single lookup
 * that RunPanelHandler relies on. RunPanelHandler hands the found body to RunProbe inside
 * RunShowingErrors, so an error that escapes the probe is shown and stored in the caller's
 * lastError.
 */
#include "devpanel/panel.h"

#include <iterator>

#include "commands/command_frame.h"

namespace zelm {
namespace {

// Fields in order are log, minimise, front and guarded. kAll clears Memo1, minimises the window
// and brings the CAD forward, all unguarded; the others drop minimising, and kLogOnly also skips
// bringing the CAD forward.
constexpr ProbeSteps kAll{true, true, true, false};
constexpr ProbeSteps kLogOnly{true, false, false, false};
constexpr ProbeSteps kLogFront{true, false, true, false};
constexpr ProbeSteps kNone{false, false, false, false};

// Button23, Button28 to Button30 have no entry, so clicks of those names make RunPanelHandler
// return false. Button27 is the only guarded entry, and it keeps Memo1.
const PanelHandler kHandlers[] = {
    {"Button2Click", kLogOnly, ShowApplicationNames},
    {"Button3Click", kLogFront, ZoomAllByCommand},
    {"Button4Click", kAll, IdentifyPoint},
    {"Button5Click", kAll, PickPoint},
    {"Button6Click", kAll, PickEntity},
    {"Button7Click", kAll, SelectOnScreenProbe},
    {"Button8Click", kLogOnly, SelectAllProbe},
    {"Button9Click", kLogFront, ViewCircle},
    {"Button10Click", kLogFront, OpenAndClose},
    {"Button11Click", kLogFront, FenceSelection},
    {"Button12Click", kLogFront, CrossingSelection},
    {"Button13Click", kAll, RectangleAround},
    {"Button14Click", kLogFront, ZoomAllByMethod},
    {"Button15Click", kAll, AngleAndDistance},
    {"Button16Click", kAll, PointInRegion},
    {"Button17Click", kAll, StraightOffset},
    {"Button18Click", kAll, ChordOffset},
    {"Button19Click", kAll, CrossingMarkers},
    {"Button20Click", kAll, ReadingCheck},
    {"Button21Click", kAll, ArcPerimeter},
    {"Button22Click", kAll, PolylineContour},
    {"Button24Click", kAll, OffsetTwo},
    {"Button25Click", kAll, OffsetTwoA},
    {"Button26Click", kAll, SelectionContour},
    {"Button27Click", {false, true, true, true}, EarlyBoundaryOutline},
    {"button100Click", kNone, NamedSelectionSet},
    {"button101Click", kNone, LispCallWithHandle},
    {"Button31Click", kAll, AngleOfThreePoints},
};

}  // namespace

std::span<const PanelHandler> PanelHandlers() { return kHandlers; }

// Linear scan with an exact, case-sensitive compare, so "button100Click" must stay lower case; the
// first entry of a name wins, and nullptr means no entry.
const PanelHandler* FindPanelHandler(std::string_view name) {
  for (const PanelHandler& h : kHandlers)
    if (name == h.name) return &h;
  return nullptr;
}

bool RunPanelHandler(CadConnection& cad, Desktop& desktop, FormControls& form, std::string_view name,
                     std::optional<std::string>& lastError) {
  const PanelHandler* panel = FindPanelHandler(name);
  if (!panel) return false;
  // The lambda captures by reference, which holds because RunShowingErrors calls it before
  // returning.
  RunShowingErrors(desktop, lastError,
                   [&] { RunProbe(cad, desktop, form, kApplicationTitle, panel->steps, panel->body); });
  return true;
}

}  // namespace zelm
