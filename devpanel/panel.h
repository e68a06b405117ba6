#pragma once
// The development panel: the click handlers of the main window's hidden controls, by their
// designer names, with the steps of the probe frame each one takes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "devpanel/probe_frame.h"

namespace zelm {

struct PanelHandler {
  const char* name;  // the click handler, e.g. "Button15Click"
  ProbeSteps steps;
  void (*body)(Probe&);
};

// In the order of the panel's controls, which is their tab order.
std::span<const PanelHandler> PanelHandlers();
const PanelHandler* FindPanelHandler(std::string_view name);

// What a click on the hidden control of that name does; false when the panel has none. An
// error that ends the handler is shown in an error box and kept in `lastError`.
bool RunPanelHandler(CadConnection& cad, Desktop& desktop, FormControls& form, std::string_view name,
                     std::optional<std::string>& lastError);

// Probes of the automation interface.
void ShowApplicationNames(Probe& p);  // Button2Click
void ZoomAllByCommand(Probe& p);      // Button3Click
void IdentifyPoint(Probe& p);         // Button4Click
void PickPoint(Probe& p);             // Button5Click
void PickEntity(Probe& p);            // Button6Click
void SelectOnScreenProbe(Probe& p);   // Button7Click
void SelectAllProbe(Probe& p);        // Button8Click
void ViewCircle(Probe& p);            // Button9Click
void OpenAndClose(Probe& p);          // Button10Click
void FenceSelection(Probe& p);        // Button11Click
void CrossingSelection(Probe& p);     // Button12Click
void RectangleAround(Probe& p);       // Button13Click
void ZoomAllByMethod(Probe& p);       // Button14Click
void NamedSelectionSet(Probe& p);     // button100Click
void LispCallWithHandle(Probe& p);    // button101Click

// Measuring tools.
void AngleAndDistance(Probe& p);    // Button15Click
void PointInRegion(Probe& p);       // Button16Click
void CrossingMarkers(Probe& p);     // Button19Click
void ArcPerimeter(Probe& p);        // Button21Click
void AngleOfThreePoints(Probe& p);  // Button31Click

// Earlier offset forms and the reading check.
void StraightOffset(Probe& p);  // Button17Click
void ChordOffset(Probe& p);     // Button18Click
void ReadingCheck(Probe& p);    // Button20Click
void OffsetTwo(Probe& p);       // Button24Click
void OffsetTwoA(Probe& p);      // Button25Click
// The distance of the offset forms: Edit1 as a 32-bit integer, 10 when it is not one.
std::int32_t OffsetVariantDistance(const std::string& edit1);

// Earlier outline forms.
void PolylineContour(Probe& p);       // Button22Click
void SelectionContour(Probe& p);      // Button26Click
void EarlyBoundaryOutline(Probe& p);  // Button27Click

// The path of Button10Click typed between double quotes: refused when it could end the
// quoted string or the command line early.
bool IsTypablePath(std::string_view path);

}  // namespace zelm
