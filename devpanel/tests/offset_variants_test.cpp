// The earlier offset forms and the reading check on the stand-in CAD.
#include <gtest/gtest.h>

#include <cmath>

#include "devpanel/panel.h"
#include "devpanel/tests/panel_host.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using panel_test::PanelRun;
using panel_test::Polyline;

const double kQuarter = std::tan(3.141592653589793 / 8);

TEST(PanelOffset, IntegerDistance) {
  const struct {
    const char* text;
    std::int32_t distance;
  } cases[] = {{"2.5", 10},        {"3", 3},
               {"-4", -4},         {"+7", 7},
               {"", 10},           {"abc", 10},
               {" 3", 10},         {"2147483647", 2147483647},
               {"2147483648", 10}, {"-2147483648", -2147483647 - 1},
               {"-", 10}};
  for (const auto& c : cases) EXPECT_EQ(OffsetVariantDistance(c.text), c.distance) << c.text;
}

// The rectangle both ways round: eight vertices, every second one starting a quarter arc of
// the distance, which turns the way the rectangle runs.
TEST(PanelOffset, RectangleGetsEightVerticesWithQuarterArcs) {
  const struct {
    const char* name;
    LwPolyline polyline;
    const char* handler;
    double sign;
  } cases[] = {
      {"ccw", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true), "Button17Click", 1},
      {"cw", Polyline({{0, 10, 0}, {20, 10, 0}, {20, 0, 0}, {0, 0, 0}}, true), "Button17Click", -1},
      {"ccw chords", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true), "Button18Click", 1},
      {"ccw offset 2", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true), "Button24Click", 1},
      {"cw offset 2", Polyline({{0, 10, 0}, {20, 10, 0}, {20, 0, 0}, {0, 0, 0}}, true), "Button24Click", -1},
      {"ccw offset 2A", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true), "Button25Click", 1},
  };
  for (const auto& c : cases) {
    PanelRun run;
    run.host.form.Edit1.Text = "2.5";  // not an integer: the distance is 10
    run.host.Add(c.polyline);
    run.Answer("pick 10,0").Click(c.handler);
    ASSERT_EQ(run.created.size(), 1u) << c.name;
    const auto& lw = std::get<LwPolyline>(run.created[0].shape);
    EXPECT_TRUE(lw.closed);
    ASSERT_EQ(lw.vertices.size(), 8u) << c.name;
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_NEAR(lw.vertices[i].bulge, i % 2 ? c.sign * kQuarter : 0, 1e-12) << c.name << " " << i;
      // Every vertex lies on the rectangle grown by 10.
      const double x = lw.vertices[i].x, y = lw.vertices[i].y;
      const bool onSide = (std::fabs(x + 10) < 1e-9 || std::fabs(x - 30) < 1e-9)
                              ? (y > -1e-9 && y < 10 + 1e-9)
                              : (std::fabs(y + 10) < 1e-9 || std::fabs(y - 20) < 1e-9);
      EXPECT_TRUE(onSide) << c.name << " " << x << "," << y;
    }
  }
  PanelRun run;
  run.host.Add(Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true));
  run.Answer("pick 10,0").Click("Button17Click");
  const std::vector<std::string> expected = {"cBnd=7",      "MakeLinesEnd", "MakeArcsEnd", "MakeLinesEnd",
                                             "MakeArcsEnd", "MakeLinesEnd", "MakeArcsEnd", "MakeLinesEnd",
                                             "MakeArcsEnd", "MakeLinesEnd", "Arcs=4"};
  EXPECT_EQ(run.Log(), expected);
}

TEST(PanelOffset, RefusedPolylines) {
  const struct {
    const char* handler;
    LwPolyline polyline;
    std::vector<std::string> messages;
  } cases[] = {
      {"Button17Click", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}, false), {"頂点数が3以下か、閉じていない"}},
      {"Button17Click", Polyline({{0, 0, 0}, {20, 0, 0}}, true), {"頂点数が3以下か、閉じていない"}},
      {"Button18Click", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}, false), {"閉じていない"}},
      {"Button18Click", Polyline({{0, 0, 0}, {20, 0, 0}}, true), {}},
      {"Button20Click", Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}, false), {"頂点数が3以下か、閉じていない"}},
  };
  for (const auto& c : cases) {
    PanelRun run;
    run.host.Add(c.polyline);
    run.Answer("pick 10,0").Click(c.handler);
    EXPECT_EQ(run.Messages(), c.messages) << c.handler;
    EXPECT_TRUE(run.created.empty());
  }
}

// A slot: two half circles joined by two lines. The offset keeps the tangential joints, so
// each arc's ends meet the lines' ends and only four vertices are left.
TEST(PanelOffset, SlotOffsetsToFourVertices) {
  for (const char* handler : {"Button24Click", "Button25Click"}) {
    PanelRun run;
    run.host.form.Edit1.Text = "1";
    run.host.Add(Polyline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 1}}, true));
    run.Answer("pick 5,0").Click(handler);
    ASSERT_EQ(run.created.size(), 1u) << handler;
    const auto& lw = std::get<LwPolyline>(run.created[0].shape);
    ASSERT_EQ(lw.vertices.size(), 4u) << handler;
    EXPECT_TRUE(lw.closed);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(lw.vertices[i].bulge, i % 2 ? 1 : 0, 1e-9) << handler << " " << i;
    EXPECT_TRUE(run.Messages().empty()) << handler;
  }
}

TEST(PanelOffset, FigureEightReadsAsSixLines) {
  PanelRun run;
  const std::uint64_t eight = run.host.Add(Polyline({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, true));
  const Entity before = run.host.doc().Get(eight);
  run.Answer("pick 10,5").Click("Button20Click");
  std::vector<std::string> lines;
  for (const std::string& t : run.Typed())
    if (t.rfind("LINE ", 0) == 0) lines.push_back(t);
  const std::vector<std::string> expected = {"LINE 0,0\r5,5\r\r",  "LINE 10,10\r10,0\r\r", "LINE 10,0\r5,5\r\r",
                                             "LINE 0,10\r0,0\r\r", "LINE 5,5\r10,10\r\r",  "LINE 5,5\r0,10\r\r"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(run.host.doc().Get(eight), before);
}

TEST(PanelOffset, ReadingCheckCutsCrossingArcsAndTypesThem) {
  PanelRun run;
  // Two lower half circles that cross each other twice: the first is cut once per pass.
  run.host.Add(Polyline({{0, 0, 1}, {10, 0, 0}, {5, -3, 1}, {15, -3, 0}}, true));
  run.Answer("pick 10,0").Click("Button20Click");
  int arcs = 0;
  for (const std::string& t : run.Typed()) arcs += t.rfind("ARC c ", 0) == 0;
  EXPECT_EQ(arcs, 4);
}

}  // namespace
}  // namespace zelm
