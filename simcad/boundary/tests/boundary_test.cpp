#include "simcad/boundary/boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "simcad/boundary/tests/figures.h"
#include "simcad/shapes/area.h"
#include "simcad/shapes/tests/entities.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {
namespace {

using namespace testing;

struct RegionCase {
  std::string name;
  Pieces pieces;
  Vec2 point;
  double outer_area;
  std::vector<double> island_areas;  // in the order returned
  std::size_t outer_vertices = 0;    // 0: not checked
};

Pieces Nested(double at = 0) {
  Pieces p;
  AddRectangle(p, at, at, at + 10, at + 10);
  AddRectangle(p, at + 2, at + 2, at + 8, at + 8);
  AddRectangle(p, at + 4, at + 4, at + 6, at + 6);
  return p;
}

Pieces Framed(Pieces inner) {
  AddRectangle(inner, -5, -5, 5, 5);
  return inner;
}

// Two unit circles that touch at (1, 0).
Pieces TouchingCircles() { return Framed({CircleAt(0, 0, 1), CircleAt(2, 0, 1)}); }

// A rectangle whose sides come in overlapping parts, one side three times.
Pieces OverlappingSquare() {
  return {Seg(0, 0, 6, 0),    Seg(4, 0, 10, 0),  Seg(10, 0, 10, 10), Seg(10, 0, 10, 10), Seg(10, 0, 10, 4),
          Seg(10, 10, 3, 10), Seg(7, 10, 0, 10), Seg(0, 10, 0, 0),   Seg(0, 2, 0, 8)};
}

// A stadium: straight sides y = ±1 from x = 0 to 4 and half circles at the ends; its top side
// drawn as a longer line that runs on past both tangent points.
Pieces Stadium() {
  return {Seg(-3, 1, 7, 1), Seg(0, -1, 4, -1), ArcAt(4, 0, 1, -kPi / 2, kPi), ArcAt(0, 0, 1, kPi / 2, kPi)};
}

// A small circle on a line that bends up at the circle's bottom point by so little that the
// part to the right cuts the circle a second time within 1e-9 of the bend: one touching vertex,
// the line below the circle on both sides.
constexpr double kBend = 5e-9;
Pieces GrazedCircle() {
  Pieces p{CircleAt(0, 0.03, 0.03), Seg(-1, 0, 0, 0), Seg(0, 0, 1, std::tan(kBend))};
  AddRectangle(p, -1, -1, 1, 1);
  return p;
}

TEST(Boundary, RegionsAndIslands) {
  const double lens = 2 * (kPi / 3 - std::sqrt(3.0) / 4);  // two unit circles 1 apart
  // clang-format off
  const RegionCase cases[] = {
      {"nested: between the first two squares", Nested(), {1, 1}, 100, {36}, 4},
      {"nested: between the inner two", Nested(), {3, 3}, 36, {4}, 4},
      {"nested: innermost", Nested(), {5, 5}, 4, {}, 4},
      {"nested, a million units off", Nested(1e6), {1e6 + 1, 1e6 + 1}, 100, {36}, 4},
      {"circle inside a circle, touching it", {CircleAt(0, 0, 2), CircleAt(1, 0, 1)}, {-1, 0}, 3 * kPi, {}},
      {"inside the inner touching circle", {CircleAt(0, 0, 2), CircleAt(1, 0, 1)}, {1, 0.5}, kPi, {}, 2},
      {"clockwise circle", Framed({Conic2{{0, 0}, {0, 2}, {2, 0}, 0, 2 * kPi}}), {0, 0}, 4 * kPi, {}, 2},
      {"touching circles are one island", TouchingCircles(), {-4, -4}, 100, {2 * kPi}},
      {"inside one of two touching circles", TouchingCircles(), {0.5, 0.2}, kPi, {}, 2},
      {"overlapping circles: the union's outline", Framed({CircleAt(0, 0, 1), CircleAt(1, 0, 1)}),
       {-4, -4}, 100, {2 * kPi - lens}},
      {"overlapping circles: the lens", Framed({CircleAt(0, 0, 1), CircleAt(1, 0, 1)}), {0.5, 0}, lens, {}, 2},
      {"circle touching a line is no island",
       Framed({Seg(-5, 0, 5, 0), CircleAt(0, 1, 1)}), {3, 3}, 50 - kPi, {}},
      {"circle touching a line: inside", Framed({Seg(-5, 0, 5, 0), CircleAt(0, 1, 1)}), {0, 1}, kPi, {}, 2},
      {"stadium with tangent arcs", Stadium(), {2, 0}, 8 + kPi, {}, 4},
      {"line grazing a circle: inside the circle", GrazedCircle(), {0, 0.03}, kPi * 9e-4, {}},
      {"line grazing a circle: above the line", GrazedCircle(), {0.5, 0.5},
       2 - std::tan(kBend) / 2 - kPi * 9e-4, {}},
      {"line grazing a circle: below the line", GrazedCircle(), {0.5, -0.5}, 2 + std::tan(kBend) / 2, {}, 5},
      {"overlapping and repeated sides", OverlappingSquare(), {5, 5}, 100, {}, 4},
      {"a dangling line inside is left out", [] {
         Pieces p;
         AddRectangle(p, 0, 0, 10, 10);
         p.push_back(Seg(10, 5, 6, 5));
         p.push_back(Seg(3, 3, 4, 4));
         return p;
       }(), {2, 7}, 100, {}, 4},
      {"a bridge between two squares leaves two islands", Framed([] {
         Pieces p;
         AddRectangle(p, -4, -1, -2, 1);
         AddRectangle(p, 2, -1, 4, 1);
         p.push_back(Seg(-2, 0, 2, 0));
         return p;
       }()), {0, 3}, 100, {4, 4}},
      {"gaps below 1e-9 close", {Seg(0, 0, 10, 5e-10), Seg(10, 0, 10, 10 + 4e-10),
                                 Seg(10 - 3e-10, 10, 0, 10), Seg(0, 10, 0, 1e-10)},
       {5, 5}, 100, {}, 4},
      {"an end within 1e-9 of a side splits it", {Seg(0, 0, 10, 0), Seg(10, 0, 10, 10),
                                                   Seg(10, 10, 0, 10), Seg(0, 10, 0, 0),
                                                   Seg(5, 10 - 6e-10, 5, 0)},
       {2, 5}, 50, {}, 4},
      {"duplicate circles", Framed({CircleAt(0, 0, 2), CircleAt(0, 0, 2), ArcAt(0, 0, 2, 1, 2)}),
       {-4, 4}, 100, {4 * kPi}},
      {"arc and chord", {ArcAt(0, 0, 2, 0, kPi), Seg(-2, 0, 2, 0)}, {0, 1}, 2 * kPi, {}, 2},
      {"full ellipse, as chords", {Conic2{{1, 1}, {3, 0}, {0, 1}, 0, 2 * kPi}}, {1, 1}, 3 * kPi, {}},
      {"ellipse cut by a line", {Conic2{{0, 0}, {3, 0}, {0, 1}, 0, 2 * kPi}, Seg(-5, 0, 5, 0)},
       {0, 0.5}, 1.5 * kPi, {}},
      {"pieces that are not finite are ignored", [] {
         Pieces p;
         AddRectangle(p, 0, 0, 10, 10);
         p.push_back(Seg(5, 0, std::nan(""), 10));
         p.push_back(CircleAt(5, 5, std::numeric_limits<double>::infinity()));
         return p;
       }(), {5, 5}, 100, {}, 4},
      {"point on an island's edge: the island", [] {
         Pieces p;
         AddRectangle(p, 0, 0, 10, 10);
         AddRectangle(p, 2, 2, 4, 4);
         return p;
       }(), {3, 2}, 4, {}, 4},
      {"point on the outer edge: the bounded side", [] {
         Pieces p;
         AddRectangle(p, 0, 0, 10, 10);
         AddRectangle(p, 2, 2, 4, 4);
         return p;
       }(), {0, 5}, 100, {4}, 4},
      {"point on a shared vertex: the smaller side", [] {
         Pieces p;
         AddRectangle(p, 0, 0, 10, 10);
         AddRectangle(p, 10, 0, 13, 3);
         return p;
       }(), {10, 0}, 9, {}, 4},
  };
  // clang-format on
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto traced = TraceBoundary(c.pieces, c.point);
    ASSERT_TRUE(traced.has_value());
    const double tolerance = c.name.find("ellipse") != std::string::npos ? 1e-5 : 1e-9;
    EXPECT_NEAR(LoopArea(traced->outer), c.outer_area, tolerance * c.outer_area);
    if (c.outer_vertices != 0) {
      EXPECT_EQ(traced->outer.size(), c.outer_vertices);
    }
    ASSERT_EQ(traced->islands.size(), c.island_areas.size());
    for (std::size_t i = 0; i < c.island_areas.size(); ++i) {
      EXPECT_NEAR(LoopArea(traced->islands[i]), c.island_areas[i], 1e-9 * c.island_areas[i]);
    }
  }
}

