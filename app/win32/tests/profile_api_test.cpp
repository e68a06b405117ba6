// The settings file reader and writer against the platform's own profile functions, on the
// same files: what one writes the other reads alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/profile_file.h"
#include "app/tests/profile_cases.h"
#include "cadlink/win32/com_variant.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;

// This is the same text PlatformRead passes as its default, so a missing key reads alike on both
// sides.
constexpr const char* kDefault = "<default>";

struct ProfileApiTest : ::testing::Test {
  // The folder is named after the running test, so no two tests share files. SetUp clears anything
  // left over before creating it.
  fs::path dir = fs::temp_directory_path() /
                 ("zelm_profile_api_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static void Spit(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The platform's read, with its usual buffer of 2048 characters.
  static std::string PlatformRead(const fs::path& path, const std::string& section, const std::string& key) {
    std::wstring buffer(2048, L'\0');
    // n is the count of characters copied, without the terminator, so the view ends exactly at the
    // value.
    const DWORD n = GetPrivateProfileStringW(WideFromUtf8(section).c_str(), WideFromUtf8(key).c_str(), L"<default>",
                                             buffer.data(), 2048, path.wstring().c_str());
    return Utf8FromWide(std::wstring_view(buffer.data(), n));
  }
  static void PlatformWrite(const fs::path& path, const std::string& section, const std::string& key,
                            const std::string& value) {
    // A failing ASSERT here returns only from this helper, so the calling test goes on with its
    // remaining writes.
    ASSERT_TRUE(WritePrivateProfileStringW(WideFromUtf8(section).c_str(), WideFromUtf8(key).c_str(),
                                           WideFromUtf8(value).c_str(), path.wstring().c_str()));
  }
};

TEST_F(ProfileApiTest, ReadsAsThePlatformReads) {
  const fs::path file = dir / "read.ini";
  for (const test::ProfileReadCase& c : test::ProfileReadCases()) {
    // One file is rewritten for each case, and the ProfileFile is built after the write so that it
    // reads that case's text.
    Spit(file, c.text);
    const ProfileFile ini(file);
    EXPECT_EQ(ini.ReadString(c.section, c.key, kDefault), PlatformRead(file, c.section, c.key)) << c.name;
  }
}

TEST_F(ProfileApiTest, WritesReadBackAlikeByBoth) {
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  };
  // clang-format off
  const Write writes[] = {
      {"Form", "Left", "-12"},    {"Form", "Top", "0x20"},      {"TargetCad", "ProgId", "SimCad.Application"},
      {"ZELM", "dist", ""},       {"ZELM", "deg", "2.5"},       {"zelm", "DIST", "7"},
      {"ZELM", "Check3", "1"},    {"form", "left", "99"},       {"Other", "name", "a=b"},
  };
  // clang-format on
  const std::string start = "; kept\r\n[Form]\r\nColour=red\r\n\r\n[Extra]\r\nk = v\r\n";
  const fs::path ours = dir / "ours.ini";
  const fs::path platform = dir / "platform.ini";
  // Both files start from the same text, with a comment, a blank line and a key with spaces around
  // '='.
  Spit(ours, start);
  Spit(platform, start);
  ProfileFile ini(ours);
  for (const Write& w : writes) {
    ini.WriteString(w.section, w.key, w.value);
    PlatformWrite(platform, w.section, w.key, w.value);
  }
  // clang-format off
  const std::pair<const char*, const char*> keys[] = {
      {"Form", "Left"}, {"Form", "Top"}, {"Form", "Colour"}, {"TargetCad", "ProgId"}, {"ZELM", "dist"},
      {"ZELM", "deg"},  {"ZELM", "Check3"}, {"Extra", "k"}, {"Other", "name"}, {"ZELM", "none"},
  };
  // clang-format on
  for (const auto& [section, key] : keys) {
    // The platform reading its own file is the reference. The checks cross over: the platform
    // reads our file, and ProfileFile reads the platform's. ZELM.none is missing, so it yields
    // kDefault on both sides.
    const std::string expected = PlatformRead(platform, section, key);
    EXPECT_EQ(PlatformRead(ours, section, key), expected) << section << "." << key;
    EXPECT_EQ(ProfileFile(platform).ReadString(section, key, kDefault), expected) << section << "." << key;
  }
  // Our writes must keep the comment line.
  EXPECT_NE(Slurp(ours).find("; kept\r\n"), std::string::npos);
}

TEST_F(ProfileApiTest, AFreshFileWrittenByBothIsTheSame) {
  const fs::path ours = dir / "ours.ini";
  const fs::path platform = dir / "platform.ini";
  ProfileFile ini(ours);
  for (const auto& [section, key, value] :
       {std::tuple{"Form", "Left", "1"}, std::tuple{"Form", "Top", "2"}, std::tuple{"ZELM", "dist", "3"}}) {
    ini.WriteString(section, key, value);
    PlatformWrite(platform, section, key, value);
  }
  // Starting with no file, the two writers must produce the same bytes. The next line pins that
  // layout: CRLF line ends, no blank line between sections and no spaces around '='.
  EXPECT_EQ(Slurp(ours), Slurp(platform));
  EXPECT_EQ(Slurp(ours), "[Form]\r\nLeft=1\r\nTop=2\r\n[ZELM]\r\ndist=3\r\n");
}

}  // namespace
}  // namespace zelm
