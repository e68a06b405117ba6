/*
 * Implements the probe frame. Probe wraps message boxes, ESC sending and the four CAD user
 * prompts. Each prompt goes through Guarded, so a cancel or failure comes back as an empty
 * optional. RunProbe builds the Probe and runs one handler body. Before the body, and only for the
 * steps it is asked for, it clears the log, attaches to the target, minimises the main window,
 * fronts the CAD window and reads the active document. The Format helpers fill printf-style texts
 * with doubles.
 */
#include "devpanel/probe_frame.h"

#include <cstdio>
#include <exception>

namespace zelm {

// Every message uses the caption the probe was built with, no icon and an OK button.
void Probe::Message(std::string_view text) {
  desktop.ShowMessage(text, messageCaption, MessageIcon::None, MessageButtons::Ok);
}

// Goes through the document's SendCommand, not as a keystroke to the window, so it needs no
// cadWindow.
void Probe::Escape() { document.Call("SendCommand", EscapeText(1)); }

namespace {
// Only std::exception and its subclasses turn into an empty result; anything else still propagates
// out of the prompt call.
template <class F>
std::optional<Variant> Guarded(F&& prompt) {
  try {
    return prompt();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
}  // namespace

std::optional<Variant> Probe::GetPoint(std::string_view prompt) {
  // Variant::Missing stands in for the optional base point, so this overload prompts without one.
  return Guarded([&] { return document.Get("Utility").Call("GetPoint", Variant::Missing(), prompt); });
}

std::optional<Variant> Probe::GetPoint(const Variant& base, std::string_view prompt) {
  return Guarded([&] { return document.Get("Utility").Call("GetPoint", base, prompt); });
}

// Asks for the opposite corner of a rectangle anchored at base.
std::optional<Variant> Probe::GetCorner(const Variant& base, std::string_view prompt) {
  return Guarded([&] { return document.Get("Utility").Call("GetCorner", base, prompt); });
}

std::optional<Variant> Probe::GetEntity(std::string_view prompt) {
  return Guarded([&] {
    Variant object, point;
    // GetEntity fills the object and the picked point through the references; the point is
    // discarded.
    document.Get("Utility").Call("GetEntity", Ref(object), Ref(point), prompt);
    return object;
  });
}

void RunProbe(CadConnection& cad, Desktop& desktop, FormControls& form, std::string_view messageCaption,
              const ProbeSteps& steps, const std::function<void(Probe&)>& body) {
  const auto run = [&] {
    // With no target running nothing happens at all, not even clearing the log.
    if (!cad.IsTargetRunning()) return;
    if (steps.log) form.Memo1.Lines.clear();
    // cadWindow stays 0 unless the front step sets it, and document stays empty until it is read
    // after that step.
    Probe probe{cad, desktop, form, std::string(messageCaption), cad.AttachTarget(), {}, 0};
    if (steps.minimise) desktop.SetMainWindowState(WindowState::Minimized);
    if (steps.front) probe.cadWindow = cad.ActivateCadWindow(probe.application);
    probe.document = probe.application.Get("ActiveDocument");
    body(probe);
    if (steps.minimise) desktop.SetMainWindowState(WindowState::Normal);
  };
  // Unguarded, an error propagates to the caller, and the restore to Normal inside run is skipped.
  if (!steps.guarded) {
    run();
    return;
  }
  try {
    run();
  } catch (const std::exception&) {
  }
  // Runs after both success and a swallowed error, and even when minimise was not asked for.
  desktop.SetMainWindowState(WindowState::Normal);
}

std::string PointMessage(const Variant& point) {
  // Only x and y are read; any z is ignored.
  const double x = point[0].ToDouble(), y = point[1].ToDouble();
  return Format("%.3f, %.3f", x, y) + "\n" + NumberText(x) + ", " + NumberText(y);
}

// Output past 399 characters is cut off by snprintf; the format must consume exactly one double.
std::string Format(const char* format, double a) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

std::string Format(const char* format, double a, double b) {
  char buffer[800];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

}  // namespace zelm
