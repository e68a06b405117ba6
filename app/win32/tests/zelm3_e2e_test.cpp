// zelm3.exe as a user meets it, under Wine on a virtual display: the strip as designed, the
// settings file it leaves, the target dialog, and commands when the CAD is missing.
#include <windows.h>
#include <objbase.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/win32/strip_ids.h"
#include "app/win32/tests/desktop_driver.h"
#include "app/win32/tests/png_writer.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"

namespace zelm {
namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::uint32_t kShapeGrey = 0x5A5A5A;  // the group frames
constexpr std::uint32_t kButtonFace = 0x3F3F46;
constexpr std::uint32_t kFieldBlack = 0x1A1A1A;

struct Designed {
  int id;
  int left, top, width, height;
  const char* text;
};

// The strip as designed at 96 dpi.
// clang-format off
constexpr Designed kStrip[] = {
    {strip::kButton23, 0, 3, 125, 23, "Z_ELMAR"},
    {strip::kLabel1, 8, 31, 24, 13, "距離"},
    {strip::kEdit1, 36, 28, 39, 24, nullptr},
    {strip::kCheckBox4, 81, 28, 40, 17, "削除"},
    {strip::kButton28, 127, 3, 57, 23, "OUTLINE"},
    {strip::kCheckBox3, 133, 29, 45, 17, "削除"},
    {strip::kButton32, 184, 3, 111, 23, "OUTLINE-2"},
    {strip::kLabel2, 190, 30, 29, 13, "分割°"},
    {strip::kEdit2, 220, 28, 25, 24, nullptr},
    {strip::kCheckBox5, 251, 29, 45, 17, "削除"},
    {strip::kButton30, 295, 3, 51, 23, "E_RECT"},
    {strip::kButton1, 295, 27, 51, 23, "CAD"},
};
// clang-format on

struct Polyline {
  bool closed = false;
  std::vector<std::pair<double, double>> vertices;
};

// The lightweight polylines of a DXF text, read from its group code and value pairs.
std::vector<Polyline> PolylinesIn(const std::string& dxf) {
  std::istringstream in(dxf);
  std::vector<Polyline> found;
  bool inPolyline = false;
  std::string code, value;
  const auto trim = [](std::string& s) {
    s.erase(0, s.find_first_not_of(" \r"));
    s.erase(s.find_last_not_of(" \r") + 1);
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    trim(code);
    trim(value);
    if (code == "0") {
      inPolyline = value == "LWPOLYLINE";
      if (inPolyline) found.emplace_back();
    } else if (inPolyline && code == "70") {
      found.back().closed = (std::stoi(value) & 1) != 0;
    } else if (inPolyline && code == "10") {
      found.back().vertices.emplace_back(std::stod(value), 0.0);
    } else if (inPolyline && code == "20" && !found.back().vertices.empty()) {
      found.back().vertices.back().second = std::stod(value);
    }
  }
  return found;
}

RECT ClientRectOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class Zelm3Test : public ::testing::Test {
 protected:
  fs::path folder = HereFolder() /
                    ("e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path exe = folder / "zelm3.exe";
  fs::path ini = folder / "zelm3.ini";
  fs::path targets = folder / "TargetCAD_APIVersion.txt";
  std::unique_ptr<Program> program;
  HWND strip = nullptr;

  void SetUp() override {
    Unlock();
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(HereFolder() / "zelm3.exe", exe);
  }
  void TearDown() override {
    program.reset();
    Unlock();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // A folder made unwritable by a test is made writable again, whatever happened.
  void Unlock() {
    if (fs::exists(folder)) RunHostProgram("/usr/bin/chattr -i " + HostPathOf(folder));
  }

  void Start() {
    program = std::make_unique<Program>(exe, std::vector<std::string>{}, folder);
    strip = FindWindowOf(program->Id(), L"TZELM_Form", 30s);
    ASSERT_NE(strip, nullptr) << "the strip did not appear";
  }
  HWND Control(int id) const { return GetDlgItem(strip, id); }
  // A ProgID of the test's own, registered for the test's time and made the strip's target.
  struct OwnTarget {
    CLSID clsid{};
    std::string progId;
    std::unique_ptr<ProgIdRegistration> registration;
  };
  OwnTarget TargetOfOwn(const std::string& name) {
    OwnTarget target;
    if (FAILED(CoCreateGuid(&target.clsid))) throw std::runtime_error("CoCreateGuid failed");
    target.progId = "ZelmE2E." + name + std::to_string(target.clsid.Data1);
    target.registration = std::make_unique<ProgIdRegistration>(target.progId, target.clsid);
    WriteFile(ini, "[TargetCad]\r\nProgId=" + target.progId + "\r\n");
    return target;
  }
  // Clicks a command button and waits until the command has minimised the strip.
  void StartCommand(int button) {
    IconicWatch watch(strip);
    Click(Control(button));
    ASSERT_TRUE(WaitFor([&] { return watch.SeenIconic(); }, 10s)) << "the command did not start";
  }
  // The control of the strip with the keyboard focus.
  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(strip, nullptr), &info) ? info.hwndFocus : nullptr;
  }
  // Brings the strip forward and moves the focus with Tab to the control.
  bool TabTo(int id) {
    SetForegroundWindow(strip);
    if (!WaitFor([&] { return Focus() != nullptr; }, 10s)) return false;
    for (int i = 0; i < 30 && Focus() != Control(id); ++i) {
      const HWND before = Focus();
      PressKey(before, VK_TAB);
      WaitFor([&] { return Focus() != before; }, 2s);
    }
    return Focus() == Control(id);
  }
  // A message box of the program: owned by the strip, above other windows, and shown.
  void ExpectOwnedByTheStrip(HWND box, const std::string& shot) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), strip);
    EXPECT_TRUE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ParkPointer();
    Sleep(500);
    RECT r;
    GetWindowRect(box, &r);
    const Screenshot picture = CaptureScreen(r);
    fs::create_directories(HereFolder() / "screenshots");
    WritePng(HereFolder() / "screenshots" / ("box-" + shot + ".png"), picture.width, picture.height, picture.pixels);
  }
  void Close() {
    PostMessageW(strip, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program->Exited(30s)) << "zelm3.exe did not exit";
    EXPECT_EQ(program->ExitCode(), 0u);
  }
  // Clicks and expects nothing to happen: the strip is never minimised and no box opens.
  void ExpectClickDoesNothing(int id) {
    IconicWatch watch(strip);
    Click(Control(id));
    Sleep(1500);
    EXPECT_FALSE(watch.SeenIconic()) << id;
    EXPECT_EQ(FindMessageBox(program->Id(), 0ms), nullptr) << id;
  }
};

