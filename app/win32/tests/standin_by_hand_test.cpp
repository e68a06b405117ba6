// The strip and the stand-in CAD used by hand, under Wine on a virtual display: the mouse and
// the keys come from the X server (xdotool), as a person's would, and no prompt is scripted.
#include <windows.h>
#include <dlgs.h>
#include <objbase.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "app/win32/strip_ids.h"
#include "app/win32/tests/desktop_driver.h"
#include "app/win32/tests/png_writer.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"
#include "simcad/document.h"
#include "simcad/view_mapping.h"

namespace zelm {
namespace {

using namespace test;
using simcad::Pixel;
using simcad::Vec2;
using simcad::ViewMapping;
using ::testing::HasSubstr;

constexpr const char* kProgId = "SimCad.Application";

// The entities of a saved drawing, read back by the stand-in's own reader.
std::vector<simcad::Entity> EntitiesIn(const fs::path& dxf) {
  simcad::SimDocument doc;
  doc.Open(dxf);
  return doc.drawing().modelSpace;
}

int LinesIn(const fs::path& dxf) {
  int n = 0;
  for (const simcad::Entity& e : EntitiesIn(dxf)) n += std::holds_alternative<simcad::Line>(e.shape);
  return n;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ByHandTest : public ::testing::Test {
 protected:
  fs::path folder = HereFolder() /
                    ("by-hand-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path simcadExe = FromHostPath(ZELM_SIMCAD_EXE);
  fs::path saved = folder / "out.dxf";
  fs::path report = folder / "report.json";
  std::unique_ptr<Program> cad;
  std::unique_ptr<Program> strip;
  HWND cadWindow = nullptr;
  HWND view = nullptr;
  HWND stripWindow = nullptr;

  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(RunHostProgram("/usr/bin/xdotool version"), 0) << "xdotool is missing";
    ASSERT_EQ(RunHostProgram("\"" + simcadExe.string() + "\" /RegServer"), 0);
  }
  void TearDown() override {
    // Closed as a user would where a test left them running: a CAD that is killed leaves its
    // class registered with COM, and later tests would find a dead server.
    for (const auto& [program, window] : {std::pair{strip.get(), stripWindow}, std::pair{cad.get(), cadWindow}})
      if (program && window && !program->Exited()) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        program->Exited(10s);
      }
    strip.reset();
    cad.reset();
    RunHostProgram("\"" + simcadExe.string() + "\" /UnregServer");
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // The CAD with the example drawing (or `drawing`) and no scripted answers, saving on exit
  // unless told not to; a prompt left unanswered by a failing test ends after a minute.
  void StartCad(const fs::path& drawing = FromHostPath(ZELM_EXAMPLE_DRAWING), bool saveOnExit = true) {
    std::vector<std::string> args{"--drawing", drawing.string(), "--report", report.string(), "--prompt-timeout", "60"};
    if (saveOnExit) args.insert(args.end(), {"--save-on-exit", saved.string()});
    cad = std::make_unique<Program>(simcadExe, args, folder);
    ASSERT_TRUE(WaitFor([] { return IsObjectRunning(kProgId); }, 30s)) << "simcad.exe did not come up";
    cadWindow = FindWindowOf(cad->Id(), L"SimCadWindow", 10s);
    ASSERT_NE(cadWindow, nullptr);
    view = FindWindowExW(cadWindow, nullptr, L"SimCadView", nullptr);
    ASSERT_NE(view, nullptr);
  }
  // The strip beside it, aimed at it.
  void StartStrip() {
    fs::copy_file(HereFolder() / "zelm3.exe", folder / "zelm3.exe");
    WriteFile(folder / "zelm3.ini",
              "[TargetCad]\r\nProgId=" + std::string(kProgId) + "\r\n[ZELM]\r\ndist=5\r\ndeg=10\r\n");
    strip = std::make_unique<Program>(folder / "zelm3.exe", std::vector<std::string>{}, folder);
    stripWindow = FindWindowOf(strip->Id(), L"TZELM_Form", 30s);
    ASSERT_NE(stripWindow, nullptr);
    // Out of the CAD's way, at the right of the screen.
    RECT r;
    GetWindowRect(stripWindow, &r);
    SetWindowPos(stripWindow, nullptr, GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left) - 10, 10, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void CloseCad() {
    PostMessageW(cadWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(cad->Exited(30s)) << "simcad.exe did not exit";
    EXPECT_EQ(cad->ExitCode(), 0u);
  }

  // Where the drawing's point lies on the screen, from the view the CAD reports.
  POINT ScreenOf(Vec2 p) {
    const Variant doc = GetActiveObjectByProgId(kProgId).Get("ActiveDocument");
    const std::vector<double> centre = doc.Call("GetVariable", "VIEWCTR").ToDoubles();
    const double size = doc.Call("GetVariable", "VIEWSIZE").ToDouble();
    RECT client;
    GetClientRect(view, &client);
    const ViewMapping mapping(Vec2{centre[0], centre[1]}, client.bottom / size, client.right, client.bottom);
    const Pixel px = mapping.ToPixel(p);
    POINT at{static_cast<LONG>(std::lround(px.x)), static_cast<LONG>(std::lround(px.y))};
    ClientToScreen(view, &at);
    return at;
  }
  static void Xdo(const std::string& args) {
    ASSERT_EQ(RunHostProgram("/usr/bin/xdotool " + args), 0) << args;
    Sleep(150);
  }
  // The CAD's application in this test's apartment, for calls made while the test drives the
  // mouse: they wait in the CAD for the user.
  static Variant Application() { return GetActiveObjectByProgId(kProgId); }
  std::string Title() const { return TextOf(cadWindow); }
  // The keyboard to the CAD's window, as a window manager gives it to the window clicked.
  static void FocusCad() { Xdo("search --sync --name \"^SimCad - \" windowfocus --sync"); }
  // A point typed at a prompt while a program waits in a COM call for its answer: key by key,
  // with the keys that end it, by one xdotool. (xdotool's typing remaps keys as it goes, and
  // under Wine that can stall the waiting program; keys of two xdotools in a row may arrive out
  // of order.)
  static void TypePoint(const std::string& text, const std::string& then) {
    std::string keys;
    for (const char c : text)
      keys += c == ',' ? " comma" : c == '.' ? " period" : c == '-' ? " minus" : " " + std::string(1, c);
    Xdo("key --delay 50" + keys + " " + then);
  }
  // LINE from 1,2 to 3,4 typed on the CAD's command line, the drawing thereby changed.
  static void TypeALine() {
    Xdo("type --delay 50 LINE");
    Xdo("key Return");
    Xdo("type --delay 50 1,2");
    Xdo("key Return");
    Xdo("type --delay 50 3,4");
    Xdo("key Return Return");
  }
  static void MoveTo(POINT p) { Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)); }
  static void ClickAt(POINT p) {
    MoveTo(p);
    Xdo("click 1");
  }
  // The prompt that waits in the CAD's view, empty when none does.
  std::string WaitingPrompt() const { return TextOf(view); }
  bool PromptWaits(std::chrono::milliseconds timeout = 20s) const {
    return WaitFor([&] { return !WaitingPrompt().empty(); }, timeout);
  }
  // A command button pressed on the strip; true once its first prompt waits in the CAD.
  bool Press(int button) {
    Click(GetDlgItem(stripWindow, button));
    return PromptWaits();
  }
  bool CommandEnded() const {
    return WaitFor([&] { return WaitingPrompt().empty() && !IsIconic(stripWindow); }, 60s);
  }
  void Shot(const std::string& name) {
    Sleep(400);
    RECT r;
    GetWindowRect(cadWindow, &r);
    const Screenshot s = CaptureScreen(r);
    fs::create_directories(HereFolder() / "screenshots");
    WritePng(HereFolder() / "screenshots" / (name + ".png"), s.width, s.height, s.pixels);
  }
};

// Each command of the strip run with the mouse alone, and its results saved by the CAD.
TEST_F(ByHandTest, EveryCommandRunsWithTheMouseAlone) {
  StartCad();
  StartStrip();

  // Z_ELMAR: the plate's outline picked by a click on its lower edge.
  const POINT edge = ScreenOf(Vec2{60, 0});
  ASSERT_TRUE(Press(strip::kButton23)) << "Z_ELMAR asked nothing";
  MoveTo(POINT{edge.x + 3, edge.y - 20});
  MoveTo(edge);
  Shot("pick");
  Xdo("click 1");
  ASSERT_TRUE(CommandEnded()) << "Z_ELMAR";

  // The offset outline reaches past the view: the wheel zooms out about the plate's middle.
  MoveTo(ScreenOf(Vec2{60, 40}));
  Xdo("click 5");
  Xdo("click 5");
  Sleep(300);

  // E_RECT: a window dragged from left to right around the plate, then Enter.
  const POINT topLeft = ScreenOf(Vec2{-10, 90});
  const POINT bottomRight = ScreenOf(Vec2{130, -10});
  ASSERT_TRUE(Press(strip::kButton30)) << "E_RECT asked nothing";
  MoveTo(topLeft);
  Xdo("mousedown 1");
  MoveTo(POINT{(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2});
  MoveTo(bottomRight);
  Shot("window-selection");
  Xdo("mouseup 1");
  Xdo("key Return");
  ASSERT_TRUE(CommandEnded()) << "E_RECT";

  // OUTLINE-2: the hole at the lower left taken by a crossing dragged from right to left over
  // its edge, a right click ends the selection.
  const POINT crossFrom = ScreenOf(Vec2{21, 17});
  const POINT crossTo = ScreenOf(Vec2{17, 13});
  ASSERT_TRUE(Press(strip::kButton32)) << "OUTLINE-2 asked nothing";
  MoveTo(crossFrom);
  Xdo("mousedown 1");
  MoveTo(POINT{crossFrom.x - 5, crossFrom.y + 5});
  MoveTo(crossTo);
  Shot("crossing-selection");
  Xdo("mouseup 1");
  Xdo("click 3");
  ASSERT_TRUE(CommandEnded()) << "OUTLINE-2";

  // OUTLINE: the hole at the lower right clicked, Enter ends the selection.
  ASSERT_TRUE(Press(strip::kButton28)) << "OUTLINE asked nothing";
  ClickAt(ScreenOf(Vec2{109, 15}));
  Xdo("key Return");
  ASSERT_TRUE(CommandEnded()) << "OUTLINE";
  SetCursorPos(0, 0);
  Shot("result");

  CloseCad();
  const std::string result = ReadFile(report);
  // The offset outline, the rectangle, the traced outline of the hole 34 and the boundary
  // around the hole 35; both holes are erased.
  EXPECT_EQ(CountOf(result, "\"type\":\"LWPOLYLINE\""), 4) << result;
  EXPECT_THAT(result, HasSubstr("\"deleted\":[\"34\",\"35\"]"));
  // The rectangle encloses the plate and its offset outline: 5 beyond the plate on each side.
  bool rectangle = false;
  for (const simcad::Entity& e : EntitiesIn(saved))
    if (const auto* p = std::get_if<simcad::LwPolyline>(&e.shape); p && p->closed && p->vertices.size() == 4) {
      const simcad::LwVertex& low = p->vertices[0];
      const simcad::LwVertex& high = p->vertices[2];
      rectangle = rectangle || (std::abs(low.x + 5) < 1e-6 && std::abs(low.y + 5) < 1e-6 &&
                                std::abs(high.x - 125) < 1e-6 && std::abs(high.y - 85) < 1e-6);
    }
  EXPECT_TRUE(rectangle);
}

// ESC at a prompt ends the command: nothing is drawn.
TEST_F(ByHandTest, EscapeAtAPromptEndsTheCommand) {
  StartCad();
  StartStrip();
  ASSERT_TRUE(Press(strip::kButton30));
  ClickAt(ScreenOf(Vec2{11, 15}));  // a hole selected, then the selection cancelled
  Xdo("key Escape");
  ASSERT_TRUE(CommandEnded());
  CloseCad();
  EXPECT_THAT(ReadFile(report), HasSubstr("\"created\":[],\"deleted\":[]"));
}

// The command line typed by hand, a point clicked into it, and the wheel's zoom.
TEST_F(ByHandTest, CommandLineTakesTypedAndClickedPointsAndTheWheelZooms) {
  StartCad();
  const POINT centre = ScreenOf(Vec2{60, 40});
  ClickAt(centre);  // a click with no command running does nothing
  FocusCad();
  Xdo("type --delay 50 LINE");
  Xdo("key Return");
  Xdo("type --delay 50 0,0");
  Xdo("key Return");
  Xdo("type --delay 50 10,10");
  Xdo("key space Return");  // Space ends an input as Enter does
  Xdo("type --delay 50 CIRCLE");
  Xdo("key Return");
  const POINT clicked = ScreenOf(Vec2{60, 40});
  ClickAt(clicked);
  Xdo("type --delay 50 5");
  Xdo("key Return");
  // The up arrow brings back the last line: a second circle at a typed centre.
  Xdo("key Up Up");
  Xdo("key Return");
  Xdo("type --delay 50 30,40");
  Xdo("key Return");
  Xdo("type --delay 50 2");
  Xdo("key Return");

  // The wheel zooms in about the cursor: the picture changes, and the point under the cursor stays.
  RECT area;
  GetClientRect(view, &area);
  MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&area), 2);
  const double sizeBefore =
      GetActiveObjectByProgId(kProgId).Get("ActiveDocument").Call("GetVariable", "VIEWSIZE").ToDouble();
  MoveTo(clicked);
  Sleep(300);
  const Screenshot before = CaptureScreen(area);
  Xdo("click 4");
  Xdo("click 4");
  Sleep(500);
  const Screenshot after = CaptureScreen(area);
  int changed = 0;
  for (std::size_t i = 0; i < before.pixels.size(); ++i) changed += before.pixels[i] != after.pixels[i];
  EXPECT_GT(changed, 500);
  const double sizeAfter =
      GetActiveObjectByProgId(kProgId).Get("ActiveDocument").Call("GetVariable", "VIEWSIZE").ToDouble();
  EXPECT_NEAR(sizeAfter, sizeBefore / 1.25 / 1.25, sizeBefore * 1e-6);
  const POINT stays = ScreenOf(Vec2{60, 40});
  EXPECT_LE(std::abs(stays.x - clicked.x), 1);
  EXPECT_LE(std::abs(stays.y - clicked.y), 1);
  Shot("typed-line-and-circles");

  CloseCad();
  // One drawing-unit pixel at most away from where the centre was clicked.
  const double pixel = sizeBefore / (area.bottom - area.top);
  bool line = false;
  std::vector<std::pair<double, double>> circles;  // radius, distance of the centre from (60, 40)
  for (const simcad::Entity& e : EntitiesIn(saved)) {
    if (const auto* l = std::get_if<simcad::Line>(&e.shape))
      line = line || (*l == simcad::Line{{0, 0, 0}, {10, 10, 0}});
    if (const auto* c = std::get_if<simcad::Circle>(&e.shape))
      circles.emplace_back(c->radius, std::hypot(c->center.x - 60, c->center.y - 40));
  }
  EXPECT_TRUE(line);
  ASSERT_EQ(circles.size(), 6u);  // the four holes and the two drawn
  EXPECT_EQ(circles[4].first, 5.0);
  EXPECT_LE(circles[4].second, pixel);
  EXPECT_EQ(circles[5].first, 2.0);
  EXPECT_EQ(circles[5].second, 30.0);
}

// The strip's crossing probe (a button of its development panel) asks for a point and then
// the opposite corner: the point is clicked, with its rubber band from the base point, and
// the corner typed; the probe shows both.
TEST_F(ByHandTest, PointsAreClickedOrTyped) {
  StartCad();
  StartStrip();
  const POINT target = ScreenOf(Vec2{30, 40});
  RECT client;
  GetClientRect(view, &client);
  const double pixel = Application().Get("ActiveDocument").Call("GetVariable", "VIEWSIZE").ToDouble() / client.bottom;
  ASSERT_TRUE(Press(1012)) << "the probe asked nothing";
  const std::string first = WaitingPrompt();
  MoveTo(POINT{target.x + 40, target.y + 30});
  MoveTo(target);
  Xdo("click 1");
  ASSERT_TRUE(WaitFor([&] { return !WaitingPrompt().empty() && WaitingPrompt() != first; }, 20s));
  MoveTo(ScreenOf(Vec2{60, 10}));
  Shot("corner-with-rubber-band");
  FocusCad();
  TypePoint("12.5,-7", "Return");
  HWND box = FindMessageBox(strip->Id(), 30s);
  ASSERT_NE(box, nullptr);
  double x = 0, y = 0;
  char corner[64] = {};
  ASSERT_EQ(std::sscanf(MessageBoxText(box).c_str(), "%lf, %lf\n%63[^\n]", &x, &y, corner), 3) << MessageBoxText(box);
  EXPECT_NEAR(x, 30, pixel);
  EXPECT_NEAR(y, 40, pixel);
  EXPECT_STREQ(corner, "12.5, -7");
  PostMessageW(box, WM_CLOSE, 0, 0);
  CloseCad();
}

// The title marks a changed drawing; Ctrl+S saves it in its file and the mark goes; closing
// with changes asks first.
TEST_F(ByHandTest, SavingClearsTheChangedMarkAndClosingWithChangesAsks) {
  const fs::path drawing = folder / "plate.dxf";
  fs::copy_file(FromHostPath(ZELM_EXAMPLE_DRAWING), drawing);
  const int lines = LinesIn(drawing);
  StartCad(drawing, false);
  EXPECT_EQ(Title(), "SimCad - plate.dxf");
  FocusCad();
  TypeALine();
  EXPECT_TRUE(WaitFor([&] { return Title() == "SimCad - plate.dxf *"; }, 10s)) << Title();
  Xdo("key ctrl+s");
  EXPECT_TRUE(WaitFor([&] { return Title() == "SimCad - plate.dxf"; }, 10s)) << Title();
  EXPECT_EQ(LinesIn(drawing), lines + 1);

  Xdo("type --delay 50 ERASE");
  Xdo("key Return");
  Xdo("type --delay 50 L");
  Xdo("key Return Return");
  EXPECT_TRUE(WaitFor([&] { return Title() == "SimCad - plate.dxf *"; }, 10s)) << Title();
  PostMessageW(cadWindow, WM_CLOSE, 0, 0);
  HWND box = FindMessageBox(cad->Id(), 10s);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "Save changes to plate.dxf?");
  PostMessageW(box, WM_COMMAND, IDNO, 0);
  ASSERT_TRUE(cad->Exited(30s));
  EXPECT_EQ(cad->ExitCode(), 0u);
  EXPECT_EQ(LinesIn(drawing), lines + 1);  // the erase was not saved
}

// The file name field of a common Open or Save As dialog: the edit inside the combo box of the
// dialogs of today (its id is the combo's), a plain edit in the older ones.
HWND FileNameField(HWND dialog) {
  HWND found = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM result) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (GetDlgCtrlID(child) != cmb13 || std::wstring_view(name) != L"Edit") return TRUE;
        *reinterpret_cast<HWND*>(result) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found ? found : GetDlgItem(dialog, edt1);
}

