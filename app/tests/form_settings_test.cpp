// The main window's settings: load order, defaults, position correction and the file a run
// leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/form_settings.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;

constexpr ScreenSize kScreen{1280, 1024};
constexpr ScreenSize kWindow{367, 93};

struct FormSettingsTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("zelm_settings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path path = dir / "zelm3.ini";
  FormControls form;
  std::string progId = "BricscadApp.AcadApplication";

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  WindowPosition Load() { return LoadFormSettings(ProfileFile(path), kScreen, kWindow, form, progId); }
};

TEST(SettingsPath, IsTheExecutableWithIni) {
  EXPECT_EQ(SettingsPathFor("/opt/zelm/zelm3.exe"), fs::path("/opt/zelm/zelm3.ini"));
  EXPECT_EQ(SettingsPathFor("/opt/zelm/ZELM3"), fs::path("/opt/zelm/ZELM3.ini"));
}

TEST_F(FormSettingsTest, FirstRunCentresAndWritesAllKeysInOrder) {
  const WindowPosition pos = Load();
  EXPECT_EQ(pos.left, (1280 - 367) / 2);
  EXPECT_EQ(pos.top, (1024 - 93) / 2);
  EXPECT_EQ(form.Edit1.Text, "1");
  EXPECT_EQ(form.Edit2.Text, "10");
  EXPECT_TRUE(form.CheckBox3.Checked && form.CheckBox4.Checked && form.CheckBox5.Checked);
  EXPECT_EQ(progId, "BricscadApp.AcadApplication");
  EXPECT_FALSE(fs::exists(path));

  ProfileFile ini(path);
  SaveFormSettings(ini, pos, form, progId);
  EXPECT_EQ(Read(),
            "[Form]\r\nLeft=456\r\nTop=465\r\n"
            "[TargetCad]\r\nProgId=BricscadApp.AcadApplication\r\n"
            "[ZELM]\r\ndist=1\r\ndeg=10\r\nCheck3=1\r\nCheck4=1\r\nCheck5=1\r\n");
}

TEST_F(FormSettingsTest, StoredValuesApply) {
  Write(
      "[Form]\r\nLeft=0x20\r\nTop=-30\r\n[TargetCad]\r\nProgId=SimCad.Application\r\n"
      "[ZELM]\r\ndist=\r\ndeg=2.5\r\nCheck3=x\r\nCheck4=0\r\nCheck5=5\r\n");
  form.CheckBox3.Checked = false;  // a key that is not an integer keeps the current state
  const WindowPosition pos = Load();
  EXPECT_EQ(pos.left, 32);
  EXPECT_EQ(pos.top, -30);  // no correction for a negative edge
  EXPECT_EQ(progId, "SimCad.Application");
  EXPECT_EQ(form.Edit1.Text, "");
  EXPECT_EQ(form.Edit2.Text, "2.5");
  EXPECT_FALSE(form.CheckBox3.Checked);
  EXPECT_FALSE(form.CheckBox4.Checked);
  EXPECT_TRUE(form.CheckBox5.Checked);
}

TEST_F(FormSettingsTest, AnEdgePastTheScreenCentres) {
  const struct {
    int stored;
    int expected;
  } cases[] = {{1280 - 367, 1280 - 367}, {1280 - 366, (1280 - 367) / 2}, {5000, (1280 - 367) / 2}, {-400, -400}};
  for (const auto& c : cases) {
    Write("[Form]\r\nLeft=" + std::to_string(c.stored) + "\r\nTop=" + std::to_string(c.stored) + "\r\n");
    const WindowPosition pos = Load();
    EXPECT_EQ(pos.left, c.expected) << c.stored;
    EXPECT_EQ(pos.top, c.stored + 93 > 1024 ? (1024 - 93) / 2 : c.stored) << c.stored;
  }
}

TEST_F(FormSettingsTest, ABadPositionTakesTheDefault) {
  Write("[Form]\r\nLeft=abc\r\nTop=0x\r\n");
  const WindowPosition pos = Load();
  EXPECT_EQ(pos.left, (1280 - 367) / 2);
  EXPECT_EQ(pos.top, (1024 - 93) / 2);
}

TEST_F(FormSettingsTest, SaveKeepsUnknownKeysAndStopsAtTheFirstFailure) {
  Write("[ZELM]\r\nmine=keep\r\ndist=9\r\n");
  form.Edit1.Text = "12.5";
  ProfileFile ini(path);
  SaveFormSettings(ini, {1, 2}, form, "X.Y");
  const std::string text = Read();
  EXPECT_NE(text.find("mine=keep\r\ndist=12.5\r\n"), std::string::npos) << text;

  ProfileFile unwritable(dir / "no-such-folder" / "zelm3.ini");
  EXPECT_THROW(SaveFormSettings(unwritable, {1, 2}, form, "X.Y"), std::runtime_error);
}

}  // namespace
}  // namespace zelm
