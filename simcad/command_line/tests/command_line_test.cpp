// The stand-in's command line as SendCommand feeds it: typed input, AutoLISP and commands.
#include "simcad/command_line/command_interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "simcad/application.h"
#include "simcad/command_line/join.h"

namespace zelm::simcad {
namespace {

constexpr double kPi = 3.141592653589793;

// A fresh application and its active document, reached both through automation (doc) and directly
// (sim).
struct StandIn {
  HeadlessDesktop desktop;
  std::shared_ptr<SimCadApplication> cad = SimCadApplication::Create(&desktop);
  Variant doc = Variant(DispatchPtr(cad)).Get("ActiveDocument");
  SimDocument& sim = cad->ActiveDocument();

  // The text goes in as SendCommand passes it: \r or a space ends an input and \x1b is escape.
  void Send(const std::string& text) { doc.Call("SendCommand", text); }
  std::vector<std::string> Output() { return sim.Commands().Output(); }
  std::uint64_t AddLine(double x1, double y1, double x2, double y2) { return sim.Add(Line{{x1, y1, 0}, {x2, y2, 0}}); }
  template <class T>
  const T& Last() {
    // The shape of the last model-space entity; std::get throws if it is of another kind.
    return std::get<T>(sim.At(sim.Count() - 1).shape);
  }
};

struct CommandLine : ::testing::Test, StandIn {};

TEST(CommandLineTexts, AutoLispTextsPrintWhatTheCadPrints) {
  struct Case {
    const char* typed;
    std::vector<std::string> output;
  };
  const Case cases[] = {
      {"(setq a 1)\r", {"1"}},
      {"(setq a 1)(princ)\r", {}},
      {"(princ \"hi\")(princ)\r", {"hi"}},
      {"(setq b (list 1 2.5 \"x y\"))\r", {"(1 2.5 \"x y\")"}},
      {"(func_xx 1A)(princ)\r", {"; error: no function definition: FUNC_XX"}},
      {"(if (and nil (> (sslength nil) 0)) 1 2)\r", {"2"}},
      {"(list (> 3 2 1) (> 3 3) (> 2.5 2))\r", {"(T nil T)"}},
      {"(sslength 5)\r", {"; error: bad argument type: lselsetp 5"}},
      {"(setq)\r", {"; error: too few arguments"}},
      {"(setq c 1))\r(princ c)(princ)\r", {"; error: extra right paren on input", "nil"}},
      {"(setq c \"open)\r", {}},  // the string is still open: nothing is read yet
      {"(setq a 5)(princ)\r(princ a)(princ)\r", {"5"}},
      {"(setvar \"CMDECHO\" 0)(princ)\r(getvar \"cmdecho\")\r", {"0"}},
      {"(setq ss (ssadd))(princ)\r(sslength ss)\r", {"0"}},
      {"(ssget \"_F\" (list (list 0 0)(list 1 1)))\r", {"nil"}},
      {"FOO\r", {"Unknown command \"FOO\".  Press F1 for help."}},
      {"(command \"_nosuch\")(princ)\r", {"Unknown command \"_NOSUCH\".  Press F1 for help."}},
  };
  for (const Case& c : cases) {
    StandIn fresh;
    fresh.Send(c.typed);
    EXPECT_EQ(fresh.Output(), c.output) << c.typed;
  }
}

// ARC in each of its forms, as typed (the panel's "ARC c " centre form first), and what it
// answers to an unknown option or to numbers that make no arc. Arcs run counter-clockwise.
TEST(CommandLineTexts, ArcTakesItsFormsAndRefusesWhatIsNoArc) {
  struct Case {
    const char* typed;
    std::optional<Arc> arc;
    std::string last;  // the last line shown, when it matters
  };
  // In the cases, a negative included angle gives a clockwise arc stored counter-clockwise: start
  // 1,0, centre 0,0 and angle -90 give 3π/2 to 0. A negative chord length or radius picks the
  // larger arc, so radius -1 from 1,0 to 0,1 is centred at (1,1) and runs from 3π/2 to π.
  // Collinear points, a chord of 4 on radius 1 and a chord length of 3 on radius 1 each give
  // *Invalid* and no arc.
  const double half = kPi / 2;
  // clang-format off
  const Case cases[] = {
      {"ARC c 3,4\r5,4\r3,6\r", Arc{{3, 4, 0}, 2, 0, half}, ""},
      {"_arc _c 0,0 1,0 _a 90 ", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"A 1,0\rc\r0,0\ra\r-90\r", Arc{{0, 0, 0}, 1, 3 * half, 0}, ""},
      {"ARC c 0,0\r1,0\rl\r1.4142135623730951\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC c 0,0\r1,0\rl\r-1.4142135623730951\r", Arc{{0, 0, 0}, 1, 0, 3 * half}, ""},
      {"ARC 1,0\r0,1\r-1,0\r", Arc{{0, 0, 0}, 1, 0, kPi}, ""},
      {"ARC 1,0\r0,-1\r-1,0\r", Arc{{0, 0, 0}, 1, kPi, 0}, ""},
      {"ARC 1,0\re\r0,1\r0,0\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC 1,0\re\r0,1\ra\r90\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC 1,0\re\r0,1\rr\r1\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC 1,0\re\r0,1\rr\r-1\r", Arc{{1, 1, 0}, 1, 3 * half, kPi}, ""},
      {"ARC 1,0\re\r0,1\rd\r90\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC 1,0\re\r0,1\rd\r-90\r", Arc{{0, 0, 0}, 1, half, 0}, ""},
      {"ARC x\rc 0,0\r1,0\r0,1\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC c 0,0\r1,0\ra\rx\r90\r", Arc{{0, 0, 0}, 1, 0, half}, ""},
      {"ARC 0,0\r1,0\r2,0\r", std::nullopt, "*Invalid*"},
      {"ARC 0,0\re\r4,0\rr\r1\r", std::nullopt, "*Invalid*"},
      {"ARC c 0,0\r1,0\rl\r3\r", std::nullopt, "*Invalid*"},
      {"ARC c 0,0\r1,0\rq\r", std::nullopt, "Specify end point of arc or [Angle/chord Length]:"},
  };
  // clang-format on
  for (const Case& c : cases) {
    StandIn fresh;
    fresh.Send(c.typed);
    // The whole output is attached to every failure message.
    const std::string shown = ::testing::PrintToString(fresh.Output());
    ASSERT_EQ(fresh.sim.Count(), c.arc ? 1u : 0u) << c.typed << shown;
    if (c.arc) {
      ASSERT_TRUE(std::holds_alternative<Arc>(fresh.sim.At(0).shape)) << c.typed << shown;
      const Arc& arc = fresh.Last<Arc>();
      EXPECT_NEAR(arc.center.x, c.arc->center.x, 1e-12) << c.typed;
      EXPECT_NEAR(arc.center.y, c.arc->center.y, 1e-12) << c.typed;
      EXPECT_NEAR(arc.radius, c.arc->radius, 1e-12) << c.typed;
      // Angles are compared modulo 2π, so 3π/2 and -π/2 match.
      EXPECT_NEAR(std::remainder(arc.startAngle - c.arc->startAngle, 2 * kPi), 0, 1e-12) << c.typed;
      EXPECT_NEAR(std::remainder(arc.endAngle - c.arc->endAngle, 2 * kPi), 0, 1e-12) << c.typed;
      // A finished arc leaves no command running.
      EXPECT_FALSE(fresh.sim.Commands().CommandRunning()) << c.typed;
    }
    if (!c.last.empty()) {
      EXPECT_EQ(fresh.Output().back(), c.last) << c.typed;
    }
  }
  // An unknown option is reported and ARC goes on; a bad angle likewise.
  StandIn unknown;
  // After the unknown option the start prompt is shown again.
  unknown.Send("ARC x\r");
  EXPECT_EQ(unknown.Output(),
            (std::vector<std::string>{"Specify start point of arc or [Center]:", "Point or option keyword required.",
                                      "Specify start point of arc or [Center]:"}));
  StandIn angle;
  angle.Send("ARC c 0,0\r1,0\ra\rx\r");
  // The next-to-last line of output.
  EXPECT_EQ(angle.Output().end()[-2], "Requires valid numeric angle or second point.");
  // The end given last is the last point.
  StandIn last;
  last.Send("ARC c 3,4\r5,4\r3,6\r");
  // LASTPOINT is the end 3,6 with z 0, not the centre 3,4 or the start 5,4.
  EXPECT_EQ(last.doc.Call("GetVariable", "LASTPOINT").ToDoubles(), (std::vector<double>{3, 6, 0}));
}

TEST_F(CommandLine, TypedInputEndsAtEnterOrSpaceAndEscapeClearsIt) {
  // The space ends 0,0 and \r ends 10,0; LINE then waits for another point until an empty \r.
  Send("LINE 0,0 10,0\r");
  EXPECT_TRUE(sim.Commands().CommandRunning());
  Send("\r");
  ASSERT_EQ(sim.Count(), 1u);
  EXPECT_EQ(Last<Line>(), (Line{{0, 0, 0}, {10, 0, 0}}));

  // "5," stays pending; escape cancels LINE and discards it.
  Send("LINE 0,0\r5,");
  Send("\x1b");
  EXPECT_FALSE(sim.Commands().CommandRunning());
  EXPECT_EQ(sim.Commands().PendingInput(), "");
  EXPECT_EQ(Output().back(), "*Cancel*");
  // After the cancel, AutoLISP is read again and adds no entity.
  Send("(setq p (list 1 2))\r");
  EXPECT_EQ(sim.Count(), 1u);
  EXPECT_EQ(Output().back(), "(1 2)");
}

TEST_F(CommandLine, FenceEraseAndOopsRestoreTheCrossingEntitiesUnchanged) {
  // The fence runs round x -0.5..10.5 and y -1..21. The circle spans x 9..11 and crosses its right
  // side, crossing2 runs over x -1..3 and crosses its left side, inside lies within it and outside
  // lies beyond it.
  const std::uint64_t inside = AddLine(1, 1, 2, 2);
  const std::uint64_t crossing = sim.Add(Circle{{10, 5, 0}, 1});
  const std::uint64_t outside = AddLine(50, 50, 60, 60);
  const std::uint64_t crossing2 = AddLine(-1, 5, 3, 5);
  const Drawing before = sim.drawing();

  Send(
      "(setq ssf (ssget \"_F\" (list (list -0.5 -1)(list 10.5 -1)(list 10.5 21)(list -0.5 21)(list -0.5 "
      "-1))))(princ)\r");
  Send("(if (and ssf (> (sslength ssf) 0))(command \"_erase\" ssf \"\"))(princ)\r");
  EXPECT_TRUE(sim.Find(inside) && sim.Find(outside));
  EXPECT_FALSE(sim.Find(crossing) || sim.Find(crossing2));
  // The set keeps its handles after the erase, so its length is still 2.
  Send("(sslength ssf)\r");
  EXPECT_EQ(Output().back(), "2");

  sim.Add(Line{{0, 0, 0}, {1, 0, 0}});  // drawn meanwhile
  // OOPS puts the two back at their former places in model space; the line drawn meanwhile stays
  // after them.
  Send("(if (and ssf (> (sslength ssf) 0))(command \"_oops\"))(princ)\r");
  ASSERT_EQ(sim.Count(), before.modelSpace.size() + 1);
  for (std::size_t i = 0; i < before.modelSpace.size(); ++i) EXPECT_EQ(sim.At(i), before.modelSpace[i]);
  EXPECT_FALSE(sim.Commands().CommandRunning());

  // A second OOPS has nothing left to restore; an empty fence leaves ssf nil and both texts do nothing.
  Send("_oops\r");
  Send("(setq ssf (ssget \"_F\" (list (list 100 100)(list 101 101))))(princ)\r");
  Send("(if (and ssf (> (sslength ssf) 0))(command \"_erase\" ssf \"\"))(princ)\r");
  // The empty fence left ssf nil, so the and stopped and nothing was erased.
  EXPECT_EQ(sim.Count(), before.modelSpace.size() + 1);
}

// OUTLINE's texts on a lens 10 wide and 1e-5 thick: the fence along its frame, 5e-7 beside the
// lens, erases nothing, and the boundary finds the lens as the frame's island.
TEST_F(CommandLine, FrameFenceLeavesAThinLensToTheBoundary) {
  LwPolyline lens;
  lens.closed = true;
  // A bulge of 1e-6 on a chord of 10 bows each side 5e-6 off the axis, so the lens is 1e-5 thick.
  lens.vertices = {{0, 0, 1e-6, 0, 0}, {10, 0, 1e-6, 0, 0}};
  const std::uint64_t shape = sim.Add(lens);
  // The frame's corners lie 5e-7 beyond the lens above and below, and 0.5 beyond its ends.
  const double x0 = -0.5, y0 = -5e-6 - 5e-7, x1 = 10.5, y1 = 5e-6 + 5e-7;
  LwPolyline frame;
  frame.closed = true;
  frame.vertices = {{x0, y0, 0, 0, 0}, {x1, y0, 0, 0, 0}, {x1, y1, 0, 0, 0}, {x0, y1, 0, 0, 0}};
  const auto point = [](double x, double y) { return "(list " + NumberText(x) + " " + NumberText(y) + ")"; };
  Send("(setq ssf (ssget \"_F\" (list " + point(x0, y0) + point(x1, y0) + point(x1, y1) + point(x0, y1) +
       point(x0, y0) + ")))(princ)\r");
  Send("(if (and ssf (> (sslength ssf) 0))(command \"_erase\" ssf \"\"))(princ)\r");
  ASSERT_TRUE(sim.Find(shape));
  sim.Add(frame);
  // The view is the frame itself.
  sim.ZoomWindow(ViewBox{x0, y0, x1, y1});
  // The pick is at x -0.25, left of the lens, and y -5.25e-6, between the frame's bottom at
  // -5.5e-6 and the lens's lowest point at -5e-6.
  Send("-BOUNDARY\r" + NumberText(x0 / 2) + "," + NumberText((y0 - 5e-6) / 2) + "\r\r");
  // The frame's outline, then the lens as its island, which is the last entity.
  EXPECT_EQ(Output().back(), "BOUNDARY created 2 polylines");
  const LwPolyline& island = Last<LwPolyline>();
  ASSERT_EQ(island.vertices.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(island.vertices[i].x, 10.0 * i, 1e-9);
    EXPECT_NEAR(island.vertices[i].y, 0, 1e-9);
    EXPECT_NEAR(island.vertices[i].bulge, 1e-6, 1e-15);
  }
}

TEST_F(CommandLine, JoinSequenceMakesOnePolylineWithBulges) {
  // Escapes first clear any running command.
  Send("\x1b\x1b");
  Send("(setq ss (ssadd))(princ)\r");
  sim.Add(Line{{0, 0, 0}, {10, 0, 0}});
  // Each (entlast) is the entity just added; ssadd adds it to ss, and setq rebinds the same set.
  Send("(setq ss (ssadd (entlast) ss))(princ)\r");
  sim.Add(Arc{{10, 5, 0}, 5, -kPi / 2, kPi / 2});  // from (10,0) round to (10,10)
  Send("(setq ss (ssadd (entlast) ss))(princ)\r");
  sim.Add(Line{{0, 10, 0}, {10, 10, 0}});  // drawn the other way round
  Send("(setq ss (ssadd (entlast) ss))(princ)\r");
  Send("(setvar \"CMDECHO\" 0)(princ)\r");
  Send("(if (> (sslength ss) 0)(command \"_JOIN\" ss \"\"))(princ)\r");
  Send("(setvar \"CMDECHO\" 1)(princ)\r");
  Send("\x1b\x1b\x1b\x1b");

  ASSERT_EQ(sim.Count(), 1u);
  const LwPolyline& p = Last<LwPolyline>();
  ASSERT_EQ(p.vertices.size(), 4u);
  EXPECT_FALSE(p.closed);
  // The semicircle becomes bulge 1 at vertex 1 (the tangent of a quarter of π) and the other
  // segments are straight; the reversed line is turned round to continue the chain.
  const double x[] = {0, 10, 10, 0}, y[] = {0, 0, 10, 10}, b[] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p.vertices[i].x, x[i], 1e-12);
    EXPECT_NEAR(p.vertices[i].y, y[i], 1e-12);
    EXPECT_NEAR(p.vertices[i].bulge, b[i], 1e-12);
  }
  // Three pieces become one open polyline.
  EXPECT_EQ(Output().back(), "3 objects converted to 1 polyline");
}