TEST_F(Zelm3Test, StripIsAsDesignedAndTheFirstExitWritesEveryKey) {
  Start();
  EXPECT_EQ(TextOf(strip), "LWP-Z_ELMAR");
  RECT client;
  GetClientRect(strip, &client);
  EXPECT_EQ(client.right, 351);
  EXPECT_EQ(client.bottom, 54);
  const LONG style = GetWindowLongW(strip, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(strip, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(strip, GW_OWNER), nullptr);  // it owns its taskbar button
  // Centred on the screen on a first run.
  RECT frame;
  GetWindowRect(strip, &frame);
  EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);

  for (const Designed& d : kStrip) {
    HWND child = Control(d.id);
    ASSERT_NE(child, nullptr) << d.id;
    const RECT r = ClientRectOf(child);
    EXPECT_EQ(r.left, d.left) << d.id;
    EXPECT_EQ(r.top, d.top) << d.id;
    EXPECT_EQ(r.right - r.left, d.width) << d.id;
    EXPECT_EQ(r.bottom - r.top, d.height) << d.id;
    if (d.text) {
      EXPECT_EQ(TextOf(child), d.text) << d.id;
    }
  }
  EXPECT_EQ(TextOf(Control(strip::kEdit1)), "1");
  EXPECT_EQ(TextOf(Control(strip::kEdit2)), "10");
  for (const int edit : {strip::kEdit1, strip::kEdit2})
    EXPECT_TRUE(GetWindowLongW(Control(edit), GWL_STYLE) & ES_RIGHT);
  for (const int box : {strip::kCheckBox3, strip::kCheckBox4, strip::kCheckBox5})
    EXPECT_EQ(SendMessageW(Control(box), BM_GETCHECK, 0, 0), BST_CHECKED);

  // Tab order: the strip's controls alone, round and round. The development panel below the
  // client area cannot be seen: none of its controls takes the focus or a click.
  std::vector<int> order;
  HWND at = Control(strip::kButton23);
  for (int i = 0; i < 25 && at; ++i) {
    order.push_back(GetDlgCtrlID(at));
    at = GetNextDlgTabItem(strip, at, FALSE);
  }
  const std::vector<int> stripOrder = {strip::kButton23,  strip::kEdit1,    strip::kCheckBox4, strip::kButton28,
                                       strip::kCheckBox3, strip::kButton32, strip::kEdit2,     strip::kCheckBox5,
                                       strip::kButton30,  strip::kButton1};
  ASSERT_EQ(order.size(), 25u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], stripOrder[i % stripOrder.size()]) << i;
  int panelControls = 0;
  for (HWND child = GetWindow(Control(strip::kButton23), GW_HWNDFIRST); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClientRectOf(child).top < 64) continue;
    ++panelControls;
    EXPECT_FALSE(IsWindowEnabled(child)) << GetDlgCtrlID(child);
    EXPECT_FALSE(GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) << GetDlgCtrlID(child);
  }
  EXPECT_EQ(panelControls, 32);
  EXPECT_EQ(TextOf(Control(strip::kMemo1)), "Memo1");
  // The panel's handlers stay where the panel's controls send them. The default target is
  // not installed here and the probe frame has no guard: the error box says why, and the
  // log keeps its text.
  SendCommand(strip, 1002);
  HWND box = FindMessageBox(program->Id(), 10s);
  ASSERT_NE(box, nullptr);
  PostMessageW(box, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return FindMessageBox(program->Id(), 0ms) == nullptr; }, 10s));
  EXPECT_EQ(TextOf(Control(strip::kMemo1)), "Memo1");
  EXPECT_EQ(TextOf(strip), "LWP-Z_ELMAR");

  // What the display shows: the frames, the buttons and the edits where they were designed.
  const Screenshot shot = CaptureClient(strip, HereFolder() / "screenshots" / "strip.png");
  ASSERT_EQ(shot.width, 351);
  ASSERT_EQ(shot.height, 54);
  EXPECT_EQ(shot.At(4, 50), kShapeGrey);     // Shape1 below the Z_ELMAR group's controls
  EXPECT_EQ(shot.At(130, 48), kShapeGrey);   // Shape2
  EXPECT_EQ(shot.At(187, 50), kShapeGrey);   // Shape3
  EXPECT_EQ(shot.At(297, 50), kShapeGrey);   // Shape4, under the CAD button
  EXPECT_EQ(shot.At(2, 50), 0u);             // Shape1's black edge
  EXPECT_EQ(shot.At(350, 40), 0x2B2B2Bu);    // the form's face right of Shape4
  EXPECT_EQ(shot.At(3, 5), kButtonFace);     // Button23
  EXPECT_EQ(shot.At(300, 30), kButtonFace);  // Button1
  EXPECT_EQ(shot.At(40, 47), kFieldBlack);   // Edit1
  EXPECT_EQ(shot.At(223, 47), kFieldBlack);  // Edit2

  Close();
  EXPECT_EQ(ReadFile(ini), "[Form]\r\nLeft=" + std::to_string(frame.left) + "\r\nTop=" + std::to_string(frame.top) +
                               "\r\n[TargetCad]\r\nProgId=BricscadApp.AcadApplication\r\n"
                               "[ZELM]\r\ndist=1\r\ndeg=10\r\nCheck3=1\r\nCheck4=1\r\nCheck5=1\r\n");
}

