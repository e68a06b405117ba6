#include "cadlink/executable_path.h"

namespace zelm {

// Linux names the running executable in its process file system.
std::filesystem::path ExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace zelm
