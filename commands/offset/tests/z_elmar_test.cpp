// Z_ELMAR through the main window on the stand-in CAD: what it draws, logs, prompts and sends.
#include "commands/offset/z_elmar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "commands/testing/command_host.h"

namespace zelm {
namespace {

using namespace zelm::simcad;

// A vertex as x, y and bulge, used both to build inputs and to state expected output.
struct V {
  double x, y, bulge;
};

// Builds an LwPolyline with the two remaining vertex fields set to zero; it is closed unless told
// otherwise.
LwPolyline Outline(const std::vector<V>& vertices, bool closed = true) {
  LwPolyline p;
  for (const V& v : vertices) p.vertices.push_back(LwVertex{v.x, v.y, v.bulge, 0, 0});
  p.closed = closed;
  return p;
}

const LwPolyline kRectangle = Outline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}});
// The same 20 by 10 rectangle, listed clockwise from its top-left corner.
const LwPolyline kRectangleClockwise = Outline({{0, 10, 0}, {20, 10, 0}, {20, 0, 0}, {0, 0, 0}});
const LwPolyline kLShape = Outline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}});
// Half-circles of radius 5 at the right and left ends, both bulging out.
const LwPolyline kSlot = Outline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 1}});
// A 30 by 20 block whose top has a half-circle of radius 5 bitten in between x = 20 and x = 10,
// from the negative bulge.
const LwPolyline kNotch = Outline({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {20, 20, -1}, {10, 20, 0}, {0, 20, 0}});
// Bulge is the tangent of a quarter of the included angle, so a quarter circle of 90 degrees has
// bulge tan(π/8), about 0.414; the rounded outer corners use it.
const double kQuarter = std::tan(3.141592653589793 / 8);

// Bit for bit, so that NaN coordinates compare too.
bool Unchanged(const LwPolyline& a, const LwPolyline& b) {
  if (a.closed != b.closed || a.vertices.size() != b.vertices.size()) return false;
  // An empty list compares equal without calling memcmp, so memcmp never receives an empty
  // vector's data pointer.
  return a.vertices.empty() ||
         std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(LwVertex)) == 0;
}

// The offset stages' entities: the outline stage keeps them (CheckBox4 off) and its boundary,
// drawn after the offset polyline, is left out of `created`.
struct ZElmarRun {
  testing::CommandHost host;
  std::uint64_t picked = 0;
  LwPolyline original;
  std::vector<Entity> created;
  std::size_t log = 0;  // log lines of the offset stages
  bool drew = false;    // what the command returned: it drew the offset polyline

  // Adds the polyline, queues the pick answer and the distance text, and unchecks CheckBox4 so
  // that the outline stage keeps the offset entities for CreatedSince to find.
  ZElmarRun(const LwPolyline& polyline, const std::string& pick, const std::string& distance) : original(polyline) {
    picked = host.Add(polyline);
    host.Answer(pick);
    host.form.Edit1.Text = distance;
    host.form.CheckBox4.Checked = false;
  }
  void Click() {
    // The handles taken before the run let CreatedSince return only what the command added.
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kZElmarFrame, [this](CommandContext& ctx) { drew = ZElmar(ctx); });
    created = host.CreatedSince(before);
    // Cuts created after the first LWPOLYLINE. Entities drawn before it, such as join circles or
    // CheckBox1's lines, stay, and when there is no polyline nothing is cut.
    const auto polyline = std::find_if(created.begin(), created.end(),
                                       [](const Entity& e) { return e.dxfType == "LWPOLYLINE"; });
    if (polyline != created.end()) created.erase(polyline + 1, created.end());
  }
  // Reads the picked entity as it is after the run, to check that it was left alone.
  const LwPolyline& Picked() { return std::get<LwPolyline>(host.doc().Get(picked).shape); }
  std::vector<const Entity*> OfType(const std::string& type) const {
    std::vector<const Entity*> out;
    for (const Entity& e : created)
      if (e.dxfType == type) out.push_back(&e);
    return out;
  }
};