// The display's DPI as Wine reads it at a program's start, set for one start.
class DisplayDpi {
 public:
  explicit DisplayDpi(DWORD dpi) {
    DWORD size = sizeof old_;
    had_ = RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &old_, &size) ==
           ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
  }
  ~DisplayDpi() {
    if (had_) RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &old_, sizeof old_);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
  }
  DisplayDpi(const DisplayDpi&) = delete;
  DisplayDpi& operator=(const DisplayDpi&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
  DWORD old_ = 0;
  bool had_ = false;
};

TEST_F(Zelm3Test, TheStripScalesWithTheDisplayDpi) {
  {
    const DisplayDpi dpi(144);
    Start();
  }
  RECT client;
  GetClientRect(strip, &client);
  EXPECT_EQ(client.right, 527);  // 351 and 54 at one and a half times the design
  EXPECT_EQ(client.bottom, 81);
  const RECT button = ClientRectOf(Control(strip::kButton1));
  EXPECT_EQ(button.left, 443);
  EXPECT_EQ(button.top, 41);
  EXPECT_EQ(button.right - button.left, 77);
  EXPECT_EQ(button.bottom - button.top, 35);
  CaptureClient(strip, HereFolder() / "screenshots" / "strip-144dpi.png");
  Close();
}

TEST_F(Zelm3Test, StoredSettingsComeBackAndEditsAreKeptAsTyped) {
  WriteFile(ini, "; mine\r\n[Form]\r\nLeft=0x20\r\nTop=40\r\nExtra=keep\r\n[ZELM]\r\ndist=\r\ndeg=2.5\r\nCheck4=0\r\n");
  Start();
  RECT frame;
  GetWindowRect(strip, &frame);
  EXPECT_EQ(frame.left, 32);
  EXPECT_EQ(frame.top, 40);
  EXPECT_EQ(TextOf(Control(strip::kEdit1)), "");
  EXPECT_EQ(TextOf(Control(strip::kEdit2)), "2.5");
  EXPECT_EQ(SendMessageW(Control(strip::kCheckBox4), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SetTextOf(Control(strip::kEdit1), " 7,5 ");
  Click(Control(strip::kCheckBox5));
  Sleep(300);
  Close();
  const std::string text = ReadFile(ini);
  EXPECT_THAT(text, StartsWith("; mine\r\n[Form]\r\nLeft=32\r\nTop=40\r\nExtra=keep\r\n"));
  EXPECT_THAT(text, HasSubstr("dist= 7,5 \r\n"));
  EXPECT_THAT(text, HasSubstr("Check4=0\r\n"));
  EXPECT_THAT(text, HasSubstr("Check5=0\r\n"));
  // The platform's own reader reads back what was written.
  wchar_t value[64];
  GetPrivateProfileStringW(L"ZELM", L"deg", L"?", value, 64, ini.wstring().c_str());
  EXPECT_STREQ(value, L"2.5");
  EXPECT_EQ(GetPrivateProfileIntW(L"Form", L"Left", -1, ini.wstring().c_str()), 32u);
}

// The strip opens where the user can see it, and the place it is closed at is the place it
// opens at next time.
TEST_F(Zelm3Test, TheStripOpensOnScreenAndComesBackWhereItWas) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const struct {
    const char* what;
    int left, top;
    bool kept;
  } cases[] = {
      {"on the screen", 200, 300, true},
      {"partly off the top left corner", -100, -20, true},
      {"far away, where a second monitor was", 5000, 300, false},
      {"where a minimised window lies", -32768, -32768, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(ini, "[Form]\r\nLeft=" + std::to_string(c.left) + "\r\nTop=" + std::to_string(c.top) + "\r\n");
    Start();
    RECT frame;
    GetWindowRect(strip, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    EXPECT_EQ(frame.left, c.kept ? c.left : (screenWidth - width) / 2);
    EXPECT_EQ(frame.top, c.kept ? c.top : (screenHeight - height) / 2);
    // Minimised and closed from the taskbar: the place it had before minimising is kept.
    ShowWindow(strip, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(strip) != FALSE; }, 10s));
    Close();
    EXPECT_THAT(ReadFile(ini), StartsWith("[Form]\r\nLeft=" + std::to_string(frame.left) +
                                          "\r\nTop=" + std::to_string(frame.top) + "\r\n"));
  }
}

// With the taskbar at the top of the screen the work area begins below it; the window's
// place is kept in screen coordinates all the same, so it does not creep at every start.
TEST_F(Zelm3Test, ATaskbarAtTheTopDoesNotMoveTheStrip) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const std::string workArea = "0,40," + std::to_string(screenWidth) + "," + std::to_string(screenHeight - 40);
  // Wine reads the work area from the display's property when it looks at the monitors
  // again, as it does after a change of display settings.
  const auto primaryWorkTop = [] {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork.top;
  };
  struct Restore {
    ~Restore() {
      RunHostProgram("/usr/bin/xprop -root -remove _NET_WORKAREA");
      ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr);
    }
  } restore;
  if (RunHostProgram("/usr/bin/xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA " + workArea) != 0)
    GTEST_SKIP() << "cannot set the work area of the display";
  ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr);
  // Wine takes the new work area from the X server in its own time, slower under load.
  if (!WaitFor([&] { return primaryWorkTop() == 40; }, 30s)) GTEST_SKIP() << "Wine does not take the work area";
  WriteFile(ini, "[Form]\r\nLeft=200\r\nTop=300\r\n");
  for (int run = 0; run < 2; ++run) {
    Start();
    RECT frame;
    GetWindowRect(strip, &frame);
    EXPECT_EQ(frame.left, 200) << run;
    EXPECT_EQ(frame.top, 300) << run;
    Close();
    EXPECT_THAT(ReadFile(ini), StartsWith("[Form]\r\nLeft=200\r\nTop=300\r\n")) << run;
  }
  // Off every monitor it is centred on the work area, below the taskbar.
  WriteFile(ini, "[Form]\r\nLeft=200\r\nTop=-500\r\n");
  Start();
  RECT frame;
  GetWindowRect(strip, &frame);
  EXPECT_EQ(frame.top, 40 + (screenHeight - 40 - (frame.bottom - frame.top)) / 2);
  Close();
}

