#include "commands/outline/outline2_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "commands/outline/entity_reader.h"
#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/tessellation.h"
#include "commands/outline/tests/test_support.h"
#include "commands/testing/command_host.h"
#include "commands/testing/sample_drawings.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using Kind = DesktopEvent::Kind;

struct Outcome {
  std::vector<Entity> created;
  std::set<std::uint64_t> erased;
  std::vector<DesktopEvent> messages;
  std::vector<std::string> prompts;
};

// What a click on the OUTLINE-2 button does.
void ClickOutline2(testing::CommandHost& host) {
  host.RunShowingErrors(
      [&] { Outline2(host.connection, host.desktop, host.form, UnitLists(), kApplicationTitle, host.lastError); });
}

Outcome Outline2On(testing::CommandHost& host, const std::string& answer, const std::string& deg, bool erase = true) {
  host.Answer(answer);
  host.form.Edit2.Text = deg;
  host.form.CheckBox5.Checked = erase;
  const std::set<std::uint64_t> before = host.Handles();
  ClickOutline2(host);
  Outcome r;
  r.created = host.CreatedSince(before);
  const std::set<std::uint64_t> after = host.Handles();
  for (std::uint64_t h : before)
    if (!after.count(h)) r.erased.insert(h);
  for (const DesktopEvent& e : host.desktop.events())
    if (e.kind == Kind::Message) r.messages.push_back(e);
  r.prompts = host.cad->Prompts();
  return r;
}

const std::vector<LwVertex>& Vertices(const Entity& e) { return std::get<LwPolyline>(e.shape).vertices; }

// The signed area of a polygon through the vertices, bulges aside.
double Area(const std::vector<LwVertex>& v) {
  double twice = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    twice += v[i].x * v[(i + 1) % v.size()].y - v[(i + 1) % v.size()].x * v[i].y;
  return twice / 2;
}

TEST(Outline2, OneCircleBecomesAClosedPolylineAndIsErased) {
  testing::CommandHost host;
  const std::uint64_t circle = host.Add(Circle{{5, 5, 0}, 2});
  const Outcome r = Outline2On(host, "select all", "10");
  ASSERT_EQ(r.created.size(), 1u);
  const LwPolyline& lw = std::get<LwPolyline>(r.created[0].shape);
  EXPECT_TRUE(lw.closed);
  ASSERT_EQ(lw.vertices.size(), 35u);
  for (const LwVertex& v : lw.vertices) {
    EXPECT_NEAR(std::hypot(v.x - 5, v.y - 5), 2, 1e-12);
    EXPECT_EQ(v.bulge, 0.0);
  }
  // Counter-clockwise from the lowest of the leftmost vertices.
  double area = 0;
  for (std::size_t i = 0; i < lw.vertices.size(); ++i) {
    const LwVertex& a = lw.vertices[i];
    const LwVertex& b = lw.vertices[(i + 1) % lw.vertices.size()];
    area += a.x * b.y - b.x * a.y;
    EXPECT_LE(lw.vertices[0].x, a.x + 1e-12);
  }
  EXPECT_GT(area, 0);
  EXPECT_EQ(r.erased, (std::set<std::uint64_t>{circle}));
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.prompts, (std::vector<std::string>{outline2_text::kSelectPrompt, outline2_text::kSelected}));
  EXPECT_FALSE(host.LastDiscardedError());
}

TEST(Outline2, RunsItsOwnFrame) {
  testing::CommandHost host;
  host.Add(Circle{{5, 5, 0}, 2});
  const WindowHandle cad = host.cad->Window();
  Outline2On(host, "select all", "10");
  const std::vector<DesktopEvent> expected = {
      {Kind::Foreground, cad, 0, "", ""},
      {Kind::Escape, cad, 0, "", ""},  // one keystroke, for every target
      {Kind::Sleep, 0, 200, "", ""},
      {Kind::MainWindowState, HeadlessDesktop::kMainWindow, static_cast<int>(WindowState::Minimized), "", ""},
      {Kind::Sleep, 0, 200, "", ""},
      {Kind::MainWindowState, HeadlessDesktop::kMainWindow, static_cast<int>(WindowState::Normal), "", ""},
      {Kind::Sleep, 0, 200, "", ""},
      {Kind::MainWindowState, HeadlessDesktop::kMainWindow, static_cast<int>(WindowState::Normal), "", ""},
  };
  EXPECT_EQ(host.desktop.events(), expected);
  EXPECT_TRUE(host.doc().SentCommands().empty());
  // The selection set is gone again.
  EXPECT_EQ(host.app().Get("ActiveDocument").Get("SelectionSets").Get("Count").ToInt(), 0);
}