TEST(OffsetCommand, DrawsTheRoundedOffsetPolyline) {
  // Rectangle at distance 2 worked through: the bottom side moves to y = -2 and ends at (20,-2),
  // whose bulge kQuarter rounds the corner to (22,0) around the old corner (20,0). The L-shape's
  // inner corner at (12,12) has no arc because the lines meet there, the notch's arc shrinks to
  // radius 3 between (18,20) and (12,20), and a clockwise input gives negative bulges.
  struct Case {
    const char* name;
    LwPolyline polyline;
    const char* pick;
    const char* distance;
    std::vector<V> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"rectangle", kRectangle, "pick 5,0", "2",
       {{0, -2, 0}, {20, -2, kQuarter}, {22, 0, 0}, {22, 10, kQuarter},
        {20, 12, 0}, {0, 12, kQuarter}, {-2, 10, 0}, {-2, 0, kQuarter}}},
      {"rectangle, clockwise", kRectangleClockwise, "pick 5,0", "2",
       {{0, 12, 0}, {20, 12, -kQuarter}, {22, 10, 0}, {22, 0, -kQuarter},
        {20, -2, 0}, {0, -2, -kQuarter}, {-2, 0, 0}, {-2, 10, -kQuarter}}},
      {"L-shape", kLShape, "pick 0,5", "2",
       {{0, -2, 0}, {20, -2, kQuarter}, {22, 0, 0}, {22, 10, kQuarter}, {20, 12, 0}, {12, 12, 0},
        {12, 20, kQuarter}, {10, 22, 0}, {0, 22, kQuarter}, {-2, 20, 0}, {-2, 0, kQuarter}}},
      {"slot", kSlot, "pick 5,0", "1", {{0, -1, 0}, {10, -1, 1}, {10, 11, 0}, {0, 11, 1}}},
      {"notch", kNotch, "pick 5,0", "2",
       {{0, -2, 0}, {30, -2, kQuarter}, {32, 0, 0}, {32, 20, kQuarter}, {30, 22, 0}, {20, 22, kQuarter},
        {18, 20, -1}, {12, 20, kQuarter}, {10, 22, 0}, {0, 22, kQuarter}, {-2, 20, 0}, {-2, 0, kQuarter}}},
      {"distance not a number gives 10", kRectangle, "pick 5,0", "abc",
       {{0, -10, 0}, {20, -10, kQuarter}, {30, 0, 0}, {30, 10, kQuarter},
        {20, 20, 0}, {0, 20, kQuarter}, {-10, 10, 0}, {-10, 0, kQuarter}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZElmarRun run(c.polyline, c.pick, c.distance);
    run.Click();
    EXPECT_FALSE(run.host.LastDiscardedError()) << c.name << ": " << *run.host.LastDiscardedError();
    EXPECT_TRUE(run.drew) << c.name;
    // With CheckBox4 off, the offset polyline is the only entity left before the cut.
    ASSERT_EQ(run.created.size(), 1u) << c.name;
    const LwPolyline* drawn = std::get_if<LwPolyline>(&run.created[0].shape);
    ASSERT_NE(drawn, nullptr) << c.name;
    EXPECT_EQ(run.created[0].dxfType, "LWPOLYLINE");
    EXPECT_TRUE(drawn->closed) << c.name;
    ASSERT_EQ(drawn->vertices.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(drawn->vertices[i].x, c.expected[i].x, 1e-12) << c.name << " vertex " << i;
      EXPECT_NEAR(drawn->vertices[i].y, c.expected[i].y, 1e-12) << c.name << " vertex " << i;
      EXPECT_NEAR(drawn->vertices[i].bulge, c.expected[i].bulge, 1e-12) << c.name << " vertex " << i;
    }
    // The picked polyline must keep its exact bytes.
    EXPECT_TRUE(Unchanged(run.Picked(), c.polyline)) << c.name;
  }
}

TEST(OffsetCommand, LogIsClearedAndFilledLineByLine) {
  struct Case {
    const char* name;
    LwPolyline polyline;
    const char* distance;
    std::vector<std::string> log;
  };
  // clang-format off
  const Case cases[] = {
      {"rectangle", kRectangle, "2",
       {"取得終了", "オフセット終了", "円弧半径の変更終了", "", "0:L-L", "1:L-L", "2:L-L", "3:L-L",
        "オフセット処理終了", "LWP変換終了", "重複点削除終了"}},
      {"slot", kSlot, "1",
       {"取得終了", "オフセット終了", "円弧半径の変更終了", "", "0:L-A", "1:A-L", "2:L-A", "3:A-L",
        "オフセット処理終了", "2A", "2A", "LWP変換終了", "重複点削除終了"}},
      // Two outward arcs at an inner corner: their offsets cross once and are cut there.
      {"arc after arc", Outline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0.5}, {10, 10, 0.5}, {0, 10, 0}}), "2",
       {"取得終了", "オフセット終了", "円弧半径の変更終了", "", "0:L-L", "1:L-A", "2:A-A", "3:A-L", "4:L-L",
        "オフセット処理終了", "2A", "2E", "N=1", "D", "2A", "LWP変換終了", "重複点削除終了"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZElmarRun run(c.polyline, "pick 5,0", c.distance);
    // A line from an earlier run, which must not survive.
    run.host.form.Memo1.Lines = {"from an earlier run"};
    run.Click();
    const std::vector<std::string>& log = run.host.form.Memo1.Lines;
    // Only the leading lines are compared, because the outline stage adds its own lines before the
    // final one checked below. The numbered lines pair each segment's kind with the next one's, L
    // for line and A for arc, as the slot's alternating segments show.
    ASSERT_GE(log.size(), c.log.size()) << c.name;
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + c.log.size()), c.log) << c.name;
    EXPECT_EQ(log.back(), "アウトライン化終了") << c.name;
  }
}