TEST_F(Zelm3Test, TargetDialogChangesTheTargetAndTheCaption) {
  WriteFile(targets, "SimCad\tSimCad.Application\r\nBrics\tBricscadApp.AcadApplication\r\n");
  WriteFile(ini, "[TargetCad]\r\nProgId=SimCad.Application\r\n");
  Start();
  EXPECT_EQ(TextOf(strip), "ZELM-3K [ SimCad ]");

  Click(Control(strip::kButton1));
  HWND dialog = FindWindowOf(program->Id(), L"TTargetCADForm", 10s);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(TextOf(dialog), "ターゲット CAD");
  // The stay-on-top band passes to the dialog while it is open.
  EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongW(strip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 315);
  EXPECT_EQ(client.bottom, 307);
  HWND list = GetDlgItem(dialog, strip::kTargetListBox1);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);  // Brics sorts first; SimCad is the target
  EXPECT_EQ(TextOf(GetDlgItem(dialog, strip::kTargetEdit1)), "SimCad");
  EXPECT_EQ(TextOf(GetDlgItem(dialog, strip::kTargetEdit2)), "SimCad.Application");
  const RECT okPlace = ClientRectOf(GetDlgItem(dialog, strip::kTargetButton1));
  EXPECT_EQ(okPlace.left, 80);
  EXPECT_EQ(okPlace.top, 271);
  const RECT addPlace = ClientRectOf(GetDlgItem(dialog, strip::kTargetSpeedButton1));
  EXPECT_EQ(addPlace.left, 8 + 220);
  EXPECT_EQ(addPlace.top, 151 + 21);
  const Screenshot shot = CaptureClient(dialog, HereFolder() / "screenshots" / "target-dialog.png");
  EXPECT_EQ(shot.At(8 + 5, 8 + 60), kFieldBlack);     // the list below its entries
  EXPECT_EQ(shot.At(80 + 3, 271 + 3), kButtonFace);   // OK
  EXPECT_EQ(shot.At(228 + 3, 172 + 3), kButtonFace);  // add

  // Add an entry, then change it with Enter in the ProgID edit.
  SetTextOf(GetDlgItem(dialog, strip::kTargetEdit1), "Other");
  SetTextOf(GetDlgItem(dialog, strip::kTargetEdit2), "Other.App");
  Click(GetDlgItem(dialog, strip::kTargetSpeedButton1));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(targets).find("Other\tOther.App") != std::string::npos; }, 10s));
  EXPECT_EQ(ReadFile(targets),
            "Brics\tBricscadApp.AcadApplication\r\nOther\tOther.App\r\nSimCad\tSimCad.Application\r\n");
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  HWND progIdEdit = GetDlgItem(dialog, strip::kTargetEdit2);
  SetTextOf(progIdEdit, "Other.App.2");
  PostMessageW(progIdEdit, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(progIdEdit, WM_CHAR, VK_RETURN, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(targets).find("Other\tOther.App.2\r\n") != std::string::npos; }, 10s));
  EXPECT_TRUE(IsWindowVisible(dialog));  // Enter does not close it

  Click(GetDlgItem(dialog, strip::kTargetButton1));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }, 10s));
  // The strip takes the stay-on-top band back.
  EXPECT_TRUE(WaitFor([&] { return (GetWindowLongW(strip, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }, 5s));
  EXPECT_FALSE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The caption follows once the command that showed the dialog has ended, a moment later.
  EXPECT_TRUE(WaitFor([&] { return TextOf(strip) == "ZELM-3K [ Other ]"; }, 5s)) << TextOf(strip);

  // Cancel changes nothing.
  Click(Control(strip::kButton1));
  ASSERT_NE(FindWindowOf(program->Id(), L"TTargetCADForm", 10s), nullptr);
  SetTextOf(GetDlgItem(dialog, strip::kTargetEdit1), "Ignored");
  Click(GetDlgItem(dialog, strip::kTargetButton2));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }, 10s));
  EXPECT_EQ(TextOf(strip), "ZELM-3K [ Other ]");

  Close();
  EXPECT_THAT(ReadFile(ini), HasSubstr("ProgId=Other.App.2\r\n"));
}

// The target list shows names and ProgIDs in two columns: every ProgID starts at one place,
// after the widest name, and none is cut short.
TEST_F(Zelm3Test, TheTargetListShowsTwoAlignedColumns) {
  WriteFile(targets, "Z\tZ.App\r\nBricsCAD V23 日本語\tB.App\r\nSimCad\tSimCad.Application\r\n");
  Start();
  Click(Control(strip::kButton1));
  HWND dialog = FindWindowOf(program->Id(), L"TTargetCADForm", 10s);
  ASSERT_NE(dialog, nullptr);
  HWND list = GetDlgItem(dialog, strip::kTargetListBox1);
  const int rowHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  const Screenshot shot = CaptureClient(list, HereFolder() / "screenshots" / "target-list.png");
  CaptureClient(dialog, HereFolder() / "screenshots" / "target-dialog-columns.png");
  const auto lit = [&](int x, int y) {
    const std::uint32_t p = shot.At(x, y);
    return ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80;
  };
  // Per row: where the second text starts, after a gap of eight columns, and where it ends.
  std::vector<int> starts;
  for (int row = 0; row < 3; ++row) {
    std::vector<bool> column(static_cast<std::size_t>(shot.width), false);
    // Inside the row's focus mark, which runs round its edge.
    for (int y = row * rowHeight + 2; y < (row + 1) * rowHeight - 2 && y < shot.height; ++y)
      for (int x = 2; x < shot.width - 2; ++x)
        if (lit(x, y)) column[static_cast<std::size_t>(x)] = true;
    int start = -1, last = -1, gap = 0;
    bool seen = false;
    for (int x = 0; x < shot.width; ++x) {
      if (column[static_cast<std::size_t>(x)]) {
        if (seen && gap >= 8 && start < 0) start = x;
        seen = true;
        gap = 0;
        last = x;
      } else {
        ++gap;
      }
    }
    starts.push_back(start);
    EXPECT_LT(last, shot.width - 4) << "row " << row << " is cut at the list's edge";
  }
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_GT(starts[0], 0);
  // One place give or take the letters' own side bearings.
  EXPECT_NEAR(starts[1], starts[0], 2);
  EXPECT_NEAR(starts[2], starts[0], 2);
  Click(GetDlgItem(dialog, strip::kTargetButton2));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }, 10s));
  Close();
}