TEST(Outline2, SeparateShapesGetOnePolylineEach) {
  testing::CommandHost host;
  host.Add(Circle{{50, 50, 0}, 5});
  host.Add(Circle{{0, 0, 0}, 3});
  // A line through the second circle from outside to outside: its outer parts dangle.
  host.Add(Line{{-10, 0.5, 0}, {10, 0.5, 0}});
  const Outcome r = Outline2On(host, "select all", "10", false);
  ASSERT_EQ(r.created.size(), 2u);
  // The first around the circle with the lower-left-most point.
  EXPECT_LT(Vertices(r.created[0])[0].x, 0);
  // Split where the line crosses: 35 chords and two crossing points.
  EXPECT_EQ(Vertices(r.created[0]).size(), 37u);
  EXPECT_EQ(Vertices(r.created[1]).size(), 35u);
  EXPECT_TRUE(r.erased.empty());
}

TEST(Outline2, AngleTextThatIsNoNumberGivesOneDegree) {
  for (const char* text : {"abc", "nan", "inf", "0x10", "1e999", ""}) {
    testing::CommandHost host;
    host.Add(Circle{{0, 0, 0}, 1000});
    const Outcome r = Outline2On(host, "select all", text);
    ASSERT_EQ(r.created.size(), 1u) << text;
    EXPECT_EQ(Vertices(r.created[0]).size(), 359u) << text;
  }
}

// A finer division angle gives a finer outline at every size: chords that only share an
// end are never merged, however nearly collinear they are.
TEST(Outline2, FinerAnglesGiveFinerOutlinesAtEveryRadius) {
  struct Case {
    const char* deg;
    std::size_t vertices;
  } cases[] = {{"10", 35}, {"1", 359}, {"0.5", 719}};
  for (const double radius : {0.1, 2.0, 1e3, 1e6}) {
    for (const Case& c : cases) {
      testing::CommandHost host;
      host.Add(Circle{{radius, 0, 0}, radius});
      const Outcome r = Outline2On(host, "select all", c.deg);
      ASSERT_EQ(r.created.size(), 1u) << radius << " at " << c.deg;
      EXPECT_EQ(Vertices(r.created[0]).size(), c.vertices) << radius << " at " << c.deg;
    }
  }
}

