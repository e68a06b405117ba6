// The probes of the automation interface and the measuring tools on the stand-in CAD.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "devpanel/panel.h"
#include "devpanel/tests/panel_host.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using panel_test::PanelRun;
using panel_test::Polyline;

constexpr double kPi = 3.141592653589793;

// Runs every registered handler with the connection aimed at a ProgId that the registry lists only
// as installed. Each handler must leave the memo as it was and create nothing.
TEST(PanelProbes, NothingHappensWithoutTheTarget) {
  for (const PanelHandler& h : PanelHandlers()) {
    PanelRun run;
    run.host.form.Memo1.Lines = {"Memo1"};
    run.host.connection.TargetProgId = "AutoCAD.Application";
    run.host.registry.RegisterProgId("AutoCAD.Application", "installed:AutoCAD.Application");
    run.Answer("point 1,1");
    run.Click(h.name);
    EXPECT_EQ(run.Log(), std::vector<std::string>{"Memo1"}) << h.name;
    // The guarded frame sets the window back to normal in every case; nothing else happens.
    const std::vector<DesktopEvent> expected =
        h.steps.guarded ? std::vector<DesktopEvent>{{DesktopEvent::Kind::MainWindowState, HeadlessDesktop::kMainWindow,
                                                     static_cast<int>(WindowState::Normal), "", ""}}
                        : std::vector<DesktopEvent>{};
    // The events are compared exactly: a guarded handler must emit the single MainWindowState
    // Normal event for kMainWindow, and any other handler must emit no event at all.
    EXPECT_EQ(run.host.desktop.events(), expected) << h.name;
    EXPECT_TRUE(run.created.empty()) << h.name;
  }
}

TEST(PanelProbes, PointMessagesAndApplicationNames) {
  PanelRun run;
  // The message shows the picked point twice: once with three decimals and once in short form. For
  // example, 1.25,-3 gives "1.250, -3.000" and then "1.25, -3".
  run.Answer("point 1.25,-3").Click("Button5Click");
  EXPECT_EQ(run.Messages(), std::vector<std::string>{"1.250, -3.000\n1.25, -3"});
  EXPECT_EQ(run.host.cad->Prompts().back(), "座標を指示 : ");
  EXPECT_EQ(run.MainState(), WindowState::Normal);

  PanelRun names;
  names.Click("Button2Click");
  ASSERT_GE(names.Log().size(), 9u);
  EXPECT_EQ(names.Log()[0].rfind("app.Caption = ", 0), 0u);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(names.Log()[i], "docs.Count = 1");
  EXPECT_EQ(names.Log()[8].rfind("docs,Item(0) = ", 0), 0u);
}

TEST(PanelProbes, FenceAndCrossingSelections) {
  struct Case {
    const char* handler;
    const char* second;
    std::vector<std::string> messages;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      // The stand-in takes a fence as one array of points: two points apart fail, and the
      // failure reaches the error box.
      {"Button11Click", "point 20,5", {"-1.000, 5.000\n20, 5", "A fence needs two points or more"}, {}},
      {"Button12Click", "point 20,20", {"-1.000, 5.000\n20, 20"}, {"AcDbLine", "AcDbCircle"}},
      {"Button11Click", "cancel", {}, {}},
      {"Button12Click", "cancel", {}, {}},
  };
  // The scene is a vertical line at x = 5 from y = 0 to y = 10 and a unit circle at (12, 14). From
  // (-1, 5), the crossing window to (20, 20) reaches both entities, which are logged by object
  // name. Cancelling the second point produces neither a message nor a log.
  for (const Case& c : cases) {
    PanelRun run;
    run.host.Add(Line{{5, 0, 0}, {5, 10, 0}});
    run.host.Add(Circle{{12, 14, 0}, 1});
    run.Answer("point -1,5").Answer(c.second).Click(c.handler);
    EXPECT_EQ(run.Messages(), c.messages) << c.handler << " " << c.second;
    EXPECT_EQ(run.Log(), c.log) << c.handler << " " << c.second;
  }
}

TEST(PanelProbes, RectangleAroundAPickedShapeIsTyped) {
  PanelRun run;
  run.host.Add(Circle{{10, 5, 0}, 2.5});
  // The pick lands on the circle's rightmost point. The circle's box, from 7.5,2.5 to 12.5,7.5, is
  // typed as a _RECTANG command: each corner is preceded by "none", and each answer ends with a
  // carriage return.
  run.Answer("pick 12.5,5").Click("Button13Click");
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_EQ(run.created[0].dxfType, "LWPOLYLINE");
  EXPECT_NE(std::find(run.Typed().begin(), run.Typed().end(), "_RECTANG\rnone 7.5,2.5\rnone 12.5,7.5\r"),
            run.Typed().end());
}

