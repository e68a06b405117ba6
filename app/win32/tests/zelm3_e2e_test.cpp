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

  // Tab order: the strip's controls, then the hidden development panel below the client area.
  std::vector<int> order;
  HWND at = Control(strip::kButton23);
  for (int i = 0; i < 60 && at; ++i) {
    order.push_back(GetDlgCtrlID(at));
    const RECT r = ClientRectOf(at);
    if (order.size() > 10) {
      EXPECT_GE(r.top, 64) << order.back();
      EXPECT_TRUE(IsWindowEnabled(at));
    }
    at = GetNextDlgTabItem(strip, at, FALSE);
    if (at == Control(strip::kButton23)) break;
  }
  const std::vector<int> stripOrder = {strip::kButton23,  strip::kEdit1,    strip::kCheckBox4, strip::kButton28,
                                       strip::kCheckBox3, strip::kButton32, strip::kEdit2,     strip::kCheckBox5,
                                       strip::kButton30,  strip::kButton1};
  ASSERT_GE(order.size(), stripOrder.size() + 32);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 10), stripOrder);
  EXPECT_EQ(order[10], 1002);  // Button2 "Caption" opens the panel
  EXPECT_EQ(order[11], strip::kMemo1);
  EXPECT_EQ(TextOf(Control(strip::kMemo1)), "Memo1");
  // A panel button runs its handler. The default target is not installed here and the probe
  // frame has no guard: the error box says why, and the log keeps its text.
  Click(Control(1002));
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
  EXPECT_EQ(TextOf(strip), "ZELM-3K [ Other ]");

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

TEST_F(Zelm3Test, CommandsDoNothingWhenTheCadIsNotRunning) {
  CLSID clsid{};
  ASSERT_EQ(CoCreateGuid(&clsid), S_OK);
  const std::string progId = "ZelmE2E.Idle" + std::to_string(clsid.Data1);
  const ProgIdRegistration registration(progId, clsid);
  WriteFile(ini, "[TargetCad]\r\nProgId=" + progId + "\r\n");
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
  EXPECT_THAT(MessageBoxText(box), HasSubstr("Nobody.Application"));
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
  EXPECT_THAT(MessageBoxText(box), HasSubstr("Unable to write to"));
  EXPECT_THAT(MessageBoxText(box), HasSubstr("zelm3.ini"));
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
  SetCursorPos(0, 0);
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

// A CAD known only through the running object table under a ProgID of the test's own: it is
// killed during a command, which leaves a stale entry in that table behind.
TEST_F(Zelm3Test, ACadThatDiesDuringACommandEndsItSilently) {
  CLSID clsid{};
  ASSERT_EQ(CoCreateGuid(&clsid), S_OK);
  const std::string progId = "ZelmE2E.Dying" + std::to_string(clsid.Data1);
  const ProgIdRegistration registration(progId, clsid);
  WriteFile(ini, "[TargetCad]\r\nProgId=" + progId + "\r\n");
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
  IconicWatch watch(strip);
  Click(Control(strip::kButton30));
  ASSERT_TRUE(WaitFor([&] { return watch.SeenIconic(); }, 10s));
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

// The hidden development panel, reached as its maintainers reach it: Tab moves the focus
// down the tab order, Space presses the focused button.
TEST_F(Zelm3WithCadTest, HiddenPanelButtonsArePressedWithTabAndSpace) {
  StartCad({"--input", "point 0,0", "--input", "point 0,5"});
  Start();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(strip, nullptr);
  const auto focus = [&] { return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr; };
  const auto key = [&](WPARAM vk) {
    HWND at = focus();
    PostMessageW(at, WM_KEYDOWN, vk, 1);
    PostMessageW(at, WM_KEYUP, vk, 0xC0000001);
  };
  const auto tabTo = [&](int id) {
    for (int i = 0; i < 60 && focus() != Control(id); ++i) {
      const HWND before = focus();
      key(VK_TAB);
      WaitFor([&] { return focus() != before; }, 2s);
    }
    return focus() == Control(id);
  };
  SetForegroundWindow(strip);
  SetFocus(Control(strip::kButton23));
  ASSERT_TRUE(WaitFor([&] { return focus() != nullptr; }, 10s));

  // Caption: the application's names into the log, without minimising the strip.
  ASSERT_TRUE(tabTo(1002));
  key(VK_SPACE);
  EXPECT_TRUE(WaitFor([&] { return TextOf(Control(strip::kMemo1)).find("docs.Count = 1") != std::string::npos; }, 30s))
      << TextOf(Control(strip::kMemo1));

  // Angle and distance between two points: the CAD's two answers, then the message box.
  ASSERT_TRUE(tabTo(1015));
  key(VK_SPACE);
  HWND box = FindMessageBox(program->Id(), 30s);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "ang=90.000, dist= 5.000");
  PostMessageW(box, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return FindMessageBox(program->Id(), 0ms) == nullptr; }, 10s));
  Close();
  CloseCad();
}

}  // namespace
}  // namespace zelm
