// -BOUNDARY as the tool types it: what the command adds, in which order, from which entities.
#include <gtest/gtest.h>

#include <numbers>

#include "simcad/application.h"
#include "simcad/command_line/command_interpreter.h"
#include "simcad/shapes/area.h"

namespace zelm::simcad {
namespace {

// Closed polyline through the corners, counter-clockwise from (x0, y0); each vertex's third field,
// its bulge, is 0, so every side is straight.
LwPolyline Square(double x0, double y0, double x1, double y1) {
  LwPolyline p;
  p.closed = true;
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
    p.vertices.push_back(LwVertex{x, y, 0, 0, 0});
  return p;
}

struct BoundaryCommandTest : ::testing::Test {
  HeadlessDesktop desktop;
  std::shared_ptr<SimCadApplication> cad = SimCadApplication::Create(&desktop);
  SimDocument& doc = cad->ActiveDocument();

  // The areas of the polylines the command added, in model-space order.
  std::vector<double> Run(const std::string& text) {
    // Only the entities added from here on belong to this run; each must be a closed LWPOLYLINE
    // for its area to count.
    const std::size_t before = doc.Count();
    // Sent through the automation interface, as a client would send it.
    Variant(DispatchPtr(cad)).Get("ActiveDocument").Call("SendCommand", text);
    std::vector<double> areas;
    for (std::size_t i = before; i < doc.Count(); ++i) {
      EXPECT_EQ(doc.At(i).dxfType, "LWPOLYLINE");
      EXPECT_TRUE(std::get<LwPolyline>(doc.At(i).shape).closed);
      areas.push_back(*Area(doc.At(i)));
    }
    return areas;
  }
  static void ExpectAreas(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    // The tolerance is relative to the expected area, e.g. 1e-5 for 10000.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9 * expected[i]) << i;
  }
};

// A 100 square holds a 60 square, which holds a circle of radius 10. Picking 10,10 yields the
// outer square (10000) first, then its island, the inner square (3600).
TEST_F(BoundaryCommandTest, OuterBoundaryFirstThenEachIslandsOutline) {
  doc.Add(Square(0, 0, 100, 100));
  doc.Add(Square(20, 20, 80, 80));
  doc.Add(Circle{{50, 50, 0}, 10});
  doc.ZoomExtents();
  ExpectAreas(Run("-BOUNDARY\r10,10\r\r"), {10000, 3600});
  EXPECT_EQ(doc.Commands().Output().back(), "BOUNDARY created 2 polylines");
  // Between the inner square and the circle; the circle stays a circle: two arcs, no chords.
  ExpectAreas(Run("_-boundary 30,30 \r"), {3600, std::numbers::pi * 100});
  const LwPolyline& circle = std::get<LwPolyline>(doc.At(doc.Count() - 1).shape);
  EXPECT_LE(circle.vertices.size(), 4u);
  // Two points in one run: both regions, in the order picked.
  ExpectAreas(Run("-BOUNDARY\r50,50\r10,10\r\r"), {std::numbers::pi * 100, 10000, 3600});
}

TEST_F(BoundaryCommandTest, NoClosedRegionShowsTheMessageAndAddsNothing) {
  // The two lines meet at (10,0) but leave the triangle open, so the pick at 5,2 is in no closed
  // region.
  doc.Add(Line{{0, 0, 0}, {10, 0, 0}});
  doc.Add(Line{{10, 0, 0}, {5, 8, 0}});
  doc.ZoomExtents();
  ExpectAreas(Run("-BOUNDARY\r5,2\r\r"), {});
  const std::vector<std::string>& out = doc.Commands().Output();
  EXPECT_NE(std::find(out.begin(), out.end(), "Valid hatch boundary not found."), out.end());
  EXPECT_EQ(out.back(), "BOUNDARY created 0 polylines");
}

TEST_F(BoundaryCommandTest, OnlyWhatTheViewShowsBounds) {
  doc.Add(Square(20, 20, 80, 80));
  doc.Add(Circle{{50, 50, 0}, 10});
  doc.ZoomExtents();
  // With the whole drawing in view, 41,41 lies about 12.7 from the circle's centre: inside the
  // square and outside the circle.
  ExpectAreas(Run("-BOUNDARY\r41,41\r\r"), {3600, std::numbers::pi * 100});
  doc.ZoomWindow(ViewBox{38, 38, 62, 62});  // the square lies wholly outside the view
  ExpectAreas(Run("-BOUNDARY\r41,41\r\r"), {});
  // 45,45 lies about 7.1 from the centre, inside the circle, which is still in view.
  ExpectAreas(Run("-BOUNDARY\r45,45\r\r"), {std::numbers::pi * 100});
}

TEST_F(BoundaryCommandTest, BlockReferencesCountWithTheirPlacement) {
  Block block;
  block.name = "CELL";
  Entity square;
  square.dxfType = "LWPOLYLINE";
  square.shape = Square(0, 0, 1, 1);
  block.entities.push_back(square);
  doc.DefineBlock(block);
  Insert insert;
  insert.blockName = "CELL";
  insert.position = Vec3{10, 10, 0};
  insert.scale = Vec3{5, 3, 1};
  doc.Add(insert);
  doc.ZoomExtents();
  // The unit square, scaled 5 by 3 and placed at (10,10), covers 10..15 by 10..13: area 15, with
  // the pick at 12,12 inside it.
  ExpectAreas(Run("-BOUNDARY\r12,12\r\r"), {15});
  const LwPolyline& p = std::get<LwPolyline>(doc.At(doc.Count() - 1).shape);
  for (const LwVertex& v : p.vertices) {
    EXPECT_TRUE(std::abs(v.x - 10) < 1e-9 || std::abs(v.x - 15) < 1e-9) << v.x;
    EXPECT_TRUE(std::abs(v.y - 10) < 1e-9 || std::abs(v.y - 13) < 1e-9) << v.y;
  }
}

}  // namespace
}  // namespace zelm::simcad