TEST(Boundary, NoRegion) {
  // clang-format off
  const struct {
    std::string name;
    Pieces pieces;
    Vec2 point;
  } cases[] = {
      {"nothing drawn", {}, {0, 0}},
      {"only points", {Vec2{0, 0}, Vec2{1, 1}}, {0.5, 0.5}},
      {"an open figure", {Seg(0, 0, 10, 0), Seg(10, 0, 10, 10), Seg(10, 10, 0, 10)}, {5, 5}},
      {"a gap of 1e-6 stays open",
       {Seg(0, 0, 10, 0), Seg(10, 0, 10, 10), Seg(10, 10, 0, 10), Seg(0, 10, 0, 1e-6)}, {5, 5}},
      {"outside every figure", Nested(), {20, 5}},
      {"outside a lone circle", {CircleAt(0, 0, 1)}, {3, 0}},
      {"a point that is not finite", Nested(), {std::nan(""), 5}},
      {"a flat frame around a line, picked on it", [] {
         Pieces p{Seg(0, 0, 10, 0)};
         AddRectangle(p, -0.5, 0, 10.5, 0);
         return p;
       }(), {-0.25, 0}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TraceBoundary(c.pieces, c.point).has_value());
  }
}

// Loops run counter-clockwise from their lowest-left vertex, and arcs stay arcs: every vertex
// of a circle's boundary lies on the circle and every edge is one bulge.
TEST(Boundary, LoopShapes) {
  Pieces pieces = Framed({CircleAt(1, 0.5, 2)});
  pieces.push_back(Seg(-5, -5, 5, 5));  // the diagonal cuts the frame and the circle
  const auto traced = TraceBoundary(pieces, {1, -1});
  ASSERT_TRUE(traced.has_value());
  EXPECT_TRUE(traced->islands.empty());
  ASSERT_EQ(traced->outer.size(), 2u);
  for (const BulgeVertex& v : traced->outer) {
    EXPECT_NEAR(std::hypot(v.point.x - 1, v.point.y - 0.5), 2, 1e-12);
  }
  EXPECT_NE(traced->outer[0].bulge, 0.0);
  EXPECT_EQ(traced->outer[1].bulge, 0.0);  // back along the diagonal
  EXPECT_LT(traced->outer[0].point.x, traced->outer[1].point.x);
  EXPECT_GT(LoopArea(traced->outer), 0);

  const auto framed = TraceBoundary(Framed({CircleAt(0, 0, 1)}), {4, 4});
  ASSERT_TRUE(framed.has_value());
  ASSERT_EQ(framed->islands.size(), 1u);
  const BoundaryLoop& island = framed->islands[0];
  ASSERT_EQ(island.size(), 2u);
  EXPECT_GT(LoopArea(island), 0);
  EXPECT_EQ(island[0].point.x, -1);
  EXPECT_NEAR(island[0].bulge, 1, 1e-12);
  EXPECT_NEAR(island[1].bulge, 1, 1e-12);
  EXPECT_EQ(framed->outer[0].point.x, -5);
  EXPECT_EQ(framed->outer[0].point.y, -5);
}