// A division angle that is no positive number, or whose chords would not fit in memory, is
// refused before any work, with the figures that make it too small.
TEST(Outline2, RefusesAnAngleItCannotWorkWith) {
  // clang-format off
  struct Case {
    const char* text;
    std::vector<std::string> message;  // parts of the one message shown
  } cases[] = {
      {"0", {outline2_text::kAngleNotPositive}},
      {"-5", {outline2_text::kAngleNotPositive}},
      {"-0", {outline2_text::kAngleNotPositive}},
      // Ten million chords of one circle: some 5.6 GB on the way.
      {"0.000036", {"分割角度が小さすぎます．", "線分が約10000000本", "約5723MB", "上限の1024MB"}},
      {"0.00001", {"分割角度が小さすぎます．", "線分が約36000000本", "上限の1024MB"}},
      {"1e-300", {"分割角度が小さすぎます．", "線分が1兆本以上", "上限の1024MB"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing::CommandHost host;
    host.Add(Circle{{0, 0, 0}, 10});
    const Outcome r = Outline2On(host, "select all", c.text);
    EXPECT_TRUE(r.created.empty()) << c.text;
    EXPECT_TRUE(r.erased.empty()) << c.text;
    ASSERT_EQ(r.messages.size(), 1u) << c.text;
    for (const std::string& part : c.message)
      EXPECT_NE(r.messages[0].text.find(part), std::string::npos) << c.text << ": " << r.messages[0].text;
    EXPECT_EQ(r.messages[0].caption, "ZELM-3K");
    EXPECT_EQ(r.messages[0].value, static_cast<int>(MessageIcon::Warning));
    EXPECT_EQ(host.desktop.MainWindowState(), WindowState::Normal);
  }
}

// Few segments, but crossings that cut them into more pieces than memory holds: the cutting
// stops when it gets there, with a message, and nothing is drawn or erased.
TEST(Outline2, CrossingsBeyondTheMemoryBudgetEndTheCommandWithAMessage) {
  testing::CommandHost host;
  const int n = 1400;  // n * n crossings: some 2 n * n pieces
  for (int k = 0; k < n; ++k) {
    host.Add(Line{{0, k + 0.5, 0}, {n * 1.0, k + 0.5, 0}});
    host.Add(Line{{k + 0.5, 0, 0}, {k + 0.5, n * 1.0, 0}});
  }
  const Outcome r = Outline2On(host, "select all", "10");
  EXPECT_TRUE(r.created.empty());
  EXPECT_TRUE(r.erased.empty());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text.rfind("交点が多すぎます．", 0), 0u) << r.messages[0].text;
  EXPECT_NE(r.messages[0].text.find("上限の1024MB"), std::string::npos) << r.messages[0].text;
  EXPECT_FALSE(host.LastDiscardedError());
}

TEST(Outline2, SelectionsThatEndEarly) {
  // clang-format off
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    const char* answer;
    bool erased;
    std::vector<std::string> messages;
    std::vector<std::string> prompts;
  } cases[] = {
      {"nothing selected", {Circle{{0, 0, 0}, 1}}, "select none", false, {},
       {outline2_text::kSelectPrompt, outline2_text::kNothingSelected}},
      {"selection cancelled", {Circle{{0, 0, 0}, 1}}, "cancel", false, {outline2_text::kSelectionFailed},
       {outline2_text::kSelectPrompt, outline2_text::kNothingSelected}},
      // Nothing drawn: the shapes stay although "delete" is checked.
      {"only texts and points", {Text{{0, 0, 0}, 1, 0, "a"}, Point{{1, 1, 0}}}, "select all", false, {},
       {outline2_text::kSelectPrompt, outline2_text::kSelected}},
      {"a single segment", {Line{{0, 0, 0}, {1, 1, 0}}}, "select all", false, {},
       {outline2_text::kSelectPrompt, outline2_text::kSelected}},
      {"a lone line of zero length", {Line{{2, 2, 0}, {2, 2, 0}}}, "select all", false, {},
       {outline2_text::kSelectPrompt, outline2_text::kSelected}},
      {"an open polyline and an arc", {LwPolyline{{{0, 0}, {5, 0}, {5, 5}}, false}, Arc{{20, 0, 0}, 3, 0, 3}},
       "select all", false, {}, {outline2_text::kSelectPrompt, outline2_text::kSelected}},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing::CommandHost host;
    for (const Shape& s : c.shapes) host.Add(s);
    const Outcome r = Outline2On(host, c.answer, "10");
    EXPECT_TRUE(r.created.empty()) << c.name;
    EXPECT_EQ(r.erased.size(), c.erased ? c.shapes.size() : 0u) << c.name;
    std::vector<std::string> texts;
    for (const DesktopEvent& e : r.messages) texts.push_back(e.text);
    EXPECT_EQ(texts, c.messages) << c.name;
    EXPECT_EQ(r.prompts, c.prompts) << c.name;
    EXPECT_FALSE(host.LastDiscardedError()) << c.name;
    EXPECT_EQ(host.desktop.MainWindowState(), WindowState::Normal) << c.name;
  }
}

// "Delete" erases the selected shapes that lie inside a drawn contour or on it and keeps
// the others: what no contour outlines stays in the drawing.
TEST(Outline2, DeleteErasesWhatTheContoursCoverAndNothingElse) {
  const LwPolyline square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};
  const auto open = [](double x) { return LwPolyline{{{x, 0}, {x + 4, 0}, {x + 4, 6}}, false}; };
  const auto closed = [](double x) { return LwPolyline{{{x, 0}, {x + 4, 0}, {x + 4, 6}, {x, 6}}, true}; };
  // clang-format off
  struct Case {
    const char* name;
    std::vector<std::pair<Shape, bool>> shapes;  // each with whether it is erased
    std::size_t contours;
  } cases[] = {
      {"an open line beside a square", {{square, true}, {Line{{12, 0, 0}, {12, 10, 0}}, false}}, 1},
      {"a line sticking out of a square", {{square, true}, {Line{{5, 5, 0}, {15, 5, 0}}, false}}, 1},
      {"shapes inside the square, on its edge, and a text outside",
       {{square, true}, {Circle{{5, 5, 0}, 2}, true}, {Line{{0, 0, 0}, {10, 10, 0}}, true},
        {Arc{{10, 5, 0}, 2, kHalfPi, kThreeHalfPi}, true}, {Text{{2, 2, 0}, 1, 0, "ab"}, true},
        {Text{{20, 2, 0}, 1, 0, "ab"}, false}},
       1},
      {"letters drawn as polylines, a quarter of them closed",
       {{closed(0), true}, {open(10), false}, {open(20), false}, {open(30), false},
        {closed(40), true}, {open(50), false}, {open(60), false}, {open(70), false}},
       2},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing::CommandHost host;
    std::set<std::uint64_t> erased, kept;
    for (const auto& [shape, isErased] : c.shapes) (isErased ? erased : kept).insert(host.Add(shape));
    const Outcome r = Outline2On(host, "select all", "10");
    EXPECT_EQ(r.created.size(), c.contours) << c.name;
    EXPECT_EQ(r.erased, erased) << c.name;
    for (const std::uint64_t h : kept) EXPECT_TRUE(host.Handles().count(h)) << c.name;
    EXPECT_TRUE(r.messages.empty()) << c.name;
  }
}

