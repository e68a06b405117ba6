// The settings file reader and writer: profile-file semantics on generated files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/profile_file.h"
#include "app/tests/profile_cases.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;

// Binary reads and writes keep CR LF and the byte order mark exactly as they are.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct ProfileFileTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("zelm_profile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path path = dir / "zelm3.ini";
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Owner permissions are restored before removal. The error_code forms keep teardown from raising
  // when the directory is gone or cannot be changed.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
};

TEST(ProfileValues, ReadsAsThePlatformDoes) {
  // An empty expected value means the key gives no value and the default applies.
  for (const test::ProfileReadCase& c : test::ProfileReadCases())
    EXPECT_EQ(FindProfileValue(c.text, c.section, c.key), c.expected) << c.name;
}

TEST(ProfileValues, CutsAtUtf16UnitsWithoutSplittingACharacter) {
  // "あ" is one unit in three bytes; U+1F600 is two units in four bytes.
  const std::string a = "\xE3\x81\x82";
  const std::string smile = "\xF0\x9F\x98\x80";
  // 2046 'x' plus the three-byte "あ" is exactly 2047 units, so only "z" is cut.
  EXPECT_EQ(FindProfileValue("[A]\nk=" + std::string(2046, 'x') + a + "z\n", "A", "k"), std::string(2046, 'x') + a);
  // 2046 plus the two units of U+1F600 would be 2048, so the whole character goes rather than half
  // of it.
  EXPECT_EQ(FindProfileValue("[A]\nk=" + std::string(2046, 'x') + smile + "\n", "A", "k"), std::string(2046, 'x'));
}

TEST(ProfileValues, ParsesIntegers) {
  // clang-format off
  const struct {
    // Among the cases, "0xFFFFFFFF" wraps to -1, "0x123456789" has nine hex digits, and 2147483648
    // is accepted only with a minus sign.
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},          {"-12", -12},          {"+7", 7},
      {"0x20", 32},      {"0X1f", 31},          {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt}, {"0x", std::nullopt}, {"0x123456789", std::nullopt},
      {"0xG", std::nullopt}, {"12a", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"1.5", std::nullopt}, {"$10", std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text;
}

TEST(ProfileValues, SetReplacesInsertsAndAppends) {
  const std::string text = "[A]\r\nx=1\r\nK = old\r\n\r\n; note\r\n[B]\r\ny=2\r\n";
  // "a" finds [A] and "k" finds "K = old"; the line becomes "K=new", keeping the stored key's
  // spelling.
  EXPECT_EQ(SetProfileValue(text, "a", "k", "new"), "[A]\r\nx=1\r\nK=new\r\n\r\n; note\r\n[B]\r\ny=2\r\n");
  // A new key goes after the section's last line that is not blank (the note belongs to A).
  EXPECT_EQ(SetProfileValue(text, "A", "z", "3"), "[A]\r\nx=1\r\nK = old\r\n\r\n; note\r\nz=3\r\n[B]\r\ny=2\r\n");
  // Without a comment line, the new key goes before the blank line, which stays ahead of [B].
  EXPECT_EQ(SetProfileValue("[A]\r\nx=1\r\n\r\n[B]\r\n", "A", "z", "3"), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\n");
  EXPECT_EQ(SetProfileValue(text, "C", "w", ""), "[A]\r\nx=1\r\nK = old\r\n\r\n; note\r\n[B]\r\ny=2\r\n[C]\r\nw=\r\n");
  // Empty text gains the section and its key.
  EXPECT_EQ(SetProfileValue("", "S", "k", "v"), "[S]\r\nk=v\r\n");
  // A text with no final line end gets CR LF on every line.
  EXPECT_EQ(SetProfileValue("[S]", "S", "k", "v"), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, ReadsDefaultsWithoutAFileAndDoesNotCreateIt) {
  const ProfileFile ini(path);
  EXPECT_EQ(ini.ReadString("ZELM", "dist", "1"), "1");
  EXPECT_EQ(ini.ReadInteger("Form", "Left", -5), -5);
  EXPECT_TRUE(ini.ReadBool("ZELM", "Check3", true));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProfileFileTest, BooleansAreIntegers) {
  Spit(path, "[ZELM]\r\nc0=0\r\nc5=5\r\nneg=-1\r\nhex=0x0\r\nword=yes\r\n");
  const ProfileFile ini(path);
  EXPECT_FALSE(ini.ReadBool("ZELM", "c0", true));
  EXPECT_TRUE(ini.ReadBool("ZELM", "c5", false));
  EXPECT_TRUE(ini.ReadBool("ZELM", "neg", false));
  // "0x0" parses as zero, so it reads false despite a true default.
  EXPECT_FALSE(ini.ReadBool("ZELM", "hex", true));
  // "yes" is no integer, so the result follows the default either way.
  EXPECT_TRUE(ini.ReadBool("ZELM", "word", true));
  EXPECT_FALSE(ini.ReadBool("ZELM", "word", false));
}

TEST_F(ProfileFileTest, WritesLeaveUnknownKeysAndCommentsAlone) {
  Spit(path, "\xEF\xBB\xBF; mine\r\n[Form]\r\nColour=red\r\nLeft=3\r\n[Extra]\r\nk=v\r\n");
  ProfileFile ini(path);
  // Lower- and upper-case names reach the existing Form section and Left key, whose spelling is
  // kept.
  ini.WriteInteger("form", "LEFT", -40);
  ini.WriteBool("ZELM", "Check4", false);
  ini.WriteString("ZELM", "dist", "");
  // The byte order mark, the comment and the unknown keys stay; the new ZELM section is appended
  // with its keys in write order.
  EXPECT_EQ(Slurp(path),
            "\xEF\xBB\xBF; mine\r\n[Form]\r\nColour=red\r\nLeft=-40\r\n[Extra]\r\nk=v\r\n"
            "[ZELM]\r\nCheck4=0\r\ndist=\r\n");
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), -40);
  EXPECT_EQ(ini.ReadString("ZELM", "dist", "1"), "");
}

TEST_F(ProfileFileTest, AFailedWriteNamesTheFile) {
  ProfileFile ini(dir / "missing-folder" / "zelm3.ini");
  try {
    ini.WriteString("Form", "Left", "1");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message ends with the path, so it holds the missing folder's name.
    EXPECT_NE(std::string(e.what()).find("missing-folder"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelm
