#pragma once
// Where the running program lies: the settings, the target list and the development drawing sit
// beside it, whatever the working folder is.

#include <filesystem>

namespace zelm {

// The running executable's full path (on Windows the wide path, whatever the code page).
std::filesystem::path ExecutablePath();

}  // namespace zelm
