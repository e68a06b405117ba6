#pragma once
// The main window's settings between runs: its position, the target ProgID, the two edit
// texts and the three delete options, kept in the settings file beside the executable.

#include <filesystem>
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

// Reads the settings in their fixed order into the controls and the target ProgID (whose
// current value is the default) and returns the window position, centred where the stored
// one would push the window past the right or bottom screen edge. `windowSize` is the outer
// size of the main window.
WindowPosition LoadFormSettings(const ProfileFile& ini, ScreenSize screen, ScreenSize windowSize, FormControls& form,
                                std::string& targetProgId);

// Writes every key in the same order; the first write that fails raises and the later keys
// are not written.
void SaveFormSettings(ProfileFile& ini, WindowPosition position, const FormControls& form,
                      const std::string& targetProgId);

}  // namespace zelm
