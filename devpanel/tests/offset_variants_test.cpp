// The earlier offset forms and the reading check on the stand-in CAD.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "devpanel/panel.h"
#include "devpanel/tests/panel_host.h"
#include "geometry/arcs.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using panel_test::PanelRun;
using panel_test::Polyline;

// A bulge is the tangent of a quarter of the included angle, so tan(pi/8) is the bulge of a
// 90-degree arc.
const double kQuarter = std::tan(3.141592653589793 / 8);

TEST(PanelOffset, IntegerDistance) {
  // The whole text must be an optional sign followed by digits that fit a 32-bit int. Anything
  // else gives 10: a decimal, empty text, a lone sign, a leading space, or 2147483648.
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
    // The pick at 10,0 lands on the rectangle's bottom side.
    run.Answer("pick 10,0").Click(c.handler);
    ASSERT_EQ(run.created.size(), 1u) << c.name;
    const auto& lw = std::get<LwPolyline>(run.created[0].shape);
    EXPECT_TRUE(lw.closed);
    ASSERT_EQ(lw.vertices.size(), 8u) << c.name;
    for (std::size_t i = 0; i < 8; ++i) {
      // Even vertices start straight sides, with bulge 0. Odd ones start quarter arcs whose bulge
      // sign follows the direction: + for ccw, - for cw.
      EXPECT_NEAR(lw.vertices[i].bulge, i % 2 ? c.sign * kQuarter : 0, 1e-12) << c.name << " " << i;
      // Every vertex lies on the rectangle grown by 10.
      const double x = lw.vertices[i].x, y = lw.vertices[i].y;
      // Growing the 20 by 10 rectangle by 10 puts its sides at x = -10 and x = 30, where y stays
      // between 0 and 10, and at y = -10 and y = 20.
      const bool onSide = (std::fabs(x + 10) < 1e-9 || std::fabs(x - 30) < 1e-9)
                              ? (y > -1e-9 && y < 10 + 1e-9)
                              : (std::fabs(y + 10) < 1e-9 || std::fabs(y - 20) < 1e-9);
      EXPECT_TRUE(onSide) << c.name << " " << x << "," << y;
    }
  }
  PanelRun run;
  run.host.Add(Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true));
  run.Answer("pick 10,0").Click("Button17Click");
  // Button17 logs the bound first, then alternating line and arc passes, and finally the arc count
  // of 4.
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
    // A bulge of 1 makes a half circle, so the sides from (10,0) to (10,10) and from (0,10) to
    // (0,0) are the slot's ends, each of radius 5.
    run.host.Add(Polyline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 1}}, true));
    run.Answer("pick 5,0").Click(handler);
    ASSERT_EQ(run.created.size(), 1u) << handler;
    const auto& lw = std::get<LwPolyline>(run.created[0].shape);
    ASSERT_EQ(lw.vertices.size(), 4u) << handler;
    EXPECT_TRUE(lw.closed);
    // Odd vertices keep their half-circle bulge of 1; even ones stay straight.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(lw.vertices[i].bulge, i % 2 ? 1 : 0, 1e-9) << handler << " " << i;
    EXPECT_TRUE(run.Messages().empty()) << handler;
  }
}