TEST_F(Zelm3Test, CommandsDoNothingWhenTheCadIsNotRunning) {
  const OwnTarget target = TargetOfOwn("Idle");
  Start();
  for (const int button : {strip::kButton30, strip::kButton23, strip::kButton32}) ExpectClickDoesNothing(button);
  EXPECT_EQ(TextOf(strip), "LWP-Z_ELMAR");
  Close();
}

TEST_F(Zelm3Test, AnUnregisteredProgIdEndsCommandsSilentlyButOutline2ShowsTheError) {
  WriteFile(ini, "[TargetCad]\r\nProgId=Nobody.Application\r\n");
  Start();
  for (const int button : {strip::kButton30, strip::kButton23}) ExpectClickDoesNothing(button);
  Click(Control(strip::kButton32));
  HWND box = FindMessageBox(program->Id(), 10s);
  ASSERT_NE(box, nullptr);
  EXPECT_THAT(MessageBoxText(box),
              StartsWith("ターゲット CAD 「Nobody.Application」 はこのコンピューターに登録されていません。"));
  EXPECT_THAT(MessageBoxText(box), HasSubstr("\nProgID 'Nobody.Application' is not registered"));
  ExpectOwnedByTheStrip(box, "progid-not-registered");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10s));
  Close();
}

TEST_F(Zelm3Test, AnUnreadableTargetListIsReportedAndTheRestStillWorks) {
  fs::create_directories(targets);  // exists, but cannot be read as a file
  // The error is shown while the main window is being created, before it appears.
  program = std::make_unique<Program>(exe, std::vector<std::string>{}, folder);
  HWND box = FindMessageBox(program->Id(), 30s);
  ASSERT_NE(box, nullptr);
  EXPECT_THAT(MessageBoxText(box), HasSubstr("TargetCAD_APIVersion.txt"));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  strip = FindWindowOf(program->Id(), L"TZELM_Form", 30s);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(TextOf(strip), "LWP-Z_ELMAR");
  // The dialog reports it as it opens, and opens all the same.
  Click(Control(strip::kButton1));
  box = FindMessageBox(program->Id(), 10s);
  ASSERT_NE(box, nullptr);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  HWND dialog = FindWindowOf(program->Id(), L"TTargetCADForm", 10s);
  ASSERT_NE(dialog, nullptr);
  Click(GetDlgItem(dialog, strip::kTargetButton2));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }, 10s));
  // Without a message filter registered the program still closes and keeps its settings.
  Close();
  EXPECT_THAT(ReadFile(ini), HasSubstr("ProgId=BricscadApp.AcadApplication\r\n"));
}

TEST_F(Zelm3Test, AReadOnlySettingsFolderReportsTheFileAtExit) {
  WriteFile(targets, "Mine\tBricscadApp.AcadApplication\r\n");
  if (RunHostProgram("/usr/bin/chattr +i " + HostPathOf(folder)) != 0) GTEST_SKIP() << "cannot lock the folder";
  Start();
  EXPECT_EQ(TextOf(strip), "ZELM-3K [ Mine ]");
  PostMessageW(strip, WM_CLOSE, 0, 0);
  HWND box = FindMessageBox(program->Id(), 20s);
  ASSERT_NE(box, nullptr);
  EXPECT_THAT(MessageBoxText(box), StartsWith("設定ファイルに書き込めません。"));
  EXPECT_THAT(MessageBoxText(box), HasSubstr("\nZ:"));  // the file's path on the second line
  EXPECT_THAT(MessageBoxText(box), HasSubstr("zelm3.ini"));
  ExpectOwnedByTheStrip(box, "settings-unwritable");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(program->Exited(20s));
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_EQ(ReadFile(targets), "Mine\tBricscadApp.AcadApplication\r\n");
}

// The stand-in CAD beside the strip, registered as SimCad.Application for the test's time.
class Zelm3WithCadTest : public Zelm3Test {
 protected:
  static constexpr const char* kProgId = "SimCad.Application";
  fs::path simcad = FromHostPath(ZELM_SIMCAD_EXE);
  fs::path drawing = FromHostPath(ZELM_EXAMPLE_DRAWING);  // a plate with four holes
  fs::path saved = folder / "out.dxf";
  fs::path report = folder / "report.json";
  std::unique_ptr<Program> cad;

  void SetUp() override {
    Zelm3Test::SetUp();
    ASSERT_EQ(RunHostProgram("\"" + simcad.string() + "\" /RegServer"), 0);
    WriteFile(ini, "[TargetCad]\r\nProgId=" + std::string(kProgId) + "\r\n[ZELM]\r\ndist=5\r\ndeg=10\r\n");
  }
  void TearDown() override {
    // A CAD the test left running is closed as a user would: killed while it serves, it would
    // leave its class object with Wine's RPC service, which hands that out to later clients.
    if (cad && !cad->Exited(0ms)) {
      if (HWND window = FindWindowOf(cad->Id(), L"", 10s)) PostMessageW(window, WM_CLOSE, 0, 0);
      cad->Exited(30s);
    }
    cad.reset();
    RunHostProgram("\"" + simcad.string() + "\" /UnregServer");
    Zelm3Test::TearDown();
  }