TEST(OffsetCommand, PromptsOnceAndCancelsAfterThePickUnlessAutoCad) {
  {
    ZElmarRun run(kRectangle, "pick 5,0", "2");
    run.Click();
    // A single prompt, the one for the pick.
    EXPECT_EQ(run.host.cad->Prompts(), (std::vector<std::string>{"閉じたポリラインを指示 : "}));
    // The frame's two ESC characters, then the one after the pick, then the outline stage's texts.
    const std::vector<std::string>& sent = run.host.doc().SentCommands();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "\x1b\x1b");
    EXPECT_EQ(sent[1], "\x1b");
    // The third text begins the outline stage's fence selection.
    EXPECT_EQ(sent[2].rfind("(setq ssf (ssget \"_F\"", 0), 0u);
  }
  {
    ZElmarRun run(kRectangle, "pick 5,0", "2");
    // Registering the CAD under this ProgID and targeting it takes the path on which no ESC is
    // sent.
    run.host.cad->RegisterIn(run.host.registry, "AutoCAD.Application");
    run.host.connection.TargetProgId = "AutoCAD.Application";
    run.Click();
    // No ESC at all; the outline stage types only its texts.
    for (const std::string& sent : run.host.doc().SentCommands()) EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    // The offset polyline is still drawn on that path.
    EXPECT_EQ(run.OfType("LWPOLYLINE").size(), 1u);
  }
}

TEST(OffsetCommand, ArcsBulgingOppositeWaysAtAnOuterCornerGetAJoinCircle) {
  struct Case {
    const char* name;
    double first, second;
    const char* tag;
  };
  for (const Case& c : {Case{"start to start", -0.5, 0.3, "C1"}, Case{"end to end", 0.3, -0.5, "C2"}}) {
    // The second and third segments are arcs meeting at (10,10) with bulges of opposite sign.
    ZElmarRun run(Outline({{0, 0, 0}, {20, 0, 0}, {20, 10, c.first}, {10, 10, c.second}, {0, 10, 0}}), "pick 5,0", "1");
    run.Click();
    // The join circle and the offset polyline.
    ASSERT_EQ(run.created.size(), 2u) << c.name;
    // Drawn as found, before the polyline.
    const Circle* circle = std::get_if<Circle>(&run.created[0].shape);
    ASSERT_NE(circle, nullptr) << c.name;
    // The circle sits on the shared vertex (10,10) and takes the offset distance, 1, as its
    // radius.
    EXPECT_NEAR(circle->center.x, 10, 1e-12) << c.name;
    EXPECT_NEAR(circle->center.y, 10, 1e-12) << c.name;
    EXPECT_EQ(circle->center.z, 0) << c.name;
    EXPECT_EQ(circle->radius, 1) << c.name;
    EXPECT_EQ(run.created[1].dxfType, "LWPOLYLINE") << c.name;
    const std::vector<std::string>& log = run.host.form.Memo1.Lines;
    // These three log lines must appear together and in this order.
    const std::vector<std::string> joinLines = {"2E", "N=0", c.tag};
    EXPECT_NE(std::search(log.begin(), log.end(), joinLines.begin(), joinLines.end()), log.end()) << c.name;
  }
}

