#include "commands/rectangle/enclosing_rectangle.h"

#include <gtest/gtest.h>

#include "commands/testing/command_host.h"
#include "commands/tests/blocks_without_extents.h"

namespace zelm {
namespace {

using namespace zelm::simcad;

// The expected box in drawing units: minimum and maximum x and y.
struct Rect {
  double minX, minY, maxX, maxY;
};

struct Case {
  const char* name;
  std::vector<Shape> shapes;
  const char* answer;
  std::optional<Rect> expected;  // nullopt: no rectangle is drawn
};

// The vertex order the command writes, counter-clockwise from the lower left: Rect{3, 3, 7, 7}
// gives (3,3), (7,3), (7,7), (3,7).
std::vector<LwVertex> Corners(const Rect& r) {
  return {{r.minX, r.minY}, {r.maxX, r.minY}, {r.maxX, r.maxY}, {r.minX, r.maxY}};
}

// Worked case: a circle at (5,5) with radius 2 spans 3 to 7 on both axes; the arc of radius 10
// from 0 to pi is the upper half, so its box is -10..10 by 0..10 rather than the full circle's.
TEST(EnclosingRectangle, DrawsTheClosedBoxOfTheSelection) {
  // clang-format off
  const Case cases[] = {
      {"one circle", {Circle{{5, 5, 0}, 2}}, "select all", Rect{3, 3, 7, 7}},
      {"two shapes far apart", {Circle{{5, 5, 0}, 2}, Line{{100, 50, 0}, {120, 60, 0}}}, "select all",
       Rect{3, 3, 120, 60}},
      {"all negative: the origin stays out", {Line{{-10, -20, 0}, {-5, -8, 0}}}, "select all", Rect{-10, -20, -5, -8}},
      {"a horizontal line gives zero height", {Line{{0, 4, 0}, {10, 4, 0}}}, "select all", Rect{0, 4, 10, 4}},
      {"an arc by its angle range", {Arc{{0, 0, 0}, 10, 0, 3.141592653589793}}, "select all", Rect{-10, 0, 10, 10}},
      {"texts and points are filtered out",
       {Circle{{5, 5, 0}, 2}, Text{{100, 100, 0}, 5, 0, "far"}, Point{{-50, -50, 0}}}, "select all", Rect{3, 3, 7, 7}},
      {"a crossing window takes part of the drawing",
       {Circle{{5, 5, 0}, 2}, Circle{{50, 50, 0}, 1}}, "select crossing 0,0 10,10", Rect{3, 3, 7, 7}},
      {"nothing selected", {Circle{{5, 5, 0}, 2}}, "select none", std::nullopt},
      {"selection cancelled", {Circle{{5, 5, 0}, 2}}, "cancel", std::nullopt},
      {"only texts selected", {Text{{0, 0, 0}, 5, 0, "a"}}, "select all", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing::CommandHost host;
    for (const Shape& s : c.shapes) host.Add(s);
    host.Answer(c.answer);
    // Taken before the run, so CreatedSince returns only what the command added.
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kEnclosingRectangleFrame, EnclosingRectangle);
    const std::vector<Entity> created = host.CreatedSince(before);
    // The count can only match if no entity that existed before the run is gone.
    EXPECT_EQ(host.doc().Count(), before.size() + created.size()) << c.name;  // nothing deleted
    if (!c.expected) {
      EXPECT_TRUE(created.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(created.size(), 1u) << c.name;
    // The created entity must hold a polyline shape, and the next checks compare its closed flag
    // and exact vertices against Corners.
    const LwPolyline* lw = std::get_if<LwPolyline>(&created[0].shape);
    ASSERT_NE(lw, nullptr) << c.name;
    EXPECT_TRUE(lw->closed) << c.name;
    EXPECT_EQ(lw->vertices, Corners(*c.expected)) << c.name;
    EXPECT_EQ(created[0].dxfType, "LWPOLYLINE");
  }
}

// Worked case: the unit square scaled by 2 spans 0..2, and a quarter turn maps (x, y) to (-y, x),
// giving x from -2 to 0 and y from 0 to 2. Moving it to (10, 10) gives x 8..10 and y 10..12, which
// are v[0] and v[2].
TEST(EnclosingRectangle, BlockReferenceWidensByItsWholeTransformedBox) {
  testing::CommandHost host;
  // A block of one unit square, inserted at (10,10) scaled by 2 and turned a quarter turn.
  simcad::Block block{"SQUARE", {0, 0, 0}, {}};
  Entity square;
  square.handle = 0x900;
  square.dxfType = "LWPOLYLINE";
  square.shape = LwPolyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true};
  block.entities.push_back(square);
  host.AddBlock(block);
  host.Add(Insert{"SQUARE", {10, 10, 0}, {2, 2, 1}, 1.5707963267948966});
  host.Answer("select all");
  const std::set<std::uint64_t> before = host.Handles();
  host.Run(kEnclosingRectangleFrame, EnclosingRectangle);
  const std::vector<Entity> created = host.CreatedSince(before);
  ASSERT_EQ(created.size(), 1u);
  const auto& v = std::get<LwPolyline>(created[0].shape).vertices;
  EXPECT_NEAR(v[0].x, 8, 1e-12);
  EXPECT_NEAR(v[0].y, 10, 1e-12);
  EXPECT_NEAR(v[2].x, 10, 1e-12);
  EXPECT_NEAR(v[2].y, 12, 1e-12);
}

// References whose box the CAD cannot tell are left out and logged; the others still make the
// rectangle, and when none has a box a message says so.
TEST(EnclosingRectangle, ObjectsWithoutExtentsAreLeftOut) {
  // A selection to build: block names to reference, and whether a circle with extents is among
  // them.
  struct Selection {
    const char* name;
    std::vector<const char*> blocks;  // one reference to each, after a circle when `withCircle`
    bool withCircle;
  };
  const Selection cases[] = {
      {"an empty block", {"EMPTY"}, true},
      {"a block of an image only", {"IMAGES"}, true},
      {"a block of a proxy only", {"PROXIES"}, true},
      {"all three before and after", {"EMPTY", "IMAGES", "PROXIES"}, true},
      {"nothing with extents", {"EMPTY", "IMAGES", "PROXIES"}, false},
  };
  for (const Selection& c : cases) {
    testing::CommandHost host;
    testing::DefineBlocksWithoutExtents(host);
    std::vector<std::uint64_t> references;
    // The first reference goes in before the circle and any others after it, at (100,100) and
    // (-100,-100). If any of them counted, the box would grow far past 3..7.
    references.push_back(host.Add(Insert{c.blocks[0], {100, 100, 0}, {1, 1, 1}, 0}));
    if (c.withCircle) host.Add(Circle{{5, 5, 0}, 2});
    for (std::size_t i = 1; i < c.blocks.size(); ++i)
      references.push_back(host.Add(Insert{c.blocks[i], {-100, -100, 0}, {1, 1, 1}, 0}));
    // Seeded so the test can see that log lines are appended after what Memo1 already held.
    host.form.Memo1.Lines = {"before"};
    host.Answer("select all");
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kEnclosingRectangleFrame, EnclosingRectangle);
    // The frame must not have swallowed an error while running the body.
    EXPECT_FALSE(host.LastDiscardedError()) << c.name;
    const std::vector<Entity> created = host.CreatedSince(before);
    EXPECT_EQ(host.doc().Count(), before.size() + created.size()) << c.name;  // nothing deleted

    std::vector<std::string> log{"before"};
    // One skipped-reference line for each reference, in the order the references were added.
    for (std::uint64_t h : references) log.push_back(testing::SkippedReferenceLine(h));
    EXPECT_EQ(host.form.Memo1.Lines, log) << c.name;

    std::vector<DesktopEvent> messages;
    for (const DesktopEvent& e : host.desktop.events())
      if (e.kind == DesktopEvent::Kind::Message) messages.push_back(e);
    if (!c.withCircle) {
      EXPECT_TRUE(created.empty()) << c.name;
      ASSERT_EQ(messages.size(), 1u) << c.name;
      // The exact text of the warning that the command shows when no selected object has extents,
      // under the caption E_RECT.
      EXPECT_EQ(messages[0].text, "選択した図形の範囲を取得できませんでした．");
      EXPECT_EQ(messages[0].caption, "E_RECT");
      continue;
    }
    // When the circle is present, skipped references raise no message and the rectangle is the
    // circle's box alone.
    EXPECT_TRUE(messages.empty()) << c.name;
    ASSERT_EQ(created.size(), 1u) << c.name;
    EXPECT_EQ(std::get<LwPolyline>(created[0].shape).vertices, Corners(Rect{3, 3, 7, 7})) << c.name;
  }
}

}  // namespace
}  // namespace zelm
