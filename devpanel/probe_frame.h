#pragma once
// The development panel's probe frame: lighter than the command frame of the strip. It takes
// only the steps a handler asks for, has no guard of its own (an error reaches the toolkit's
// error box) and sends no cancel first.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cadlink/cad_connection.h"
#include "cadlink/desktop.h"
#include "commands/command_context.h"

namespace zelm {

struct ProbeSteps {
  bool log = true;       // clear Memo1 first
  bool minimise = true;  // minimise the main window, set it back to normal at the end
  bool front = true;     // bring the CAD window to the front
  // Every error ends the handler silently and the window always comes back to normal, as in
  // the command frame of the strip.
  bool guarded = false;
};

struct Probe {
  CadConnection& cad;
  Desktop& desktop;
  FormControls& form;
  std::string messageCaption;
  Variant application;
  Variant document;
  WindowHandle cadWindow = 0;

  void Log(std::string line) { form.Memo1.Lines.push_back(std::move(line)); }
  void Message(std::string_view text);
  // ESC alone through SendCommand, to leave the CAD command line clean after prompts.
  void Escape();
  // One ESC: a keystroke for AutoCAD, a typed character for every other target.
  void SingleCancel() { cad.SendEscapes(document, cadWindow, 1, 0); }
  void RestoreWindow() { desktop.SetMainWindowState(WindowState::Normal); }

  // Guarded prompts: a cancelled or failed prompt gives nothing.
  std::optional<Variant> GetPoint(std::string_view prompt);
  std::optional<Variant> GetPoint(const Variant& base, std::string_view prompt);
  std::optional<Variant> GetCorner(const Variant& base, std::string_view prompt);
  std::optional<Variant> GetEntity(std::string_view prompt);
};

void RunProbe(CadConnection& cad, Desktop& desktop, FormControls& form, std::string_view messageCaption,
              const ProbeSteps& steps, const std::function<void(Probe&)>& body);

// "%.3f, %.3f" of the point's x and y, a line feed, then both as general number text.
std::string PointMessage(const Variant& point);
// printf-style formatting of doubles into the fixed texts of the panel.
std::string Format(const char* format, double a);
std::string Format(const char* format, double a, double b);

}  // namespace zelm