TEST(PanelProbes, NamedSetIsReusedAndHandlesGoUnquoted) {
  PanelRun run;
  // Click clears the events each time, so the single message "1" checked below comes from the
  // second click alone.
  run.Click("button100Click").Click("button100Click");
  EXPECT_EQ(run.Messages(), std::vector<std::string>{"1"});
  run.Click("button101Click");
  ASSERT_EQ(run.created.size(), 1u);
  // The handle of the created entity is typed bare inside the expression, and the line is ended
  // with a carriage return.
  EXPECT_EQ(run.Typed().back(), "\x1b(func_xx " + HandleText(run.created[0].handle) + ")(princ)\r");
}

// A drawing beside the program is opened, zoomed, saved and closed; where Open fails the
// path is typed between double quotes, unless it could end the quotes early.
TEST(PanelProbes, OpenAndCloseTypesOnlySafePaths) {
  // Spaces, backslashes and non-ASCII characters are accepted. A double quote, carriage return,
  // line feed, escape, tab or DEL character makes a path untypable.
  EXPECT_TRUE(IsTypablePath("C:\\Program Files\\ZELM\\test1.dwg"));
  EXPECT_TRUE(IsTypablePath("/tmp/図面/test1.dwg"));
  // The escape character is split into two literals because "\x1bb" would be read as a single hex
  // escape.
  for (const char* bad : {"a\"b", "a\rb", "a\nb",
                          "a\x1b"
                          "b",
                          "a\tb", "a\x7f"})
    EXPECT_FALSE(IsTypablePath(bad)) << bad;

  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / "zelm-devpanel-open";
  struct Case {
    fs::path folder;
    bool typed;
  };
  // A folder named in Japanese, as under a Japanese user name: found on Windows only by its
  // wide path, and typed as UTF-8.
  std::vector<Case> cases{{base / "plain", true}, {base / u8"図面 フォルダ", true}};
  // Windows file names cannot hold a double quote, so only other systems can make that folder.
#ifndef _WIN32
  cases.push_back({base / "quote\" (command \"_erase\" \"all\")", false});
#endif
  for (const auto& c : cases) {
    // Each case starts from an empty folder under the temporary directory, and the folder is
    // removed again after the last case.
    fs::remove_all(base);
    fs::create_directories(c.folder);
    // Not a drawing the stand-in reads, so its Open fails and the command line is used.
    std::ofstream(c.folder / "test1.dwg") << "not a drawing";
    PanelRun run;
    run.host.desktop.SetExecutableFolder(c.folder);
    run.host.Add(Line{{0, 0, 0}, {1, 1, 0}});
    run.Click("Button10Click");
    // The u8string is copied byte by byte into a std::string, so the expected path is UTF-8 on
    // every system.
    const std::u8string utf8 = (c.folder / "test1.dwg").u8string();
    const std::string path(utf8.begin(), utf8.end());
    const bool typed = std::find(run.Typed().begin(), run.Typed().end(), "\x1bopen \"" + path + "\"\r") !=
                       run.Typed().end();
    EXPECT_EQ(typed, c.typed) << path;
    // For the folder whose name contains a quote, nothing at all is typed, and exactly one message
    // is shown that names the path.
    if (!c.typed) {
      EXPECT_TRUE(run.Typed().empty());
      ASSERT_EQ(run.Messages().size(), 1u);
      EXPECT_NE(run.Messages()[0].find(path), std::string::npos);
    }
    // In no case is anything deleted, so the line added before the click survives.
    EXPECT_TRUE(run.deleted.empty());
  }
  fs::remove_all(base);
}

TEST(PanelMeasuring, AngleAndDistance) {
  const struct {
    const char* first;
    const char* second;
    const char* message;
  } cases[] = {
      {"point 3,4", "point 3,4", "ang=270.000, dist= 0.000"},
      {"point 3,4", "point 3,9", "ang=90.000, dist= 5.000"},
      {"point 0,0", "point 3,4", "ang=53.130, dist= 5.000"},
      {"point 0,0", "point -2,0", "ang=180.000, dist= 2.000"},
  };
  for (const auto& c : cases) {
    PanelRun run;
    run.Answer(c.first).Answer(c.second).Click("Button15Click");
    EXPECT_EQ(run.Messages(), std::vector<std::string>{c.message}) << c.first << " " << c.second;
  }
  PanelRun cancelled;
  // Cancelling at the second point shows no message, and the window is still set back to Normal.
  cancelled.Answer("point 1,1").Answer("cancel").Click("Button15Click");
  EXPECT_TRUE(cancelled.Messages().empty());
  EXPECT_EQ(cancelled.MainState(), WindowState::Normal);
}