// Entities as the drawing resolves them: a closed polyline with bulges both ways comes back as
// its own vertices and bulges, and a circle seen from below (normal -Z, so its parameter runs
// clockwise) as a counter-clockwise island of two half-circle bulges.
TEST(Boundary, PolylineWithBulgesComesBackExactly) {
  const std::vector<LwVertex> vertices{{-5, -3, 0}, {5, -3, 0.5}, {5, 3, 0}, {1, 3, -0.4}, {-5, 3, 0}};
  const Entity polyline = MakeLwPolyline(vertices, true);
  const Entity circle = MakeEntity(simcad::Circle{{0, 0, 0}, 1}, {0, 0, -1});
  const Drawing drawing;
  Pieces pieces;
  for (const Entity* entity : {&polyline, &circle}) {
    for (const Path& path : ToWorld(*entity, drawing).paths) {
      for (const Piece& piece : path.pieces) pieces.push_back(ProjectXy(piece));
    }
  }
  const auto traced = TraceBoundary(pieces, {-4, -2});
  ASSERT_TRUE(traced.has_value());
  ASSERT_EQ(traced->outer.size(), vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(traced->outer[i].point.x, vertices[i].x, 1e-12);
    EXPECT_NEAR(traced->outer[i].point.y, vertices[i].y, 1e-12);
    EXPECT_NEAR(traced->outer[i].bulge, vertices[i].bulge, 1e-12);
  }
  EXPECT_NEAR(LoopArea(traced->outer), *Area(polyline), 1e-12 * *Area(polyline));
  ASSERT_EQ(traced->islands.size(), 1u);
  ASSERT_EQ(traced->islands[0].size(), 2u);
  EXPECT_NEAR(traced->islands[0][0].point.x, -1, 1e-12);
  EXPECT_NEAR(traced->islands[0][0].bulge, 1, 1e-12);
  EXPECT_NEAR(traced->islands[0][1].bulge, 1, 1e-12);
}

