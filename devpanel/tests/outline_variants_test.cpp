// The earlier outline forms on the stand-in CAD: its JOIN and -BOUNDARY do the final step.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "devpanel/panel.h"
#include "devpanel/tests/panel_host.h"
#include "geometry/points.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using panel_test::PanelRun;
using panel_test::Polyline;

double Area(const LwPolyline& lw) {
  double a = 0;
  for (std::size_t i = 0; i < lw.vertices.size(); ++i) {
    const LwVertex& p = lw.vertices[i];
    const LwVertex& q = lw.vertices[(i + 1) % lw.vertices.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

TEST(PanelOutline, PolylineContourJoinsTheOutside) {
  const struct {
    const char* name;
    LwPolyline polyline;
    std::size_t vertices;
    double area;  // of the joined outline, arcs as chords
  } cases[] = {
      // The crossing cuts both crossing segments; the outside of a figure eight is all of it.
      {"figure eight", Polyline({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, true), 6, 50},
      {"square", Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true), 4, 100},
  };
  for (const auto& c : cases) {
    PanelRun run;
    const std::uint64_t picked = run.host.Add(c.polyline);
    const Entity before = run.host.doc().Get(picked);
    run.Answer("pick 10,5").Click("Button22Click");
    EXPECT_TRUE(run.Messages().empty()) << c.name;
    ASSERT_EQ(run.created.size(), 1u) << c.name;
    const auto& lw = std::get<LwPolyline>(run.created[0].shape);
    EXPECT_EQ(lw.vertices.size(), c.vertices) << c.name;
    EXPECT_NEAR(Area(lw), c.area, 1e-9) << c.name;
    EXPECT_EQ(run.host.doc().Get(picked), before) << c.name;
    EXPECT_EQ(run.Typed().back(), "\x1b\x1b\x1b\x1b");
  }
  PanelRun open;
  open.host.Add(Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false));
  open.Answer("pick 10,5").Click("Button22Click");
  EXPECT_EQ(open.Messages(), std::vector<std::string>{"頂点数が3以下か、閉じていない"});
}

// A star polygon {401/200}: every edge crosses 398 others, some 80,000 crossings in all. Both
// walks cut it at all of them and go round the outside: 401 tips and the 401 crossings
// between them.
TEST(PanelOutline, ContourWalksOfAStarPolygonOfManyCrossings) {
  const int n = 401, m = 200;
  const double r = 100, inner = r * std::cos(kPi * m / n) / std::cos(kPi * (m - 1) / n);
  std::vector<std::array<double, 3>> vertices;
  for (int i = 0; i < n; ++i)
    vertices.push_back({r * std::cos(kTwoPi * i * m / n), r * std::sin(kTwoPi * i * m / n), 0.0});
  for (const char* handler : {"Button22Click", "Button26Click"}) {
    PanelRun run;
    run.host.Add(Polyline(vertices, true));
    run.Answer("pick 100,0").Answer("select all").Click(handler);
    ASSERT_EQ(run.created.size(), 1u) << handler;
    const auto& lw = std::get<LwPolyline>(run.created[0].shape);
    EXPECT_EQ(lw.vertices.size(), 2u * n) << handler;
    EXPECT_NEAR(Area(lw), n * r * inner * std::sin(kPi / n), 1e-9 * r * r) << handler;
  }
}

TEST(PanelOutline, BoundaryOutlineOfTwoOverlappingCircles) {
  PanelRun run;
  const std::uint64_t a = run.host.Add(Circle{{0, 0, 0}, 5});
  const std::uint64_t b = run.host.Add(Circle{{6, 0, 0}, 5});
  run.host.form.Memo1.Lines = {"kept"};
  run.Answer("select all").Click("Button27Click");
  EXPECT_EQ(run.Log(), std::vector<std::string>{"kept"});
  EXPECT_EQ(run.deleted, (std::vector<std::uint64_t>{a, b}));
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_EQ(run.created[0].dxfType, "LWPOLYLINE");
  EXPECT_EQ(run.host.doc().Count(), 1u);  // neither the frame nor its boundary is left
  EXPECT_EQ(run.MainState(), WindowState::Normal);
}

// A rectangle's outline is as large as its box, the frame's boundary 1.21 times that: the outline
// stays, and the shapes go only where it does.
TEST(PanelOutline, BoundaryOutlineTellsARectangleFromTheFrame) {
  PanelRun rectangle;
  const std::uint64_t shape = rectangle.host.Add(Polyline({{0, 0, 0}, {40, 0, 0}, {40, 25, 0}, {0, 25, 0}}, true));
  rectangle.Answer("select all").Click("Button27Click");
  EXPECT_EQ(rectangle.deleted, std::vector<std::uint64_t>{shape});
  ASSERT_EQ(rectangle.created.size(), 1u);
  EXPECT_NEAR(Area(std::get<LwPolyline>(rectangle.created[0].shape)), 1000, 1e-9);

  // Lines that close nothing: only the frame's region has a boundary, and it is no outline.
  PanelRun open;
  const std::vector<std::uint64_t> lines{open.host.Add(Line{{0, 12.5, 0}, {40, 12.5, 0}}),
                                         open.host.Add(Line{{0, 0, 0}, {0, 25, 0}})};
  open.Answer("select all").Click("Button27Click");
  EXPECT_TRUE(open.deleted.empty());
  for (std::uint64_t h : lines) EXPECT_NE(open.host.doc().Find(h), nullptr);
}

TEST(PanelOutline, SelectionContourShowsItsPassesInTheCaption) {
  // clang-format off
  const struct {
    const char* name;
    std::vector<Shape> shapes;
    const char* caption;
    std::size_t joined;  // polylines made
  } cases[] = {
      {"line across a half disc",
       {Line{{-10, 2, 0}, {10, 2, 0}}, Arc{{0, 0, 0}, 5, 0, 3.141592653589793}, Line{{-5, 0, 0}, {5, 0, 0}}},
       "Try=1",
       1},
      // Open at the bottom: no contour, nothing drawn, and no message.
      {"line across an arc", {Line{{-10, 2, 0}, {10, 2, 0}}, Arc{{0, 0, 0}, 5, 0, 3.141592653589793}}, "Try=1", 0},
      {"two overlapping circles", {Circle{{0, 0, 0}, 5}, Circle{{6, 0, 0}, 5}}, "LWP-Z_ELMAR", 1},
      {"square of lines", {Line{{0, 0, 0}, {10, 0, 0}}, Line{{10, 0, 0}, {10, 10, 0}}, Line{{10, 10, 0}, {0, 10, 0}},
                           Line{{0, 10, 0}, {0, 0, 0}}}, "LWP-Z_ELMAR", 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    PanelRun run;
    std::vector<Entity> before;
    for (const Shape& s : c.shapes) before.push_back(run.host.doc().Get(run.host.Add(s)));
    run.Answer("select all").Click("Button26Click");
    EXPECT_EQ(run.host.form.Caption, c.caption) << c.name;
    EXPECT_GT(run.host.desktop.MessagePumps(), 0) << c.name;
    std::size_t polylines = 0;
    for (const Entity& e : run.created) polylines += e.dxfType == "LWPOLYLINE";
    EXPECT_EQ(polylines, c.joined) << c.name;
    for (const Entity& e : before) EXPECT_EQ(run.host.doc().Get(e.handle), e) << c.name;
    EXPECT_TRUE(run.Messages().empty()) << c.name;
  }
}

}  // namespace
}  // namespace zelm