  void StartCad(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--drawing", drawing.string(), "--save-on-exit", saved.string(), "--report", report.string()});
    cad = std::make_unique<Program>(simcad, args, folder);
    ASSERT_TRUE(WaitFor([] { return IsObjectRunning(kProgId); }, 30s)) << "simcad.exe did not come up";
  }
  // Closes the CAD's window as a user would; it saves the drawing and its report.
  void CloseCad() {
    HWND window = FindWindowOf(cad->Id(), L"", 10s);
    ASSERT_NE(window, nullptr);
    EXPECT_THAT(TextOf(window), StartsWith("SimCad - "));
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(cad->Exited(30s)) << "simcad.exe did not exit";
    EXPECT_EQ(cad->ExitCode(), 0u);
  }
  bool RunCommand(int button, std::chrono::milliseconds finish = 60s) {
    return ClickAndWaitForCommand(strip, Control(button), 10s, finish);
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(Zelm3WithCadTest, EveryCommandButtonWorksAcrossProcesses) {
  StartCad({"--input", "select all", "--input", "pick 60,0", "--input", "select handles 34", "--input",
            "select handles 35"});
  Start();
  EXPECT_TRUE(RunCommand(strip::kButton30)) << "E_RECT";
  EXPECT_TRUE(RunCommand(strip::kButton23)) << "Z_ELMAR";
  EXPECT_TRUE(RunCommand(strip::kButton32)) << "OUTLINE-2";
  EXPECT_TRUE(RunCommand(strip::kButton28)) << "OUTLINE";
  EXPECT_EQ(FindMessageBox(program->Id(), 0ms), nullptr);
  // Both windows as the user sees them.
  ParkPointer();
  Sleep(700);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const Screenshot both = CaptureScreen(screen);
  fs::create_directories(HereFolder() / "screenshots");
  WritePng(HereFolder() / "screenshots" / "strip-and-cad.png", both.width, both.height, both.pixels);

  Close();
  EXPECT_THAT(ReadFile(ini), HasSubstr("[TargetCad]\r\nProgId=SimCad.Application\r\n"));
  EXPECT_THAT(ReadFile(ini), HasSubstr("dist=5\r\ndeg=10\r\n"));
  CloseCad();
  const std::string result = ReadFile(report);
  // The rectangle, the offset polyline, the traced outline of the hole 34 and the boundary
  // around the hole 35; both holes are erased.
  EXPECT_EQ(Count(result, "\"type\":\"LWPOLYLINE\""), 4) << result;
  EXPECT_THAT(result, HasSubstr("\"deleted\":[\"34\",\"35\"]"));
  EXPECT_THAT(result, HasSubstr("\"error\":null"));
  const std::string out = ReadFile(saved);
  const std::vector<Polyline> polylines = PolylinesIn(out);
  EXPECT_EQ(polylines.size(), 5u);
  EXPECT_EQ(Count(out, "\nCIRCLE\r\n") + Count(out, "\nCIRCLE\n"), 2);
  // OUTLINE's boundary follows the hole of radius 4 about (105, 15), all round.
  const auto outlinesHole = [](const Polyline& p) {
    if (!p.closed || p.vertices.size() < 2) return false;
    double west = 1e9, east = -1e9;
    for (const auto& [x, y] : p.vertices) {
      if (std::abs(std::hypot(x - 105.0, y - 15.0) - 4.0) > 1e-6) return false;
      west = std::min(west, x);
      east = std::max(east, x);
    }
    return west < 105.0 && east > 105.0;
  };
  EXPECT_EQ(std::count_if(polylines.begin(), polylines.end(), outlinesHole), 1) << out;
}

TEST_F(Zelm3WithCadTest, ACadAnsweringRetryLaterIsWaitedFor) {
  StartCad({"--retry-later", "3", "--input", "select all"});
  Start();
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(RunCommand(strip::kButton30));
  EXPECT_GE(GetTickCount64() - start, 3000u);  // it did wait for the busy CAD
  EXPECT_EQ(FindMessageBox(program->Id(), 0ms), nullptr);
  Close();
  CloseCad();
  EXPECT_EQ(Count(ReadFile(report), "\"type\":\"LWPOLYLINE\""), 1);
}

// Clicks and keys that reach the strip while a command waits are dropped, not run once it is
// over.
TEST_F(Zelm3WithCadTest, InputDuringACommandIsDropped) {
  StartCad({"--retry-later", "3", "--input", "select all"});
  Start();
  ASSERT_NO_FATAL_FAILURE(StartCommand(strip::kButton30));
  // The user brings the strip back from the taskbar and clicks the CAD button, then presses
  // Space on the Z_ELMAR button.
  PostMessageW(strip, WM_SYSCOMMAND, SC_RESTORE, 0);
  Sleep(300);
  MouseClick(Control(strip::kButton1));
  PressKey(Control(strip::kButton23), VK_SPACE);
  // The CAD takes calls again three seconds after the command's first one; the command
  // ends, and what was queued meanwhile would have run by now.
  Sleep(7000);
  EXPECT_EQ(FindWindowOf(program->Id(), L"TTargetCADForm", 0ms), nullptr) << "a click was replayed";
  Close();
  CloseCad();
  const std::string result = ReadFile(report);
  EXPECT_EQ(Count(result, "\"type\":\"LWPOLYLINE\""), 1) << result;  // E_RECT's alone
}

// Closing the strip while a command waits on a slow CAD closes it once the command is over.
// The close is sent, as a task list's "end task" does, so it reaches the strip at once.
TEST_F(Zelm3WithCadTest, ACloseDuringACommandComesAtItsEnd) {
  StartCad({"--delay-calls", "0.5", "--input", "select all"});
  Start();
  ASSERT_NO_FATAL_FAILURE(StartCommand(strip::kButton30));
  Sleep(1000);
  DWORD_PTR unused = 0;
  EXPECT_NE(SendMessageTimeoutW(strip, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 10000, &unused), 0);
  ASSERT_TRUE(program->Exited(60s)) << "the close asked for during the command was lost";
  EXPECT_EQ(program->ExitCode(), 0u);
  CloseCad();
  EXPECT_EQ(Count(ReadFile(report), "\"type\":\"LWPOLYLINE\""), 1);  // the command went on to its end
}

// A CAD that answers "retry later" for long: the strip stays painted and answers while the
// command waits, says what it waits for, and ESC ends the wait as an error ends a command.
TEST_F(Zelm3WithCadTest, TheUserCanGiveUpWaitingForABusyCad) {
  StartCad({"--retry-later", "60", "--input", "select all"});
  Start();
  ASSERT_NO_FATAL_FAILURE(StartCommand(strip::kButton30));
  EXPECT_TRUE(WaitFor([&] { return TextOf(strip) == "LWP-Z_ELMAR - CAD の応答待ち (ESC で中止)"; }, 10s))
      << TextOf(strip);
  // It answers at once, again and again, while the command waits.
  for (int i = 0; i < 5; ++i) {
    DWORD_PTR unused = 0;
    EXPECT_NE(SendMessageTimeoutW(strip, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 300, &unused), 0) << i;
    Sleep(200);
  }
  // Brought back from the taskbar, it is painted.
  PostMessageW(strip, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsIconic(strip); }, 5s));
  const Screenshot shot = CaptureClient(strip, HereFolder() / "screenshots" / "strip-waiting-for-cad.png");
  EXPECT_EQ(shot.At(3, 5), kButtonFace);
  EXPECT_EQ(shot.At(4, 50), kShapeGrey);