// Curves that meet at their ends at a very small angle, where their crossing computed from
// centres millions of units away falls 1e-4 along them: a lens 10 wide and 1e-5 thick (two bulges
// of 1e-6, meeting at 4e-6 rad) and one of its arcs closed by its chord. The loops keep the tips.
TEST(Boundary, CurvesMeetingAtASmallAngleKeepTheirEnds) {
  const struct {
    const char* name;
    std::vector<LwVertex> vertices;
    Vec2 pick;
    bool island;
  } cases[] = {
      {"inside a thin lens", {{0, 0, 1e-6}, {10, 0, 1e-6}}, {5, 0}, false},
      {"around a thin lens", {{0, 0, 1e-6}, {10, 0, 1e-6}}, {-4, -4}, true},
      {"inside a flat arc and its chord", {{0, 0, 1e-6}, {10, 0, 0}}, {5, -1e-6}, false},
  };
  for (const auto& c : cases) {
    const Drawing drawing;
    Pieces pieces;
    for (const Path& path : ToWorld(MakeLwPolyline(c.vertices, true), drawing).paths) {
      for (const Piece& piece : path.pieces) pieces.push_back(ProjectXy(piece));
    }
    AddRectangle(pieces, -5, -5, 15, 5);
    const auto traced = TraceBoundary(pieces, c.pick);
    ASSERT_TRUE(traced.has_value()) << c.name;
    ASSERT_EQ(traced->islands.size(), c.island ? 1u : 0u) << c.name;
    const BoundaryLoop& loop = c.island ? traced->islands[0] : traced->outer;
    ASSERT_EQ(loop.size(), 2u) << c.name;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(loop[i].point.x, c.vertices[i].x, 1e-9) << c.name;
      EXPECT_NEAR(loop[i].point.y, c.vertices[i].y, 1e-9) << c.name;
      EXPECT_NEAR(loop[i].bulge, c.vertices[i].bulge, 1e-15) << c.name;
    }
  }
}