TEST(Outline2, TrianglesTouchingAtAVertexMakeOneContourThroughIt) {
  testing::CommandHost host;
  host.Add(Line{{0, 0, 0}, {2, 1, 0}});
  host.Add(Line{{2, 1, 0}, {0, 2, 0}});
  host.Add(Line{{0, 2, 0}, {0, 0, 0}});
  host.Add(Line{{0, 0, 0}, {2, -1, 0}});
  host.Add(Line{{2, -1, 0}, {0, -2, 0}});
  host.Add(Line{{0, -2, 0}, {0, 0, 0}});
  const Outcome r = Outline2On(host, "select all", "10");
  ASSERT_EQ(r.created.size(), 1u);
  const std::vector<LwVertex> expected = {{0, -2}, {2, -1}, {0, 0}, {2, 1}, {0, 2}, {0, 0}};
  ASSERT_EQ(Vertices(r.created[0]).size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(Vertices(r.created[0])[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(Vertices(r.created[0])[i].y, expected[i].y, 1e-12) << i;
  }
  EXPECT_EQ(r.erased.size(), 6u);
  EXPECT_TRUE(r.messages.empty());
}

// A polyline that turns back for a moment along its own side, as traced and scanned outlines
// do, is outlined all the same: it once fell apart where the fold was merged away, and was
// pruned whole.
TEST(Outline2, APolylineThatFoldsBackALittleIsStillOutlined) {
  testing::CommandHost host;
  const std::vector<LwVertex> ring = {{0, 0}, {10, 0}, {10, 10}, {0, 9}, {0.0004, 9}};
  const std::uint64_t polyline = host.Add(LwPolyline{ring, true});
  const Outcome r = Outline2On(host, "select all", "10");
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_NEAR(Area(Vertices(r.created[0])), Area(ring), 1e-3);
  EXPECT_EQ(r.erased, std::set<std::uint64_t>{polyline});
  EXPECT_TRUE(r.messages.empty());
}

// A rounded corner whose arc ends on another shape's side, tangent to it: the arc's last
// chord lies along the side, a little off it, and was once merged into it; the chord before
// it came loose, the arc with it and then the whole shape it closes, and the outline left the
// shape out. Nearly collinear pieces that would leave an end off stay apart, and the walk
// takes the outer of them.
TEST(Outline2, ARoundedCornerEndingTangentOnAnotherShapesSideIsOutlined) {
  testing::CommandHost host;
  const std::uint64_t left = host.Add(LwPolyline{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true});
  const std::uint64_t right = host.Add(
      LwPolyline{{{4, 2}, {4, 5}, {8, 5}, {8, 1.6}, {4.4, 1.6, -std::tan(kPi / 8)}}, true});
  const Outcome r = Outline2On(host, "select all", "1");
  ASSERT_EQ(r.created.size(), 1u);
  const double corner = 0.4 * 0.4 * (1 - kPi / 4);
  EXPECT_NEAR(std::abs(Area(Vertices(r.created[0]))), 4 * 4 + 4 * 3.4 - corner, 1e-3);
  EXPECT_EQ(r.erased, (std::set<std::uint64_t>{left, right}));
  EXPECT_TRUE(r.messages.empty());
}

// The same drawing at any size gives the same outline, scaled. Among it two rectangles
// forming an L, whose T-junction went unseen once the drawing was a thousand units wide: the
// upper one was outlined by nothing and deleted all the same.
TEST(Outline2, TheOutlineDoesNotDependOnTheDrawingsSize) {
  for (const double scale : {1e-7, 1e-3, 1.0, 100.0, 1e9, 1e150}) {
    testing::CommandHost host;
    const auto rectangle = [&](double x1, double y1, double x2, double y2) {
      return host.Add(LwPolyline{
          {{x1 * scale, y1 * scale}, {x2 * scale, y1 * scale}, {x2 * scale, y2 * scale}, {x1 * scale, y2 * scale}},
          true});
    };
    const std::uint64_t lower = rectangle(0, 0, 15, 5);
    const std::uint64_t upper = rectangle(0, 5, 10, 17);
    const std::uint64_t circle = host.Add(Circle{{30 * scale, 5 * scale, 0}, 5 * scale});
    host.Add(Line{{20 * scale, 0, 0}, {40 * scale, 10 * scale, 0}});  // across the circle, out on both sides
    const Outcome r = Outline2On(host, "select all", "30");
    EXPECT_FALSE(host.LastDiscardedError()) << scale;
    ASSERT_EQ(r.created.size(), 2u) << scale;
    const std::vector<LwVertex> l = {{0, 0}, {15, 0}, {15, 5}, {10, 5}, {10, 17}, {0, 17}, {0, 5}};
    ASSERT_EQ(Vertices(r.created[0]).size(), l.size()) << scale;
    for (std::size_t i = 0; i < l.size(); ++i) {
      EXPECT_NEAR(Vertices(r.created[0])[i].x, l[i].x * scale, 1e-12 * scale) << scale << " vertex " << i;
      EXPECT_NEAR(Vertices(r.created[0])[i].y, l[i].y * scale, 1e-12 * scale) << scale << " vertex " << i;
    }
    // Eleven chords at 30 degrees, split where the line crosses.
    EXPECT_EQ(Vertices(r.created[1]).size(), 13u) << scale;
    // The line sticks out of the circle's outline: it stays.
    EXPECT_EQ(r.erased, (std::set<std::uint64_t>{lower, upper, circle})) << scale;
    EXPECT_EQ(host.desktop.MainWindowState(), WindowState::Normal) << scale;
  }
}

TEST(Outline2, ErrorsBeforeTheSelectionReachTheErrorBox) {
  testing::CommandHost host;
  host.connection.TargetProgId = "Nobody.Application";
  ClickOutline2(host);
  const std::vector<DesktopEvent>& events = host.desktop.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Message);
  EXPECT_EQ(events[0].caption, "ZELM-3K");
  EXPECT_EQ(events[0].value, static_cast<int>(MessageIcon::Error));
  EXPECT_FALSE(events[0].text.empty());

  testing::CommandHost notRunning;
  notRunning.registry.RegisterProgId("AutoCAD.Application", "{not-running}");
  notRunning.connection.TargetProgId = "AutoCAD.Application";
  ClickOutline2(notRunning);
  EXPECT_TRUE(notRunning.desktop.events().empty());
}

// The sample drawings: the literal and the fast form agree on each to the bit.
TEST(Outline2, SampleDrawings) {
  const std::filesystem::path folder = testing::SampleDrawingsFolder(ZELM_SOURCE_DIR);
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no sample drawings at " << folder;
  int compared = 0;
  testing::ForEachSampleDrawing(folder, [&](const std::filesystem::path& drawing, testing::CommandHost& host) {
    const std::string name = drawing.filename().string();
    host.Answer("select all");
    Variant set = host.app().Get("ActiveDocument").Get("SelectionSets").Call("Add", "probe");
    set.Call("SelectOnScreen");
    OutlineLists read;
    ReadEntities(set, read);
    set.Call("Delete");
    // The literal form is quadratic: only drawings of modest size go through it.
    if (TessellationSize(read, 10) <= 4000) {
      OutlineLists a = read, b = read;
      std::vector<std::vector<TLineEnt>> ca, cb;
      const double spanA = BuildSegmentGraph<LiteralSteps>(a, 10);
      const double spanB = BuildSegmentGraph<FastSteps>(b, 10);
      EXPECT_TRUE(outline_test::SameBits(spanA, spanB)) << name;
      EXPECT_TRUE(outline_test::SameBits(a.WorkLines, b.WorkLines)) << name;
      const bool fa = TraceOutlines<LiteralSteps>(a, spanA, [&](const auto& c) { ca.push_back(c); });
      const bool fb = TraceOutlines<FastSteps>(b, spanB, [&](const auto& c) { cb.push_back(c); });
      EXPECT_EQ(fa, fb) << name;
      ASSERT_EQ(ca.size(), cb.size()) << name;
      for (std::size_t i = 0; i < ca.size(); ++i) EXPECT_TRUE(outline_test::SameBits(ca[i], cb[i])) << name << " " << i;
      EXPECT_TRUE(outline_test::SameBits(a.WorkLines, b.WorkLines)) << name;
      ++compared;
    }
  });
  EXPECT_GT(compared, 5);
}

}  // namespace
}  // namespace zelm
