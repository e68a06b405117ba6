#pragma once
// The main window's settings between runs: its position, the target ProgID, the two edit
// texts and the three delete options, kept in the settings file beside the executable.

#include <filesystem>
#include <span>
#include <string>

#include "app/profile_file.h"
#include "cadlink/desktop.h"
#include "commands/command_context.h"

namespace zelm {

// The executable's path with the extension ".ini".
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

struct WindowPosition {
  int left = 0;
  int top = 0;
};

// A rectangle in screen coordinates, right and bottom excluded.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Where a window opens that was last at `stored`: there, when that rectangle meets the work
// area of a monitor; otherwise centred on the work area nearest to it (the first of equally
// near ones). The window keeps its size.
ScreenRect PlaceOnScreen(ScreenRect stored, std::span<const ScreenRect> workAreas);

// Reads the settings in their fixed order into the controls and the target ProgID (whose
// current value is the default) and returns the window position in screen coordinates:
// where it was stored, or centred on the primary screen on a first run, then put where the
// user can see it by PlaceOnScreen. `windowSize` is the outer size of the main window.
WindowPosition LoadFormSettings(const ProfileFile& ini, ScreenSize screen, std::span<const ScreenRect> workAreas,
                                ScreenSize windowSize, FormControls& form, std::string& targetProgId);

// Writes every key in the same order; the first write that fails raises and the later keys
// are not written.
void SaveFormSettings(ProfileFile& ini, WindowPosition position, const FormControls& form,
                      const std::string& targetProgId);

}  // namespace zelm