TEST(PanelMeasuring, WindingSumInsideAndOutside) {
  const LwPolyline square = Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
  // This polyline is open, but its last vertex repeats the first, and it runs clockwise. It is
  // still measured, and a point inside still reports 360.000.
  const LwPolyline clockwiseRepeated = Polyline({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}, false);
  const LwPolyline open = Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, false);
  const struct {
    LwPolyline polyline;
    const char* point;
    std::vector<std::string> log;
    std::vector<std::string> messages;
  } cases[] = {
      {square, "point 5,5", {"360.000", "Inside"}, {}},
      {square, "point 15,5", {"0.000", "Outside"}, {}},
      {clockwiseRepeated, "point 5,5", {"360.000", "Inside"}, {}},
      {clockwiseRepeated, "point -3,-4", {"0.000", "Outside"}, {}},
      {open, "point 5,5", {}, {"閉じていない"}},
  };
  for (const auto& c : cases) {
    PanelRun run;
    run.host.Add(c.polyline);
    // The pick at (5, 0) lies on the bottom edge of each polyline. An open polyline gives only the
    // message and no log.
    run.Answer("pick 5,0").Answer(c.point).Click("Button16Click");
    EXPECT_EQ(run.Log(), c.log) << c.point;
    EXPECT_EQ(run.Messages(), c.messages) << c.point;
    EXPECT_EQ(run.MainState(), WindowState::Normal);
  }
}

TEST(PanelMeasuring, ArcLengthAcrossDirectionZero) {
  const double deg = kPi / 180;
  const struct {
    double start, end;
    const char* pick;
    const char* message;
  } cases[] = {{350 * deg, 10 * deg, "pick 10,0", "3.491"},
               {10 * deg, 350 * deg, "pick -10,0", "59.341"},
               {0, kPi, "pick 0,10", "31.416"}};
  for (const auto& c : cases) {
    PanelRun run;
    run.host.Add(Arc{{0, 0, 0}, 10, c.start, c.end});
    run.Answer(c.pick).Click("Button21Click");
    EXPECT_EQ(run.Messages(), std::vector<std::string>{c.message}) << c.message;
  }
}

TEST(PanelMeasuring, AngleOfThreePoints) {
  const struct {
    const char* a;
    const char* c;
    const char* log;
  } cases[] = {{"point 1,0", "point 0,1", "90"}, {"point 0,1", "point 1,0", "270"}};
  for (const auto& c : cases) {
    PanelRun run;
    run.Answer(c.a).Answer("point 0,0").Answer(c.c).Click("Button31Click");
    EXPECT_EQ(run.Log(), std::vector<std::string>{c.log});
    EXPECT_TRUE(run.Typed().empty());
  }
  PanelRun cancelled;
  cancelled.Answer("point 1,0").Answer("cancel").Click("Button31Click");
  EXPECT_TRUE(cancelled.Log().empty());
}

TEST(PanelMeasuring, CrossingMarkers) {
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    const char* first;
    const char* second;
    int markers;                     // circles added through the object model
    std::vector<std::string> typed;  // circle commands typed
  };
  // clang-format off
  const Case cases[] = {
      {"two circles", {Circle{{0, 0, 0}, 5}, Circle{{6, 0, 0}, 5}}, "pick -5,0", "pick 11,0", 2, {}},
      {"touching circles", {Circle{{0, 0, 0}, 5}, Circle{{10, 0, 0}, 5}}, "pick -5,0", "pick 15,0", 0, {}},
      {"arc and circle", {Arc{{0, 0, 0}, 5, 0, kPi}, Circle{{6, 0, 0}, 5}}, "pick 0,5", "pick 11,0", 1, {}},
      {"tangent line", {Line{{-10, 5, 0}, {10, 5, 0}}, Circle{{0, 0, 0}, 5}}, "pick -8,5", "pick 0,-5", 0,
       {"circle 0,5\r2.5 ", "circle 0,5\r2.5 "}},
      {"two lines", {Line{{0, 0, 0}, {2, 2, 0}}, Line{{10, 0, 0}, {9, 1, 0}}}, "pick 1,1", "pick 9.5,0.5", 0,
       {"circle 5,5\r2.5 "}},
      {"parallel lines", {Line{{0, 0, 0}, {2, 0, 0}}, Line{{0, 1, 0}, {2, 1, 0}}}, "pick 1,0", "pick 1,1", 0, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    PanelRun run;
    for (const Shape& s : c.shapes) run.host.Add(s);
    run.Answer(c.first).Answer(c.second).Click("Button19Click");
    std::vector<std::string> typed;
    for (const std::string& t : run.Typed())
      if (t.rfind("circle ", 0) == 0) typed.push_back(t);
    EXPECT_EQ(typed, c.typed) << c.name;
    // Created entities include both kinds of marker: circles added through the object model and
    // circles drawn by typed commands.
    EXPECT_EQ(static_cast<int>(run.created.size()), c.markers + static_cast<int>(c.typed.size())) << c.name;
    for (const Entity& e : run.created) EXPECT_DOUBLE_EQ(std::get<Circle>(e.shape).radius, 2.5) << c.name;
  }
}

}  // namespace
}  // namespace zelm
