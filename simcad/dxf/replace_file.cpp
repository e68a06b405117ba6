// Outputs go to a temporary file beside the target that is renamed into place: a write that
// fails half-way (a full disk, a killed process) leaves the old file as it was.

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <random>
#include <system_error>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/utf8_path.h"

namespace zelm::simcad {
namespace {

namespace fs = std::filesystem;

std::string LastReason() {
  return errno != 0 ? std::generic_category().message(errno) : std::string("the system gives no reason");
}

// A name beside `path` that no file has yet.
fs::path TemporaryBeside(const fs::path& path) {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::error_code error;
  while (true) {
    std::string suffix = ".";
    for (std::uint64_t bits = engine(), i = 0; i < 12; ++i, bits >>= 4) suffix += kHex[bits & 0xF];
    fs::path candidate = path;
    candidate += suffix + ".tmp";
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
  }
}

}  // namespace

void ReplaceFileContents(const fs::path& requested, std::string_view content) {
  const auto fail = [&](const std::string& reason) {
    throw DxfError("cannot write " + Utf8Of(requested) + ": " + reason);
  };
  std::error_code error;
  // A symbolic link stays: the file it names gets the contents.
  fs::path path = requested;
  if (fs::is_symlink(fs::symlink_status(requested, error)) && fs::exists(requested, error)) {
    path = fs::canonical(requested, error);
    if (error) fail(error.message());
  }
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) fail(std::make_error_code(std::errc::is_a_directory).message());
  const bool replacing = fs::exists(status);
  if (replacing) {
    // Only a file that could be overwritten is replaced.
    errno = 0;
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) fail(LastReason());
  }

  const fs::path temporary = TemporaryBeside(path);
  errno = 0;
  std::ofstream file(temporary, std::ios::binary);
  if (!file) fail(LastReason());
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  file.close();
  if (!file) {
    const std::string reason = LastReason();
    fs::remove(temporary, error);
    fail(reason);
  }
  if (replacing) fs::permissions(temporary, status.permissions(), error);
  fs::rename(temporary, path, error);
  if (error) {
    const std::string reason = error.message();
    fs::remove(temporary, error);
    fail(reason);
  }
}

}  // namespace zelm::simcad
