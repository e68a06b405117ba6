/*
 * Returns the running executable's full path, doubling the buffer from MAX_PATH while
 * GetModuleFileNameW fills it completely, since a full buffer may mean truncation.
 */
#include "cadlink/executable_path.h"

#include <windows.h>

#include <string>

namespace zelm {

std::filesystem::path ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zelm