TEST(OffsetCommand, DevelopmentCheckBoxDrawsTheTrimmedOffsets) {
  struct Case {
    const char* name;
    LwPolyline polyline;
    const char* distance;
    std::size_t lines, arcs;
  };
  // The L-shape gives one trimmed line per side, six in all; the slot gives two lines and two
  // arcs.
  const Case cases[] = {
      {"L-shape", kLShape, "2", 6, 0},
      {"slot", kSlot, "1", 2, 2},
      // Arcs whose radius went negative are not drawn.
      {"slot, distance beyond the radius", kSlot, "-7", 2, 0},
  };
  for (const Case& c : cases) {
    ZElmarRun run(c.polyline, "pick 5,0", c.distance);
    run.host.form.CheckBox1.Checked = true;
    run.Click();
    EXPECT_EQ(run.OfType("LINE").size(), c.lines) << c.name;
    EXPECT_EQ(run.OfType("ARC").size(), c.arcs) << c.name;
    EXPECT_EQ(run.OfType("LWPOLYLINE").size(), 1u) << c.name;
  }
  // The L-shape's inner corner shows the trimmed lines meeting at (12, 12).
  ZElmarRun run(kLShape, "pick 5,0", "2");
  run.host.form.CheckBox1.Checked = true;
  run.Click();
  const Line& third = std::get<Line>(run.OfType("LINE")[2]->shape);
  EXPECT_NEAR(third.end.x, 12, 1e-12);
  EXPECT_NEAR(third.end.y, 12, 1e-12);
}