TEST(JoinShapes, FollowsTheRulesOfEachKind) {
  auto entity = [](Shape s) { return Entity{0, DxfTypeOf(s), "0", 256, 0.0, kWorldZ, std::move(s)}; };
  // Collinear lines, apart and overlapping: one line over all of them.
  auto groups = JoinShapes(
      {entity(Line{{2, 2, 0}, {3, 3, 0}}), entity(Line{{5, 5, 0}, {4, 4, 0}}), entity(Line{{0, 0, 0}, {1, 1, 0}})});
  ASSERT_EQ(groups.size(), 1u);
  // The pieces lie on y = x; the result spans the outermost ends, whatever each piece's direction.
  EXPECT_EQ(std::get<Line>(groups[0].shape), (Line{{0, 0, 0}, {5, 5, 0}}));
  // Arcs of one circle that cover it: the circle; with a gap: the arc without the widest gap.
  groups = JoinShapes({entity(Arc{{1, 1, 0}, 2, 0, kPi}), entity(Arc{{1, 1, 0}, 2, kPi, 0})});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(std::get<Circle>(groups[0].shape), (Circle{{1, 1, 0}, 2}));
  // The gaps are 1..2 and 3..2π; the second, about 3.28, is the widest, so the arc runs from 0 to
  // 3.
  groups = JoinShapes({entity(Arc{{0, 0, 0}, 1, 0, 1}), entity(Arc{{0, 0, 0}, 1, 2, 3})});
  ASSERT_EQ(groups.size(), 1u);
  const Arc& arc = std::get<Arc>(groups[0].shape);
  EXPECT_NEAR(arc.startAngle, 0, 1e-12);
  EXPECT_NEAR(arc.endAngle, 3, 1e-12);
  // A closed chain becomes a closed polyline; a line that meets nothing stays as it is.
  groups = JoinShapes({entity(Line{{0, 0, 0}, {4, 0, 0}}), entity(Line{{9, 9, 0}, {9, 12, 0}}),
                       entity(Line{{4, 0, 0}, {0, 3, 0}}), entity(Line{{0, 3, 0}, {0, 0, 0}})});
  ASSERT_EQ(groups.size(), 1u);
  // Members are indices into the input; the stray line, index 1, is in no group, and no group is
  // made for it alone.
  EXPECT_EQ(groups[0].members, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_TRUE(std::get<LwPolyline>(groups[0].shape).closed);
  EXPECT_EQ(std::get<LwPolyline>(groups[0].shape).vertices.size(), 3u);
}

// Ends meet within a millionth of the larger piece's size: the gaps that crossings computed at
// tangent joints leave close, visible ones stay open. The plate's contour as the panel's walk
// cuts it (examples/plate.dxf): lines and arcs about 2e-7 apart at the four tangent joints
// between the long sides and the corners.
TEST(JoinShapes, EndsMeetWithinTheFuzzOfTheirSize) {
  auto entity = [](Shape s) { return Entity{0, DxfTypeOf(s), "0", 256, 0.0, kWorldZ, std::move(s)}; };
  // A radius just above 10, as in the cut contour.
  const double r = 10.000000000000002;
  const std::vector<Entity> plate = {
      entity(Line{{120, 10.000000206476548, 0}, {120, 69.99999979352346, 0}}),
      entity(Arc{{110, 70, 0}, r, 0, kPi / 2}),
      entity(Line{{109.99999979352346, 80, 0}, {10.000000206476546, 80, 0}}),
      entity(Arc{{10, 70, 0}, r, kPi / 2, kPi}),
      entity(Line{{0, 69.99999979352346, 0}, {0, 10, 0}}),
      entity(Arc{{10, 10, 0}, 10, kPi, 3 * kPi / 2}),
      entity(Line{{10.000000266560077, 0, 0}, {110, 0, 0}}),
      entity(Arc{{110, 10, 0}, 10, 3 * kPi / 2, 2 * kPi}),
  };
  const struct {
    const char* name;
    std::vector<Entity> pieces;
    std::size_t vertices;  // of the one polyline made; 0: nothing joins
    bool closed;
  } cases[] = {
      {"the plate's contour", plate, 8, true},
      {"a line and a tangent arc 2e-7 apart",
       {entity(Line{{0, 0, 0}, {10, 2e-7, 0}}), entity(Arc{{10, 5, 0}, 5, -kPi / 2, 0})},
       3,
       false},
      {"a line and an arc 1e-4 apart, 10 across",
       {entity(Line{{0, 0, 0}, {10, 1e-4, 0}}), entity(Arc{{10, 5, 0}, 5, -kPi / 2, 0})},
       0,
       false},
      {"two short lines 2e-7 apart",
       {entity(Line{{0, 0, 0}, {0.01, 0, 0}}), entity(Line{{0.01, 2e-7, 0}, {0.01, 0.01, 0}})},
       0,
       false},
  };
  for (const auto& c : cases) {
    const std::vector<JoinedGroup> groups = JoinShapes(c.pieces);
    if (c.vertices == 0) {
      EXPECT_TRUE(groups.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(groups.size(), 1u) << c.name;
    // Every piece joins into that one polyline.
    EXPECT_EQ(groups[0].members.size(), c.pieces.size()) << c.name;
    const LwPolyline& joined = std::get<LwPolyline>(groups[0].shape);
    EXPECT_EQ(joined.vertices.size(), c.vertices) << c.name;
    EXPECT_EQ(joined.closed, c.closed) << c.name;
  }
}

TEST_F(CommandLine, DrawingCommandsTakeTheTextsTheToolTypes) {
  // "none" comes before each point as the tool types it; corners 1,2 and 5,7 give vertex 1 at
  // (5,2) and vertex 3 at (1,7).
  Send("_RECTANG\rnone 1,2\rnone 5,7\r");
  const LwPolyline& r = Last<LwPolyline>();
  EXPECT_TRUE(r.closed);
  ASSERT_EQ(r.vertices.size(), 4u);
  EXPECT_EQ((std::vector<double>{r.vertices[1].x, r.vertices[1].y, r.vertices[3].x, r.vertices[3].y}),
            (std::vector<double>{5, 2, 1, 7}));

  // The space after 2.5 ends the radius and with it the command.
  Send("circle 3,4\r2.5 ");
  EXPECT_EQ(Last<Circle>(), (Circle{{3, 4, 0}, 2.5}));
  Send("LINE 0,0\r10,0\r\r");
  EXPECT_EQ(Last<Line>(), (Line{{0, 0, 0}, {10, 0, 0}}));
  EXPECT_FALSE(sim.Commands().CommandRunning());

  Send("ID\r3,4\r");
  // ID prints four decimals and sets LASTPOINT.
  EXPECT_EQ(Output().back(), "X = 3.0000     Y = 4.0000     Z = 0.0000");
  EXPECT_EQ(doc.Call("GetVariable", "LASTPOINT").ToDoubles(), (std::vector<double>{3, 4, 0}));
  Send("(getvar \"LASTPOINT\")\r");
  // getvar returns the point as a list of reals, printed with .0.
  EXPECT_EQ(Output().back(), "(3.0 4.0 0.0)");

  // Typed alone, ID waits for the user's click.
  cad->Script().Push("point 7,8");
  Send("ID\r");
  EXPECT_EQ(doc.Call("GetVariable", "LASTPOINT").ToDoubles(), (std::vector<double>{7, 8, 0}));
  EXPECT_EQ(cad->Prompts().back(), "Specify point:");
  Send("ID\r");  // no answer left: ESC at the prompt
  EXPECT_FALSE(sim.Commands().CommandRunning());
  EXPECT_EQ(Output().back(), "*Cancel*");

  // The extents cover the line from 0,0 to 10,0, the circle up to y 6.5 and the rectangle up to y
  // 7, which gives 0,0 to 10,7.
  Send("ZOOM ALL\r");
  EXPECT_EQ(sim.View(), (ViewBox{0, 0, 10, 7}));
  Send("_zoom _w 2,2 4,3 ");
  EXPECT_EQ(sim.View(), (ViewBox{2, 2, 4, 3}));
  // The window from 2,2 to 4,3 has its centre at 3,2.5 and a height of 1.
  EXPECT_EQ(doc.Call("GetVariable", "VIEWCTR").ToDoubles(), (std::vector<double>{3, 2.5, 0}));
  EXPECT_EQ(doc.Call("GetVariable", "VIEWSIZE").ToDouble(), 1.0);
  // p goes back to the view shown before the window.
  Send("-zoom p\r");
  EXPECT_EQ(sim.View(), (ViewBox{0, 0, 10, 7}));
}

TEST_F(CommandLine, OpenTakesAQuotedPathWithSpaces) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelm command line";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "a drawing.dxf";
  {
    SimDocument other;
    other.Add(Circle{{1, 2, 0}, 3});
    other.SaveAs(file);
  }
  // With FILEDIA 0, OPEN reads the path from the command line; it is set back to 1 afterwards.
  doc.Call("SetVariable", "FILEDIA", 0);
  // Escape clears any running command; the quotes keep the spaces in the path.
  Send("\x1bopen \"" + file.string() + "\"\r");
  doc.Call("SetVariable", "FILEDIA", 1);
  ASSERT_EQ(sim.Count(), 1u);
  EXPECT_EQ(Last<Circle>(), (Circle{{1, 2, 0}, 3}));
  // The name is the file name without its directory.
  EXPECT_EQ(sim.Name(), "a drawing.dxf");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelm::simcad
