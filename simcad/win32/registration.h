#pragma once
// The stand-in CAD's entries in the registry: its ProgID, its class and the executable that
// COM starts for it.

#include <string>

namespace zelm::simcad {

// Writes the ProgID (SimCadApplication::kProgId) with its CLSID and the class with its
// LocalServer32 command line and ProgID: for the current user under
// HKEY_CURRENT_USER\Software\Classes where COM reads classes there, else machine-wide
// (Wine reads only the latter). Raises AutomationError when a key cannot be written.
void RegisterServer(const std::wstring& executablePath);

// Removes those keys from both places; keys that are already gone are fine.
void UnregisterServer();

}  // namespace zelm::simcad