  const ULONGLONG pressed = GetTickCount64();
  PressKey(strip, VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return TextOf(strip) == "LWP-Z_ELMAR"; }, 10s)) << TextOf(strip);
  EXPECT_LT(GetTickCount64() - pressed, 5000u);
  EXPECT_FALSE(IsIconic(strip));
  EXPECT_EQ(FindMessageBox(program->Id(), 1s), nullptr);  // silently, as E_RECT ends on any error
  Close();
  CloseCad();
  EXPECT_EQ(Count(ReadFile(report), "\"type\":\"LWPOLYLINE\""), 0);
}

// OUTLINE-2 shows what ended it before its selection: giving up on a busy CAD, said in
// Japanese in a box owned by the strip. Closing the strip gives up as well.
TEST_F(Zelm3WithCadTest, GivingUpOnOutline2IsShownAndClosingGivesUpToo) {
  StartCad({"--retry-later", "60"});
  Start();
  Click(Control(strip::kButton32));
  ASSERT_TRUE(WaitFor([&] { return TextOf(strip).find("CAD の応答待ち") != std::string::npos; }, 15s));
  PressKey(strip, VK_ESCAPE);
  HWND box = FindMessageBox(program->Id(), 10s);
  ASSERT_NE(box, nullptr);
  EXPECT_THAT(MessageBoxText(box), StartsWith("CAD の応答待ちを中止しました。"));
  EXPECT_THAT(MessageBoxText(box), HasSubstr("\nThe user stopped waiting for the busy CAD (0x8001010A)"));
  ExpectOwnedByTheStrip(box, "gave-up-waiting");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10s));

  Click(Control(strip::kButton30));
  ASSERT_TRUE(WaitFor([&] { return TextOf(strip).find("CAD の応答待ち") != std::string::npos; }, 15s));
  PostMessageW(strip, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program->Exited(10s)) << "closing the strip did not end the wait";
  EXPECT_EQ(program->ExitCode(), 0u);
  EXPECT_THAT(ReadFile(ini), HasSubstr("ProgId=SimCad.Application\r\n"));
}

// A CAD known only through the running object table under a ProgID of the test's own: it is
// killed during a command, which leaves a stale entry in that table behind.
TEST_F(Zelm3Test, ACadThatDiesDuringACommandEndsItSilently) {
  const OwnTarget target = TargetOfOwn("Dying");
  const CLSID& clsid = target.clsid;
  const std::string& progId = target.progId;
  const fs::path busyCad = HereFolder() / "zelm_busy_cad.exe";
  const auto startCad = [&](const std::vector<std::string>& args) {
    auto cad = std::make_unique<Program>(busyCad, args, folder);
    EXPECT_TRUE(WaitFor([&] { return IsObjectRunning(progId); }, 30s)) << "the CAD did not come up";
    return cad;
  };
  // Busy for a minute: the command waits in its first call to the CAD, and the CAD dies.
  const std::string drawing = FromHostPath(ZELM_EXAMPLE_DRAWING).string();
  auto cad = startCad({ClsidText(clsid), "60000", drawing, "select all"});
  Start();
  ASSERT_NO_FATAL_FAILURE(StartCommand(strip::kButton30));
  Sleep(1500);
  cad->Kill();
  EXPECT_TRUE(WaitFor([&] { return !IsIconic(strip); }, 30s)) << "the strip did not come back";
  EXPECT_EQ(FindMessageBox(program->Id(), 2s), nullptr);

  // The strip still works: a CAD started anew gets its rectangle.
  cad = startCad({ClsidText(clsid), "0", drawing, "select all"});
  const Variant modelSpace = GetActiveObjectByProgId(progId).Get("ActiveDocument").Get("ModelSpace");
  const int before = modelSpace.Get("Count").ToInt();
  EXPECT_TRUE(ClickAndWaitForCommand(strip, Control(strip::kButton30), 10s, 60s));
  EXPECT_EQ(modelSpace.Get("Count").ToInt(), before + 1);
  EXPECT_EQ(FindMessageBox(program->Id(), 0ms), nullptr);
  Close();
}

// OUTLINE-2 shows the errors before its selection. A CAD that dies meanwhile is told in
// Japanese, with the technical code below, in a box above every window, owned by the strip.
TEST_F(Zelm3Test, ACadThatDiesDuringOutline2IsToldInJapanese) {
  const OwnTarget target = TargetOfOwn("Dying");
  const CLSID& clsid = target.clsid;
  const std::string& progId = target.progId;
  Program cad(HereFolder() / "zelm_busy_cad.exe",
              {ClsidText(clsid), "60000", FromHostPath(ZELM_EXAMPLE_DRAWING).string()}, folder);
  ASSERT_TRUE(WaitFor([&] { return IsObjectRunning(progId); }, 30s)) << "the CAD did not come up";
  Start();
  Click(Control(strip::kButton32));
  Sleep(3000);  // the command waits for the busy CAD
  EXPECT_EQ(FindMessageBox(program->Id(), 0ms), nullptr);
  cad.Kill();
  HWND box = FindMessageBox(program->Id(), 30s);
  ASSERT_NE(box, nullptr);
  const std::string text = MessageBoxText(box);
  EXPECT_THAT(text, StartsWith("CAD との接続が切れました。"));
  const std::size_t lineBreak = text.find('\n');
  ASSERT_NE(lineBreak, std::string::npos) << text;
  EXPECT_THAT(text.substr(lineBreak), HasSubstr("(0x800706BA)"));
  ExpectOwnedByTheStrip(box, "cad-connection-lost");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10s));
  Close();
}