// Save As and Open go through the common dialogs, also into a folder named in Japanese with a
// space; the title follows the file, and the drawing opened is the one saved.
TEST_F(ByHandTest, SaveAsAndOpenGoThroughTheFileDialogs) {
  const fs::path drawing = folder / "plate.dxf";
  fs::copy_file(FromHostPath(ZELM_EXAMPLE_DRAWING), drawing);
  const fs::path japanese = folder / fs::path(L"図面 フォルダ");
  fs::create_directories(japanese);
  const fs::path copy = japanese / "other.dxf";
  const int lines = LinesIn(drawing);
  StartCad(drawing, false);
  const auto modelSpaceCount = [] {
    return Application().Get("ActiveDocument").Get("ModelSpace").Get("Count").ToInt();
  };
  const int count = modelSpaceCount();
  FocusCad();
  TypeALine();
  ASSERT_TRUE(WaitFor([&] { return Title() == "SimCad - plate.dxf *"; }, 10s)) << Title();

  // File > Save As..., a name typed into the dialog, Enter.
  Xdo("key alt+f");
  Xdo("key a");
  HWND dialog = FindWindowOf(cad->Id(), L"#32770", 20s);
  ASSERT_NE(dialog, nullptr) << "no Save As dialog";
  ASSERT_NE(FileNameField(dialog), nullptr);
  SetTextOf(FileNameField(dialog), Utf8FromWide(copy.wstring()));
  Xdo("key Return");
  EXPECT_TRUE(WaitFor([&] { return Title() == "SimCad - other.dxf"; }, 20s)) << Title();
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(LinesIn(copy), lines + 1);
  EXPECT_EQ(LinesIn(drawing), lines);  // the first file is left as it was

  // Ctrl+O back to the first drawing, then to the copy in the Japanese folder.
  for (const auto& [path, title, expected] :
       {std::tuple{drawing, "SimCad - plate.dxf", count}, std::tuple{copy, "SimCad - other.dxf", count + 1}}) {
    FocusCad();
    Xdo("key ctrl+o");
    dialog = FindWindowOf(cad->Id(), L"#32770", 20s);
    ASSERT_NE(dialog, nullptr) << "no Open dialog";
    SetTextOf(FileNameField(dialog), Utf8FromWide(path.wstring()));
    Xdo("key Return");
    EXPECT_TRUE(WaitFor([&, title = title] { return Title() == title; }, 20s)) << Title();
    EXPECT_EQ(modelSpaceCount(), expected);
  }
  CloseCad();
}

}  // namespace
}  // namespace zelm
