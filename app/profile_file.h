#pragma once
// A settings file of sections and keys, read and written the way the platform's profile
// functions do it: names compared without regard to letter case, values trimmed and freed of
// one pair of enclosing quotes, a value read up to 2047 characters, every write going to the
// file at once and leaving the lines it does not touch as they were.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelm {

// The longest value a read returns, in UTF-16 code units (the platform's read buffer of 2048
// less its terminating zero).
inline constexpr std::size_t kProfileValueLimit = 2047;

// The value of `key` in `section` of a profile file's text, as the platform reads it; empty
// when the section or key is missing or the key has no equals sign.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key);
// The text with `key` of `section` set to `value`: the key's line is replaced where it
// exists, appended after the section's last key otherwise, and the section appended at the
// end when missing. Lines end with CR LF.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// An integer as a profile value: decimal, or hexadecimal after "0x"; nothing else.
std::optional<std::int32_t> ParseProfileInteger(std::string_view value);

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& Path() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // Each write rewrites the file; raises, naming the file, when that fails.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  std::string Text() const;

  std::filesystem::path path_;
};

}  // namespace zelm