TEST(PanelOffset, FigureEightReadsAsSixLines) {
  PanelRun run;
  // Its two diagonals cross at 5,5.
  const std::uint64_t eight = run.host.Add(Polyline({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, true));
  const Entity before = run.host.doc().Get(eight);
  run.Answer("pick 10,5").Click("Button20Click");
  std::vector<std::string> lines;
  for (const std::string& t : run.Typed())
    if (t.rfind("LINE ", 0) == 0) lines.push_back(t);
  // Both diagonals are cut at 5,5. The shortened originals keep their places, and each piece from
  // 5,5 to its old end is appended in cut order.
  const std::vector<std::string> expected = {"LINE 0,0\r5,5\r\r",  "LINE 10,10\r10,0\r\r", "LINE 10,0\r5,5\r\r",
                                             "LINE 0,10\r0,0\r\r", "LINE 5,5\r10,10\r\r",  "LINE 5,5\r0,10\r\r"};
  EXPECT_EQ(lines, expected);
  // The reading check only types; the polyline in the drawing is left as it was.
  EXPECT_EQ(run.host.doc().Get(eight), before);
}

TEST(PanelOffset, ReadingCheckCutsCrossingArcsAndTypesThem) {
  PanelRun run;
  // Two lower half circles that cross each other twice: the first is cut once per pass.
  run.host.Add(Polyline({{0, 0, 1}, {10, 0, 0}, {5, -3, 1}, {15, -3, 0}}, true));
  run.Answer("pick 10,0").Click("Button20Click");
  int arcs = 0;
  for (const std::string& t : run.Typed()) arcs += t.rfind("ARC c ", 0) == 0;
  // Two original arcs plus one piece from each of the two passes make four.
  EXPECT_EQ(arcs, 4);
}

// The reading check cutting the plain way: every pair of lines tried in every pass, and every
// pair of arcs; what it types, in order.
std::vector<std::string> ReadingCheckTryingEveryPair(const LwPolyline& polyline) {
  struct Line {
    FPoint2d st, ed;
  };
  struct Arc {
    FPoint2d center;
    double r, st, ed;
    FPoint2d stpt, edpt;
  };
  std::vector<FPoint2d> v;
  for (const LwVertex& p : polyline.vertices) v.push_back({p.x, p.y});
  const std::size_t n = v.size();
  // The strict compare keeps the first of equally low vertices.
  std::size_t lowest = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (v[i][1] < v[lowest][1]) lowest = i;
  // At the lowest vertex, the polyline runs ccw when the side to the next vertex points at a
  // smaller angle than the side to the previous one.
  const bool ccw = DirectionAngle(v[lowest], v[(lowest + 1) % n]) < DirectionAngle(v[lowest], v[(lowest + n - 1) % n]);
  std::vector<Line> lines;
  std::vector<Arc> arcs;
  for (std::size_t i = 0; i < n; ++i) {
    const FPoint2d a = v[i], b = v[(i + 1) % n];
    // Zero-length sides are dropped before being split into lines and arcs.
    if (PlaneDistance(a, b) <= 1e-10) continue;
    const double bulge = polyline.vertices[i].bulge;
    if (std::fabs(bulge) <= 1e-12) {
      lines.push_back({a, b});
      continue;
    }
    const Arc2d c = BulgeToArc(a, b, bulge);
    arcs.push_back({c.centre, c.radius, c.start, c.end, PolarPoint(c.centre, c.start, c.radius),
                    PolarPoint(c.centre, c.end, c.radius)});
  }
  const auto nearEither = [](const FPoint2d& x, const FPoint2d& a, const FPoint2d& b) {
    return IsNear(x, a, 1e-10) || IsNear(x, b, 1e-10);
  };
  // At most 11 passes, stopping early after a pass that adds no piece.
  for (int pass = 0; pass < 11; ++pass) {
    const std::size_t count = lines.size();
    // count is fixed when a pass starts, so pieces added during the pass are tried only in the
    // next pass.
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = i + 1; j < count; ++j) {
        FPoint2d x{};
        if (!LineIntersection(lines[i].st, lines[i].ed, lines[j].st, lines[j].ed, true, x)) continue;
        // A crossing is skipped only when it lies at an end of both lines; a crossing at one
        // line's end still cuts the other.
        if (nearEither(x, lines[i].st, lines[i].ed) && nearEither(x, lines[j].st, lines[j].ed)) continue;
        // Each line gets a new piece from x to its old end, and is then shortened to end at x.
        for (const std::size_t k : {i, j}) {
          lines.push_back({x, lines[k].ed});
          lines[k].ed = x;
        }
      }
    }
    if (lines.size() == count) break;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t count = arcs.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = i + 1; j < count; ++j) {
        Arc& a = arcs[i];
        const Arc& b = arcs[j];
        FPoint2d x{}, second{};
        // Only the first intersection point is used, and only arc a is cut.
        if (ArcIntersection(a.center, a.r, a.st, a.ed, b.center, b.r, b.st, b.ed, x, second) < 1) continue;
        if (nearEither(x, a.stpt, a.edpt)) continue;
        const double before = ArcLength(a.r, a.st, a.ed);
        Arc piece = a;
        // For ccw the kept arc starts at x and the piece ends there; for cw it is the other way
        // round.
        if (ccw) {
          piece.ed = a.st = DirectionAngle(a.center, x);
          piece.edpt = a.stpt = x;
        } else {
          piece.st = a.ed = DirectionAngle(a.center, x);
          piece.stpt = a.edpt = x;
        }
        // A cut part cannot be longer than the arc it came from; when it is, the angles wrapped
        // the wrong way, so both parts swap their ends and angles.
        if (ArcLength(a.r, a.st, a.ed) > before) {
          for (Arc* r : {&a, &piece}) {
            std::swap(r->stpt, r->edpt);
            std::swap(r->st, r->ed);
          }
        }
        arcs.push_back(piece);
      }
    }
    if (arcs.size() == count) break;
  }
  const auto text = [](const FPoint2d& p) { return NumberText(p[0]) + "," + NumberText(p[1]); };
  std::vector<std::string> typed;
  // All lines are typed before all arcs, each in list order, matching what the handler's typed
  // output is filtered to.
  for (const Line& l : lines) typed.push_back("LINE " + text(l.st) + "\r" + text(l.ed) + "\r\r");
  for (const Arc& a : arcs)
    typed.push_back("ARC c " + text(a.center) + "\r" + text(a.stpt) + "\r" + text(a.edpt) + "\r");
  return typed;
}

// The reading check tries only the pairs that can cross; on polylines that cross themselves
// all over, with pieces of one line that the line test finds crossing by rounding alone, it
// types what trying every pair types.
TEST(PanelOffset, ReadingCheckCutsAsIfItTriedEveryPair) {
  // A fixed seed keeps all 300 rounds the same from run to run.
  std::mt19937_64 rng(18);
  std::uniform_int_distribution<int> coordinate(-1000, 1000);
  std::uniform_int_distribution<int> count(8, 20);
  std::uniform_real_distribution<double> bulge(-0.6, 0.6);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::array<double, 3>> vertices;
    // Every third round gets bulges within plus or minus 0.6; the other rounds are straight-sided
    // only.
    const bool arcs = round % 3 == 0;
    for (int i = count(rng); i > 0; --i)
      vertices.push_back({double(coordinate(rng)), double(coordinate(rng)), arcs ? bulge(rng) : 0.0});
    vertices[0][2] = 0;  // picked on its first side, a line
    const LwPolyline polyline = Polyline(vertices, true);
    PanelRun run;
    run.host.Add(polyline);
    // The pick is the midpoint of the first side, which is always a line.
    run.Answer("pick " + NumberText((vertices[0][0] + vertices[1][0]) / 2) + "," +
               NumberText((vertices[0][1] + vertices[1][1]) / 2))
        .Click("Button20Click");
    std::vector<std::string> typed;
    for (const std::string& t : run.Typed())
      if (t.rfind("LINE ", 0) == 0 || t.rfind("ARC c ", 0) == 0) typed.push_back(t);
    // Only the LINE and ARC commands are compared, in the order typed.
    ASSERT_EQ(typed, ReadingCheckTryingEveryPair(polyline)) << "round " << round;
  }
}

}  // namespace
}  // namespace zelm
