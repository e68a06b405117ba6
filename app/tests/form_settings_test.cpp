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
// The work area is shorter than the screen: the first-run default centres on the 1024-pixel
// screen, a correction on the 984-pixel work area.
constexpr ScreenRect kWorkArea[] = {{0, 0, 1280, 984}};  // a taskbar at the bottom

struct FormSettingsTest : ::testing::Test {
  // One directory per test, named after it, so tests never share a file; SetUp also clears what an
  // earlier run left.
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
  // Each Load builds a fresh ProfileFile, and form and progId serve as both defaults and results.
  WindowPosition Load() { return LoadFormSettings(ProfileFile(path), kScreen, kWorkArea, kWindow, form, progId); }
};

TEST(SettingsPath, IsTheExecutableWithIni) {
  EXPECT_EQ(SettingsPathFor("/opt/zelm/zelm3.exe"), fs::path("/opt/zelm/zelm3.ini"));
  EXPECT_EQ(SettingsPathFor("/opt/zelm/ZELM3"), fs::path("/opt/zelm/ZELM3.ini"));
}

TEST_F(FormSettingsTest, FirstRunCentresAndWritesAllKeysInOrder) {
  const WindowPosition pos = Load();
  // 913 / 2 = 456 and 931 / 2 = 465, the numbers written below.
  EXPECT_EQ(pos.left, (1280 - 367) / 2);
  EXPECT_EQ(pos.top, (1024 - 93) / 2);
  EXPECT_EQ(form.Edit1.Text, "1");
  EXPECT_EQ(form.Edit2.Text, "10");
  // With no file, the check boxes keep the states FormControls starts with.
  EXPECT_TRUE(form.CheckBox3.Checked && form.CheckBox4.Checked && form.CheckBox5.Checked);
  EXPECT_EQ(progId, "BricscadApp.AcadApplication");
  EXPECT_FALSE(fs::exists(path));

  ProfileFile ini(path);
  SaveFormSettings(ini, pos, form, progId);
  // Sections and keys appear in the order SaveFormSettings writes them, each missing section being
  // appended at the end.
  EXPECT_EQ(Read(),
            "[Form]\r\nLeft=456\r\nTop=465\r\n"
            "[TargetCad]\r\nProgId=BricscadApp.AcadApplication\r\n"
            "[ZELM]\r\ndist=1\r\ndeg=10\r\nCheck3=1\r\nCheck4=1\r\nCheck5=1\r\n");
}

