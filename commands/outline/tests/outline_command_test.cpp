// OUTLINE through the main window on the stand-in CAD: what it selects, types, keeps and deletes.
#include "commands/outline/outline_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <set>

#include "commands/object_extents.h"
#include "commands/staged_boundary.h"
#include "commands/testing/command_host.h"
#include "commands/testing/sample_drawings.h"
#include "commands/tests/blocks_without_extents.h"
#include "commands/tests/failing_cad.h"
#include "simcad/shapes/area.h"

namespace zelm {
namespace {

using namespace zelm::simcad;

LwPolyline Rectangle(double x0, double y0, double x1, double y1) {
  LwPolyline p;
  p.closed = true;
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
    p.vertices.push_back(LwVertex{x, y, 0, 0, 0});
  return p;
}

// A rectangle of 10 by 20 to outline, a line across the frame's left side, and one far away.
struct Scene {
  testing::CommandHost host;
  std::uint64_t shape = host.Add(Rectangle(0, 0, 10, 20));
  std::uint64_t crossing = host.Add(Line{{-3, 10, 0}, {2, 10, 0}});
  std::uint64_t far = host.Add(Line{{50, 50, 0}, {60, 60, 0}});
  Drawing before;

  Scene() {
    host.Answer("select handles " + HandleText(shape));
    host.form.CheckBox3.Checked = false;
    before = host.doc().drawing();
  }
  // The frame is the last polyline the command added through the object model.
  bool HasFrame(const testing::CallLog& log) {
    return !log.polylinesAdded.empty() && host.doc().Find(log.polylinesAdded.back());
  }
};

TEST(OutlineCommand, TypesTheStagingTextsInOrderAndCleansUp) {
  Scene s;
  const auto log = testing::TargetFailingCad(s.host, 0);
  const ViewBox view = s.host.doc().View();
  s.host.Run(kOutlineFrame, OutlineCommand);
  EXPECT_FALSE(s.host.LastDiscardedError()) << *s.host.LastDiscardedError();
  const std::vector<double> frame = FrameCorners(Box{0, 0, 10, 20});
  EXPECT_EQ(s.host.doc().SentCommands(),
            (std::vector<std::string>{"\x1b\x1b", FenceText(frame), kFenceEraseText, "\x1b",
                                      "-BOUNDARY\r-0.25,-0.5\r\r", "\x1b", kFenceRestoreText, "\x1b\x1b\x1b\x1b"}));
  EXPECT_FALSE(s.HasFrame(*log));
  EXPECT_EQ(s.host.doc().View(), view);
  EXPECT_EQ(s.host.app().Get("ActiveDocument").Get("SelectionSets").Get("Count").ToInt(), 0);
  EXPECT_EQ(s.host.doc().At(1), s.before.modelSpace[1]);  // the crossing line is back where it was
  EXPECT_EQ(s.host.desktop.ForegroundWindow(), s.host.cad->Window());
}

TEST(OutlineCommand, NothingSelectedLeavesTheDrawingAlone) {
  for (const char* answer : {"select none", "cancel"}) {
    testing::CommandHost host;
    host.Add(Rectangle(0, 0, 10, 20));
    host.Answer(answer);
    const Drawing before = host.doc().drawing();
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_EQ(host.doc().drawing(), before) << answer;
    EXPECT_EQ(host.doc().SentCommands(), (std::vector<std::string>{"\x1b\x1b"})) << answer;
    EXPECT_EQ(host.app().Get("ActiveDocument").Get("SelectionSets").Get("Count").ToInt(), 0) << answer;
  }
}

TEST(OutlineCommand, AFailureAfterTheFenceEraseRestoresTheDrawing) {
  testing::ForEachFailureFrom<Scene>(
      "_erase", [](testing::CommandHost& host) { host.Run(kOutlineFrame, OutlineCommand); },
      [](Scene& s, const testing::CallLog& log, const std::string& at) {
        ASSERT_TRUE(s.host.LastDiscardedError()) << at;
        EXPECT_FALSE(s.HasFrame(log)) << at;
        for (std::size_t i = 0; i < s.before.modelSpace.size(); ++i)
          EXPECT_EQ(s.host.doc().At(i), s.before.modelSpace[i]) << at;
      });
}

TEST(OutlineCommand, TheOutlineIsTheOuterBoundaryOfTheUnion) {
  // Two overlapping squares, a circle over the upper one's corner and, inside the union, a
  // small square whose boundary is an island: only the outer outline stays.
  testing::CommandHost host;
  const std::uint64_t shapes[] = {host.Add(Rectangle(0, 0, 10, 10)), host.Add(Rectangle(5, 5, 15, 15)),
                                  host.Add(Circle{{15, 15, 0}, 3}), host.Add(Rectangle(1, 1, 2, 2))};
  std::string answer = "select handles";
  for (std::uint64_t h : shapes) answer += " " + HandleText(h);
  host.Answer(answer);
  host.form.CheckBox3.Checked = true;
  host.Run(kOutlineFrame, OutlineCommand);
  EXPECT_FALSE(host.LastDiscardedError()) << *host.LastDiscardedError();
  ASSERT_EQ(host.doc().Count(), 1u);  // the selected shapes are deleted once the outline is made
  const Entity& outline = host.doc().At(0);
  const LwPolyline& p = std::get<LwPolyline>(outline.shape);
  EXPECT_TRUE(p.closed);
  // The corners of the squares' union but the one under the circle, and the circle's
  // three-quarter arc as true arcs, not a chain of chords.
  EXPECT_LE(p.vertices.size(), 10u);
  EXPECT_GE(std::count_if(p.vertices.begin(), p.vertices.end(), [](const LwVertex& v) { return v.bulge != 0; }), 1);
  EXPECT_NEAR(*Area(outline), 175 + 0.75 * std::numbers::pi * 9, 1e-9);
}

TEST(OutlineCommand, DeletesTheSelectionOnlyWhenAnOutlineStays) {
  // An open figure bounds nothing but the frame's region, whose boundary is deleted as the
  // frame's: with no outline left, the user's shapes must stay.
  struct Case {
    const char* name;
    Shape shape;
    std::size_t countAfter;
  };
  const Case cases[] = {
      {"open arc", Arc{{0, 0, 0}, 10, 0.2, 1.4}, 1},
      {"slanted line", Line{{0, 0, 0}, {10, 5, 0}}, 1},
      {"circle", Circle{{0, 0, 0}, 10}, 1},
  };
  for (const Case& c : cases) {
    testing::CommandHost host;
    const std::uint64_t shape = host.Add(c.shape);
    host.Answer("select handles " + HandleText(shape));
    host.form.CheckBox3.Checked = true;
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_FALSE(host.LastDiscardedError()) << c.name;
    ASSERT_EQ(host.doc().Count(), c.countAfter) << c.name;
    const bool outlined = std::holds_alternative<Circle>(c.shape);
    EXPECT_EQ(host.doc().Find(shape) == nullptr, outlined) << c.name;
    if (outlined) {
      EXPECT_NEAR(*Area(host.doc().At(0)), std::numbers::pi * 100, 1e-9) << c.name;
    }
  }
}

TEST(OutlineCommand, ALineCrossingTheFrameIsAwayDuringTheBoundaryCommandOnly) {
  Scene s;
  const auto log = testing::TargetFailingCad(s.host, 0);
  int seen = 0;
  log->beforeCall = [&](const std::string& call) {
    if (call.rfind("SendCommand -BOUNDARY", 0) != 0) return;
    ++seen;
    EXPECT_EQ(s.host.doc().Find(s.crossing), nullptr);
    EXPECT_NE(s.host.doc().Find(s.far), nullptr);
  };
  s.host.Run(kOutlineFrame, OutlineCommand);
  EXPECT_EQ(seen, 1);
  EXPECT_FALSE(s.host.LastDiscardedError());
  for (std::size_t i = 0; i < s.before.modelSpace.size(); ++i) EXPECT_EQ(s.host.doc().At(i), s.before.modelSpace[i]);
  // The rectangle's outline stays, the frame's boundary goes.
  ASSERT_EQ(s.host.doc().Count(), s.before.modelSpace.size() + 1);
  EXPECT_EQ(*Area(s.host.doc().At(s.before.modelSpace.size())), 200);
}

// An outline that is itself an axis-parallel rectangle is as large as the box of the shapes; the
// frame's boundary is 1.21 times that. Only the rectangle may stay, and only then do the shapes go.
TEST(OutlineCommand, ARectangularOutlineIsNotTakenForTheFrame) {
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    std::optional<Box> outline;  // nullopt: none
  };
  const Box box{0, 0, 40, 25};
  const Box far{1e6, 2e6, 1e6 + 40, 2e6 + 25};
  // clang-format off
  const Case cases[] = {
      {"one rectangle", {Rectangle(0, 0, 40, 25)}, box},
      {"a rectangle with lines inside",
       {Rectangle(0, 0, 40, 25), Line{{5, 5, 0}, {35, 20, 0}}, Line{{5, 20, 0}, {35, 5, 0}}, Line{{20, 0, 0}, {20, 25, 0}}},
       box},
      {"a rectangle of lines", {Line{{0, 0, 0}, {40, 0, 0}}, Line{{40, 0, 0}, {40, 25, 0}}, Line{{40, 25, 0}, {0, 25, 0}},
                                Line{{0, 25, 0}, {0, 0, 0}}}, box},
      {"far from the origin", {Rectangle(far.minX, far.minY, far.maxX, far.maxY)}, far},
      // Lines that close nothing: the frame's region is all there is, and nothing may go.
      {"a T of lines", {Line{{0, 12.5, 0}, {40, 12.5, 0}}, Line{{0, 0, 0}, {0, 25, 0}}}, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing::CommandHost host;
    for (const Shape& shape : c.shapes) host.Add(shape);
    host.Answer("select all");
    host.form.CheckBox3.Checked = true;
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_FALSE(host.LastDiscardedError()) << c.name;
    const std::vector<Entity> created = host.CreatedSince(before);
    if (!c.outline) {
      EXPECT_TRUE(created.empty()) << c.name;
      EXPECT_EQ(host.Handles(), before) << c.name;
      continue;
    }
    ASSERT_EQ(created.size(), 1u) << c.name;
    EXPECT_EQ(host.doc().Count(), 1u) << c.name;  // the selection went with the outline in its place
    const auto& outline = std::get<LwPolyline>(created[0].shape);
    Box traced;
    for (const LwVertex& v : outline.vertices) traced.Add(v.x, v.y);
    EXPECT_EQ(traced.minX, c.outline->minX) << c.name;
    EXPECT_EQ(traced.minY, c.outline->minY) << c.name;
    EXPECT_EQ(traced.maxX, c.outline->maxX) << c.name;
    EXPECT_EQ(traced.maxY, c.outline->maxY) << c.name;
    EXPECT_NEAR(*Area(created[0]), c.outline->Area(), 1e-6) << c.name;
  }
}

LwPolyline OpenPolyline(std::initializer_list<std::pair<double, double>> points) {
  LwPolyline p;
  for (const auto& [x, y] : points) p.vertices.push_back(LwVertex{x, y, 0, 0, 0});
  return p;
}

// One shape of a drawing, in its plane (seen from below: coordinates in the shape's own system,
// x mirrored), and whether OUTLINE with CheckBox3 checked deletes it.
struct Placed {
  Shape shape;
  bool deleted;
  bool fromBelow = false;
};

// The selection falls into groups that the boundary command outlines apart: only the largest
// outline stays, and only what lies wholly inside or on it goes, also a group in one of its
// holes; the other groups, and shapes that run on out of the outline, are the user's and stay.
TEST(OutlineCommand, DeletesWhatTheKeptOutlineCoversAndKeepsTheOtherGroups) {
  struct Case {
    const char* name;
    std::vector<Placed> shapes;
    double area;  // of the outline kept
  };
  const Insert square{"SQUARE", {0, 0, 0}, {1, 1, 1}, 0};
  const auto at = [&square](double x, double y) {
    Insert reference = square;
    reference.position = {x, y, 0};
    return reference;
  };
  // clang-format off
  const Case cases[] = {
      {"two separate rectangles", {{Rectangle(0, 0, 40, 25), true}, {Rectangle(60, 0, 70, 10), false}}, 1000},
      {"a ring of rectangles, a group in its hole, a circle beside it",
       {{Rectangle(0, 0, 30, 5), true}, {Rectangle(0, 25, 30, 30), true}, {Rectangle(0, 0, 5, 30), true},
        {Rectangle(25, 0, 30, 30), true}, {Circle{{15, 15, 0}, 3}, true}, {Line{{12, 15, 0}, {18, 15, 0}}, true},
        {Circle{{40, 15, 0}, 2}, false}},
       900},
      // Everything in the notch lies in the L's box, outside its region.
      {"an L of lines, shapes in its notch",
       {{Line{{0, 0, 0}, {40, 0, 0}}, true}, {Line{{40, 0, 0}, {40, 10, 0}}, true},
        {Line{{40, 10, 0}, {10, 10, 0}}, true}, {Line{{10, 10, 0}, {10, 30, 0}}, true},
        {Line{{10, 30, 0}, {0, 30, 0}}, true}, {Line{{0, 30, 0}, {0, 0, 0}}, true},
        {Circle{{28, 22, 0}, 4}, false}, {Arc{{28, 22, 0}, 6, 0, kHalfPi}, false},
        {OpenPolyline({{12, 28}, {22, 28}}), false}, {at(14, 14), false}},
       600},
      // The boundary closes the rectangle; the lines' ends beyond it are not outlined.
      {"lines running on past the rectangle they close",
       {{Line{{-5, 0, 0}, {40, 0, 0}}, false}, {Line{{40, 0, 0}, {40, 25, 0}}, true},
        {Line{{40, 25, 0}, {0, 25, 0}}, true}, {Line{{0, 25, 0}, {0, 0, 0}}, true},
        {Line{{20, 12, 0}, {50, 12, 0}}, false}, {Line{{5, 5, 0}, {35, 20, 0}}, true},
        {Arc{{38, 20, 0}, 4, 0, kPi}, false}},
       1000},
      {"block references in and beside a rectangle",
       {{Rectangle(0, 0, 40, 25), true}, {at(10, 10), true}, {at(60, 5), false}}, 1000},
      {"shapes seen from below in and beside a rectangle",
       {{Rectangle(0, 0, 40, 25), true},
        {Circle{{-20, 12, 0}, 3}, true, true}, {OpenPolyline({{-5, 5}, {-8, 5}, {-8, 8}}), true, true},
        {Arc{{-30, 12, 0}, 3, 0, kHalfPi}, true, true},
        {Circle{{-55, 20, 0}, 2}, false, true}, {OpenPolyline({{-65, 5}, {-68, 5}, {-68, 8}}), false, true},
        {Arc{{-55, 5, 0}, 3, 0, kHalfPi}, false, true}},
       1000},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing::CommandHost host;
    Entity side;
    side.handle = 0x901;
    side.dxfType = "LWPOLYLINE";
    side.shape = Rectangle(0, 0, 4, 4);
    host.AddBlock(Block{"SQUARE", {0, 0, 0}, {side}});
    std::vector<std::uint64_t> handles;
    for (const Placed& placed : c.shapes) {
      handles.push_back(host.Add(placed.shape));
      if (placed.fromBelow) host.doc().Find(handles.back())->normal = {0, 0, -1};
    }
    host.Answer("select all");
    host.form.CheckBox3.Checked = true;
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_FALSE(host.LastDiscardedError()) << c.name << ": " << *host.LastDiscardedError();
    const std::vector<Entity> created = host.CreatedSince(before);
    ASSERT_EQ(created.size(), 1u) << c.name;
    EXPECT_NEAR(*Area(created[0]), c.area, 1e-9) << c.name;
    for (std::size_t i = 0; i < handles.size(); ++i)
      EXPECT_EQ(host.doc().Find(handles[i]) == nullptr, c.shapes[i].deleted) << c.name << ": shape " << i;
  }
}

// What decides which shapes go is read after the boundary is chosen and the frame deleted, and
// before the first shape goes; without CheckBox3 nothing of it is read.
TEST(OutlineCommand, ReadsTheOutlineAndTheShapesOnlyBeforeDeletingThem) {
  // Closed is left out: the frame is closed by the same name.
  const std::set<std::string> reads = {"Coordinates", "GetBulge", "EntityName", "StartPoint", "EndPoint",
                                       "Normal",      "Center",   "Radius",     "StartAngle", "EndAngle"};
  for (const bool checked : {true, false}) {
    testing::CommandHost host;
    host.Add(Rectangle(0, 0, 40, 25));
    host.Add(Line{{5, 5, 0}, {35, 20, 0}});
    host.Add(Circle{{60, 10, 0}, 3});
    host.Answer("select all");
    host.form.CheckBox3.Checked = checked;
    const auto log = testing::TargetFailingCad(host, 0);
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_FALSE(host.LastDiscardedError()) << *host.LastDiscardedError();
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < log->calls.size(); ++i)
      if (reads.count(log->calls[i])) at.push_back(i);
    if (!checked) {
      EXPECT_TRUE(at.empty()) << log->calls[at.front()];
      continue;
    }
    ASSERT_FALSE(at.empty());
    const auto first = log->calls.begin() + static_cast<std::ptrdiff_t>(at.front());
    const auto last = log->calls.begin() + static_cast<std::ptrdiff_t>(at.back());
    // The boundaries' areas; then the frame's boundary, the circle's, the frame and the
    // regeneration.
    EXPECT_EQ(std::find(first, log->calls.end(), "Area"), log->calls.end());
    EXPECT_EQ(std::count(log->calls.begin(), first, "Delete"), 3);
    EXPECT_EQ(*(first - 1), "Regen");
    EXPECT_EQ(std::find(first, last, "Delete"), last);
    // The rectangle and the line went, the circle beside them stays.
    EXPECT_EQ(host.doc().Count(), 2u);
  }
}

// References whose box the CAD cannot tell are left out of the frame and logged, and they stay
// where they are; when no selected object has a box, a message says so and nothing is staged.
TEST(OutlineCommand, ObjectsWithoutExtentsAreLeftOutAndKept) {
  for (const bool withRectangle : {true, false}) {
    testing::CommandHost host;
    testing::DefineBlocksWithoutExtents(host);
    std::vector<std::uint64_t> references{host.Add(Insert{"EMPTY", {100, 100, 0}, {1, 1, 1}, 0})};
    const std::uint64_t rectangle = withRectangle ? host.Add(Rectangle(0, 0, 10, 20)) : 0;
    references.push_back(host.Add(Insert{"IMAGES", {-100, 5, 0}, {1, 1, 1}, 0}));
    references.push_back(host.Add(Insert{"PROXIES", {5, 300, 0}, {1, 1, 1}, 0}));
    host.Answer("select all");
    host.form.CheckBox3.Checked = true;
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_FALSE(host.LastDiscardedError()) << *host.LastDiscardedError();

    std::vector<std::string> log;
    for (std::uint64_t h : references) log.push_back(testing::SkippedReferenceLine(h));
    EXPECT_EQ(host.form.Memo1.Lines, log);
    for (std::uint64_t h : references) EXPECT_NE(host.doc().Find(h), nullptr) << withRectangle;
    EXPECT_EQ(host.app().Get("ActiveDocument").Get("SelectionSets").Get("Count").ToInt(), 0);
    std::vector<DesktopEvent> messages;
    for (const DesktopEvent& e : host.desktop.events())
      if (e.kind == DesktopEvent::Kind::Message) messages.push_back(e);
    const std::vector<Entity> created = host.CreatedSince(before);

    if (!withRectangle) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, "選択した図形の範囲を取得できませんでした．");
      EXPECT_EQ(messages[0].caption, "OUTLINE");
      EXPECT_EQ(host.Handles(), before);
      EXPECT_EQ(host.doc().SentCommands(), (std::vector<std::string>{"\x1b\x1b"}));
      continue;
    }
    EXPECT_TRUE(messages.empty());
    // The frame around the rectangle alone; the rectangle went with its outline in its place.
    EXPECT_EQ(host.doc().SentCommands()[1], FenceText(FrameCorners(Box{0, 0, 10, 20})));
    EXPECT_EQ(host.doc().Find(rectangle), nullptr);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(*Area(created[0]), 200);
  }
}