TEST(OffsetCommand, RefusedPicksEndQuietlyOrWithTheWarning) {
  struct Case {
    const char* name;
    Shape shape;
    const char* answer;
    bool warned;
  };
  // Only the open polyline reaches the vertex check and warns; a circle, an empty spot or a cancel
  // all end before any log line is written.
  const Case cases[] = {
      {"open polyline", Outline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}, false), "pick 5,0", true},
      {"a circle", Circle{{5, 5, 0}, 5}, "pick 10,5", false},
      {"nothing under the pick", Circle{{5, 5, 0}, 5}, "pick 100,100", false},
      {"cancelled", kRectangle, "cancel", false},
  };
  for (const Case& c : cases) {
    testing::CommandHost host;
    host.Add(c.shape);
    host.Answer(c.answer);
    const std::set<std::uint64_t> before = host.Handles();
    bool drew = false;
    host.Run(kZElmarFrame, [&](CommandContext& ctx) { drew = ZElmar(ctx); });
    // No entity is added and none is removed.
    EXPECT_EQ(host.Handles(), before) << c.name;
    EXPECT_FALSE(host.LastDiscardedError()) << c.name;
    EXPECT_FALSE(drew) << c.name;
    // The ESC after the pick is sent whatever came of it.
    EXPECT_EQ(host.doc().SentCommands(), (std::vector<std::string>{"\x1b\x1b", "\x1b"})) << c.name;
    std::vector<DesktopEvent> messages;
    // Only message boxes are counted, not other desktop events.
    for (const DesktopEvent& e : host.desktop.events())
      if (e.kind == DesktopEvent::Kind::Message) messages.push_back(e);
    if (!c.warned) {
      EXPECT_TRUE(messages.empty()) << c.name;
      EXPECT_TRUE(host.form.Memo1.Lines.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_EQ(messages[0].text, "頂点数が2以下か、閉じていない");
    EXPECT_EQ(messages[0].caption, "Z_ELMAR");
    EXPECT_EQ(messages[0].value, static_cast<int>(MessageIcon::Warning));
    // When the warning ends the run, the log holds just its first line.
    EXPECT_EQ(host.form.Memo1.Lines, (std::vector<std::string>{"取得終了"}));
  }
}

TEST(OffsetCommand, BadAndOddInputsEndCleanlyAndLeaveThePickedPolylineAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN or infinite coordinates and a NaN bulge end without drawing; distance 0, a radius driven
  // to -2, two arcs forming a circle and coordinates near 1e9 still draw one polyline.
  struct Case {
    const char* name;
    LwPolyline polyline;
    const char* pick;
    const char* distance;
    bool drawn;
  };
  // clang-format off
  const Case cases[] = {
      {"all vertices on one spot", Outline({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}), "pick 3,3", "2", false},
      {"only zero-length segments", Outline({{3, 3, 0}, {3 + 5e-11, 3, 0}, {3, 3 + 5e-11, 0}}), "pick 3,3", "2", false},
      {"two vertices, two arcs", Outline({{0, 0, 1}, {10, 0, 1}}), "pick 5,-5", "2", true},
      {"distance 0", kRectangle, "pick 5,0", "0", true},
      {"negative distance beyond an arc's radius", kSlot, "pick 5,0", "-7", true},
      {"coordinates around 1e9",
       Outline({{1e9, 1e9, 0}, {1e9 + 20, 1e9, 0}, {1e9 + 20, 1e9 + 10, 0.5}, {1e9 + 10, 1e9 + 10, 0.5},
                {1e9, 1e9 + 10, 0}}),
       "pick 1000000005,1000000000", "2", true},
      {"a NaN coordinate", Outline({{0, 0, 0}, {20, 0, 0}, {20, nan, 0}, {0, 10, 0}}), "pick 5,0", "2", false},
      {"an infinite coordinate", Outline({{0, 0, 0}, {20, 0, 0}, {inf, 10, 0}, {0, 10, 0}}), "pick 5,0", "2", false},
      {"a NaN bulge", Outline({{0, 0, 0}, {20, 0, nan}, {20, 10, 0}, {0, 10, 0}}), "pick 5,0", "2", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZElmarRun run(c.polyline, c.pick, c.distance);
    run.Click();
    EXPECT_FALSE(run.host.LastDiscardedError()) << c.name << ": " << *run.host.LastDiscardedError();
    EXPECT_EQ(run.drew, c.drawn) << c.name;
    EXPECT_EQ(run.OfType("LWPOLYLINE").size(), c.drawn ? 1u : 0u) << c.name;
    // Nothing but the polyline is drawn.
    EXPECT_EQ(run.created.size(), run.OfType("LWPOLYLINE").size()) << c.name;
    EXPECT_TRUE(Unchanged(run.Picked(), c.polyline)) << c.name;
    // Every drawn vertex must be finite, even where an arc's radius went negative.
    for (const Entity* e : run.OfType("LWPOLYLINE"))
      for (const LwVertex& v : std::get<LwPolyline>(e->shape).vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge)) << c.name;
  }
}

TEST(OffsetCommand, TwoArcsMakeACircleOfTheGrownRadius) {
  // Bulge 1 in both directions makes a circle with centre (5,0) and radius 5, and the pick (5,-5)
  // lies on its bottom.
  ZElmarRun run(Outline({{0, 0, 1}, {10, 0, 1}}), "pick 5,-5", "2");
  run.Click();
  ASSERT_EQ(run.created.size(), 1u);
  const LwPolyline& drawn = std::get<LwPolyline>(run.created[0].shape);
  // Radius 5 grows by 2 to 7, so the vertices sit at 5 - 7 = -2 and 5 + 7 = 12, each with bulge 1
  // for a half-circle.
  ASSERT_EQ(drawn.vertices.size(), 2u);
  EXPECT_TRUE(drawn.closed);
  // Counter-clockwise, as the picked circle runs.
  EXPECT_NEAR(drawn.vertices[0].x, -2, 1e-12);
  EXPECT_NEAR(drawn.vertices[1].x, 12, 1e-12);
  EXPECT_NEAR(drawn.vertices[0].bulge, 1, 1e-12);
  EXPECT_NEAR(drawn.vertices[1].bulge, 1, 1e-12);
}

}  // namespace
}  // namespace zelm