TEST_F(FormSettingsTest, StoredValuesApply) {
  // Here "0x20" reads as 32, and "dist=" is present but empty, so it reads as "" rather than the
  // default "1". "Check3=x" is not an integer, so the current state stays, and "Check5=5" is
  // non-zero and reads as true.
  Write(
      "[Form]\r\nLeft=0x20\r\nTop=-30\r\n[TargetCad]\r\nProgId=SimCad.Application\r\n"
      "[ZELM]\r\ndist=\r\ndeg=2.5\r\nCheck3=x\r\nCheck4=0\r\nCheck5=5\r\n");
  form.CheckBox3.Checked = false;  // a key that is not an integer keeps the current state
  // The rectangle (32, -30)-(399, 63) meets the work area, so it stays where it was.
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

// The window opens where it was as long as the user can see some of it on a monitor;
// otherwise on the monitor nearest to that place, centred on its work area.
TEST(WindowPlacement, StaysWhereItMeetsAWorkAreaElseCentresOnTheNearest) {
  // The primary monitor with its taskbar at the top, and a second one to its right whose top
  // edge lies lower.
  const ScreenRect areas[] = {{0, 40, 1280, 1024}, {1280, 200, 3200, 1280}};
  const auto at = [](int left, int top) { return ScreenRect{left, top, left + 367, top + 93}; };
  // at(0, -52) ends at 41, one row past the taskbar's 40, and stays. at(0, -60) ends at 33, 7
  // short of the first area and 913 from the second, so it is centred at 456, 40 + 891 / 2 = 485.
  // at(1500, 60) is 220 from the first area but only 47 above the second, so it goes to the
  // second.
  const struct {
    const char* what;
    ScreenRect stored;
    ScreenRect placed;
  } cases[] = {
      {"inside the primary", at(100, 40), at(100, 40)},
      {"on the second monitor", at(2000, 900), at(2000, 900)},
      {"partly off the left edge", at(-300, 500), at(-300, 500)},
      {"partly past the right edge", at(3000, 300), at(3000, 300)},
      {"one row on the work area below the taskbar", at(0, -52), at(0, -52)},
      {"over the taskbar alone", at(0, -60), at((1280 - 367) / 2, 40 + (984 - 93) / 2)},
      {"minimised far away", at(-32000, -32000), at((1280 - 367) / 2, 40 + (984 - 93) / 2)},
      {"past the second monitor", at(4000, 700), at(1280 + (1920 - 367) / 2, 200 + (1080 - 93) / 2)},
      {"above the second monitor", at(1500, 60), at(1280 + (1920 - 367) / 2, 200 + (1080 - 93) / 2)},
      {"below both", at(1200, 5000), at(1280 + (1920 - 367) / 2, 200 + (1080 - 93) / 2)},
  };
  for (const auto& c : cases) {
    const ScreenRect placed = PlaceOnScreen(c.stored, areas);
    EXPECT_EQ(placed.left, c.placed.left) << c.what;
    EXPECT_EQ(placed.top, c.placed.top) << c.what;
    // Only the corner moves; width and height stay 367 and 93.
    EXPECT_EQ(placed.right - placed.left, 367) << c.what;
    EXPECT_EQ(placed.bottom - placed.top, 93) << c.what;
  }
  EXPECT_EQ(PlaceOnScreen(at(-5000, 10), {}).left, -5000);  // nothing known of the monitors
}

TEST_F(FormSettingsTest, AStoredPlaceOffEveryMonitorCentres) {
  constexpr int kCentreLeft = (1280 - 367) / 2;
  // Centring here uses the work area's 984 rows, not the screen's 1024.
  constexpr int kCentreTop = (984 - 93) / 2;
  // (1280, 100) only touches the excluded right edge and is centred. The int extremes are clamped
  // to 16777216 and -16777216 first, so the placement arithmetic stays in range.
  const struct {
    int left, top;
    int placedLeft, placedTop;
  } cases[] = {{1280 - 367, 984 - 93, 1280 - 367, 984 - 93},
               {1279, 983, 1279, 983},  // one pixel still on the screen
               {-300, -80, -300, -80},  // partly off the top left corner
               {1280, 100, kCentreLeft, kCentreTop},
               {-32768, -32768, kCentreLeft, kCentreTop},
               {2147483647, -2147483647 - 1, kCentreLeft, kCentreTop}};
  for (const auto& c : cases) {
    // Each write truncates, so every case starts from a file holding only these two keys.
    Write("[Form]\r\nLeft=" + std::to_string(c.left) + "\r\nTop=" + std::to_string(c.top) + "\r\n");
    const WindowPosition pos = Load();
    EXPECT_EQ(pos.left, c.placedLeft) << c.left;
    EXPECT_EQ(pos.top, c.placedTop) << c.left;
  }
}

TEST_F(FormSettingsTest, ABadPositionTakesTheDefault) {
  // "abc" is no integer and "0x" has no hex digits, so both keys fall back to the centred default.
  Write("[Form]\r\nLeft=abc\r\nTop=0x\r\n");
  const WindowPosition pos = Load();
  EXPECT_EQ(pos.left, (1280 - 367) / 2);
  EXPECT_EQ(pos.top, (1024 - 93) / 2);
}

TEST_F(FormSettingsTest, SaveKeepsUnknownKeysAndStopsAtTheFirstFailure) {
  Write("[ZELM]\r\nmine=keep\r\ndist=9\r\n");
  form.Edit1.Text = "12.5";
  ProfileFile ini(path);
  // dist is rewritten in place, right after the unknown "mine" line, which is kept.
  SaveFormSettings(ini, {1, 2}, form, "X.Y");
  const std::string text = Read();
  EXPECT_NE(text.find("mine=keep\r\ndist=12.5\r\n"), std::string::npos) << text;

  // The folder does not exist, so the very first write fails and raises.
  ProfileFile unwritable(dir / "no-such-folder" / "zelm3.ini");
  EXPECT_THROW(SaveFormSettings(unwritable, {1, 2}, form, "X.Y"), std::runtime_error);
}

}  // namespace
}  // namespace zelm