// Every sample drawing: OUTLINE of everything ends without an error, and a block reference that
// has no extent (an empty block, or one of kinds the stand-in draws nothing for) is logged and
// kept.
TEST(OutlineCommand, SampleDrawingsWithEverythingSelected) {
  const std::filesystem::path folder = testing::SampleDrawingsFolder(ZELM_SOURCE_DIR);
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no sample drawings at " << folder;
  int completed = 0, skipping = 0;
  testing::ForEachSampleDrawing(folder, [&](const std::filesystem::path& drawing, testing::CommandHost& host) {
    const Drawing before = host.doc().drawing();
    host.Answer("select all");
    host.Run(kOutlineFrame, OutlineCommand);
    EXPECT_FALSE(host.LastDiscardedError()) << drawing << ": " << *host.LastDiscardedError();
    ++completed;
    const std::string prefix = extents_text::kSkippedLog;
    for (const std::string& line : host.form.Memo1.Lines) {
      ASSERT_EQ(line.rfind(prefix, 0), 0u) << drawing << ": " << line;
      ++skipping;
      const std::string handle = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
      EXPECT_NE(host.doc().Find(*ParseHandleText(handle)), nullptr) << drawing << ": " << line;
    }
  });
  EXPECT_GT(completed, 0);
  EXPECT_GT(skipping, 0);  // the samples hold such references
}

}  // namespace
}  // namespace zelm