// The narrow edits show their whole value when they do not have the focus, and keep it as
// typed; the labels show their whole captions.
TEST_F(Zelm3Test, EditsAndLabelsShowWhatTheyHold) {
  WriteFile(ini, "[ZELM]\r\ndist=12.345\r\ndeg=1\r\n");
  Start();
  // The first character right of the edit's left edge, the last one left of its right edge;
  // what is wrong, or nothing.
  const auto cutOff = [](HWND edit) -> std::string {
    const int n = static_cast<int>(WideFromUtf8(TextOf(edit)).size());
    RECT client;
    GetClientRect(edit, &client);
    const LRESULT first = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
    const LRESULT last = SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(n - 1), 0);
    if (n < 2 || first == -1 || last == -1)
      return "no positions: " + std::to_string(n) + " " + std::to_string(first) + " " + std::to_string(last);
    const int firstX = static_cast<short>(LOWORD(first));
    const int lastX = static_cast<short>(LOWORD(last));
    const int oneCharacter = (lastX - firstX) / (n - 1);
    if (firstX >= 0 && lastX + oneCharacter <= client.right) return {};
    return "first at " + std::to_string(firstX) + ", last at " + std::to_string(lastX) + ", width " +
           std::to_string(client.right);
  };
  EXPECT_EQ(cutOff(Control(strip::kEdit1)), "") << TextOf(Control(strip::kEdit1));
  // Typed into the division edit, then the focus moves on.
  ASSERT_TRUE(TabTo(strip::kEdit2));
  SetTextOf(Control(strip::kEdit2), "");
  for (const char c : std::string("7.5")) PostMessageW(Control(strip::kEdit2), WM_CHAR, static_cast<WPARAM>(c), 1);
  ASSERT_TRUE(WaitFor([&] { return TextOf(Control(strip::kEdit2)) == "7.5"; }, 5s));
  PressKey(Control(strip::kEdit2), VK_TAB);
  ASSERT_TRUE(WaitFor([&] { return Focus() != Control(strip::kEdit2); }, 5s));
  EXPECT_EQ(cutOff(Control(strip::kEdit2)), "") << TextOf(Control(strip::kEdit2));
  // The labels' captions fit them in the strip's font.
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  const HGDIOBJ old = SelectObject(dc, font);
  for (const int label : {strip::kLabel1, strip::kLabel2}) {
    const std::wstring caption = WideFromUtf8(TextOf(Control(label)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    RECT client;
    GetClientRect(Control(label), &client);
    EXPECT_LE(extent.cx, client.right) << TextOf(Control(label));
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  CaptureClient(strip, HereFolder() / "screenshots" / "strip-edits.png");
  Close();
  EXPECT_THAT(ReadFile(ini), HasSubstr("dist=12.345\r\ndeg=7.5\r\n"));
}

// A button under the pointer shows it in the dark theme.
TEST_F(Zelm3Test, ButtonsShowThePointerOverThem) {
  constexpr std::uint32_t kButtonHover = 0x555560;
  Start();
  RECT button;
  GetWindowRect(Control(strip::kButton28), &button);
  const auto face = [&] { return CaptureScreen(button).At(2, 2); };  // inside the frame, outside the focus mark
  ParkPointer();
  ASSERT_TRUE(WaitFor([&] { return face() == kButtonFace; }, 10s)) << std::hex << face();
  MovePointer((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  EXPECT_TRUE(WaitFor([&] { return face() == kButtonHover; }, 10s)) << "no hover state: " << std::hex << face();
  const Screenshot shot = CaptureScreen(button);
  WritePng(HereFolder() / "screenshots" / "button-hover.png", shot.width, shot.height, shot.pixels);
  ParkPointer();
  EXPECT_TRUE(WaitFor([&] { return face() == kButtonFace; }, 10s)) << "the hover state stays";
  Close();
}

// The keyboard as a user has it: Tab goes round the strip's own controls and never into the
// panel that cannot be seen; Enter on a focused command button runs it as Space does. The
// panel's handlers still answer its controls' commands.
TEST_F(Zelm3WithCadTest, TheKeyboardStaysOnTheStripAndThePanelStillAnswers) {
  StartCad({"--input", "point 0,0", "--input", "point 0,5"});
  Start();
  const auto focus = [&] { return Focus(); };
  ASSERT_TRUE(TabTo(strip::kButton23));

  std::vector<int> visited;
  for (int i = 0; i < 25; ++i) {
    const HWND before = focus();
    PressKey(before, VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return focus() != before; }, 2s)) << "Tab did not move on from " << GetDlgCtrlID(before);
    visited.push_back(GetDlgCtrlID(focus()));
  }
  for (const int id : visited) EXPECT_LT(ClientRectOf(Control(id)).top, 54) << id;
  EXPECT_EQ(visited[9], strip::kButton23);  // round after the strip's ten stops

  // Enter on the CAD button opens the target dialog.
  ASSERT_TRUE(TabTo(strip::kButton1));
  PressKey(focus(), VK_RETURN);
  HWND dialog = FindWindowOf(program->Id(), L"TTargetCADForm", 10s);
  ASSERT_NE(dialog, nullptr) << "Enter did not run the focused button";
  Click(GetDlgItem(dialog, strip::kTargetButton2));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }, 10s));

  // Caption: the application's names into the log, without minimising the strip.
  SendCommand(strip, 1002);
  EXPECT_TRUE(WaitFor([&] { return TextOf(Control(strip::kMemo1)).find("docs.Count = 1") != std::string::npos; }, 30s))
      << TextOf(Control(strip::kMemo1));
  // Angle and distance between two points: the CAD's two answers, then the message box.
  SendCommand(strip, 1015);
  HWND box = FindMessageBox(program->Id(), 30s);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "ang=90.000, dist= 5.000");
  PostMessageW(box, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return FindMessageBox(program->Id(), 0ms) == nullptr; }, 10s));
  Close();
  CloseCad();
  // Nothing but the probes ran: no circle was drawn.
  EXPECT_EQ(Count(ReadFile(report), "\"type\":\"CIRCLE\""), 0);
}

}  // namespace
}  // namespace zelm