// Many small circles sitting on a chain of lines that bends by up to 3e-8 rad at each circle's
// bottom point, far from the origin: each bend leaves the circle a second time within about 1e-9,
// so each touching vertex must order line and circle by where they run, not by their rounded
// tangents. A single misordered vertex would merge faces across the whole chain.
TEST(Boundary, CirclesOnABentChain) {
  constexpr int kCircles = 300;
  constexpr double kR = 0.03;
  constexpr double kStep = 0.1;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> lift(-1.5e-9, 1.5e-9);
  const double left = 999.9;
  const double right = 1000 + kCircles * kStep;
  std::vector<Vec2> chain{{left, 1000}};
  Pieces pieces;
  for (int i = 1; i < kCircles; ++i) {
    chain.push_back({1000 + i * kStep, 1000 + lift(rng)});
    pieces.push_back(CircleAt(chain.back().x, chain.back().y + kR, kR));
  }
  chain.push_back({right, 1000});
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    pieces.push_back(Seg(chain[i].x, chain[i].y, chain[i + 1].x, chain[i + 1].y));
  }
  AddRectangle(pieces, left, 999, right, 1001);
  // The areas on either side of the chain, about (1000, 1000).
  double above = 0;
  double below = 0;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const double width = chain[i + 1].x - chain[i].x;
    const double mid = (chain[i].y + chain[i + 1].y) / 2 - 1000;
    above += width * (1 - mid);
    below += width * (1 + mid);
  }
  const double circles = (kCircles - 1) * kPi * kR * kR;

  const auto top = TraceBoundary(pieces, {1000.05, 1000.5});
  ASSERT_TRUE(top.has_value());
  EXPECT_NEAR(LoopArea(top->outer), above - circles, 1e-9 * above);
  EXPECT_TRUE(top->islands.empty());
  const auto bottom = TraceBoundary(pieces, {1000.05, 999.5});
  ASSERT_TRUE(bottom.has_value());
  EXPECT_NEAR(LoopArea(bottom->outer), below, 1e-9 * below);
  for (const int i : {1, 2, 150, kCircles - 1}) {
    SCOPED_TRACE(i);
    const auto inside = TraceBoundary(pieces, {chain[i].x, chain[i].y + kR});
    ASSERT_TRUE(inside.has_value());
    EXPECT_NEAR(LoopArea(inside->outer), kPi * kR * kR, 1e-6 * kPi * kR * kR);
  }
}

// Z_ELMAR's case: a rounded offset of a convex polygon, picked between the frame and the
// result. The island's outline is the rounded offset: area A + P·d + π·d².
TEST(Boundary, RoundedOffsetOfConvexPolygon) {
  const std::vector<Vec2> polygon{{0, 0}, {7, -1}, {11, 3}, {9, 8}, {3, 9}, {-1, 5}};
  double area = 0;
  double perimeter = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i];
    const Vec2 b = polygon[(i + 1) % polygon.size()];
    area += (a.x * b.y - b.x * a.y) / 2;
    perimeter += std::hypot(b.x - a.x, b.y - a.y);
  }
  for (const double d : {0.25, 1.5}) {
    SCOPED_TRACE(d);
    Pieces pieces;
    AddRoundedOffset(pieces, polygon, d);
    AddRectangle(pieces, -20, -20, 30, 30);
    const auto traced = TraceBoundary(pieces, {-10, -10});
    ASSERT_TRUE(traced.has_value());
    EXPECT_NEAR(LoopArea(traced->outer), 2500, 1e-9 * 2500);
    ASSERT_EQ(traced->islands.size(), 1u);
    const double expected = area + perimeter * d + kPi * d * d;
    EXPECT_NEAR(LoopArea(traced->islands[0]), expected, 1e-9 * expected);
    // Six sides and six corner arcs: no chords, no split arcs.
    EXPECT_EQ(traced->islands[0].size(), 12u);
  }
}

}  // namespace
}  // namespace zelm::simcad
