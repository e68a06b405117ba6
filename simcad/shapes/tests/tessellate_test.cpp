/*
 * Tests Tessellate, which turns an entity into plan-view polylines at a chord tolerance, and
 * ChordCount, which picks how many chords approximate a conic. The checks cover chords staying
 * within the tolerance of the true curve with vertices on it, counts kept between the per-turn
 * minimum and the per-curve cap, polylines running as one chain through their vertices, and the
 * exact point lists for points, texts and block references. The expected curves are written out by
 * hand as parametric functions and sampled densely.
 */
#include "simcad/shapes/tessellate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "simcad/shapes/tests/entities.h"

namespace zelm::simcad {
namespace {

using testing::AddBlock;
using testing::MakeBlock;
using testing::MakeEntity;
using testing::MakeInsert;
using testing::MakeLwPolyline;

constexpr double kPi = std::numbers::pi;

// Starts from the first vertex so a one-point polyline still gets a distance, then takes the
// nearest point on each segment by clamping the projection parameter to [0, 1].
double DistanceToPolyline(const std::vector<Vec2>& polyline, Vec2 p) {
  double nearest = std::hypot(polyline.front().x - p.x, polyline.front().y - p.y);
  for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
    const Vec2 a = polyline[i];
    const Vec2 d{polyline[i + 1].x - a.x, polyline[i + 1].y - a.y};
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(a.x + d.x * t - p.x, a.y + d.y * t - p.y));
  }
  return nearest;
}

struct CurveCase {
  std::string name;
  Entity entity;
  std::function<Vec2(double)> curve;  // world XY over t in [0, 1]
};

TEST(ShapeTessellate, ChordsStayWithinTheTolerance) {
  const double c30 = std::cos(kPi / 6);
  const double s30 = std::sin(kPi / 6);
  // clang-format off
  const CurveCase cases[] = {
      {"circle", MakeEntity(Circle{{1, 2, 0}, 10}),
       [](double t) {
         return Vec2{1 + 10 * std::cos(2 * kPi * t), 2 + 10 * std::sin(2 * kPi * t)};
       }},
      // Seen from above, a circle about the x axis is flattened to nothing across y.
      {"circle tilted about x",
       MakeEntity(Circle{{0, 0, 0}, 10}, {0, -std::sin(1.2), std::cos(1.2)}),
       [](double t) {
         // Tilting the circle's plane by 1.2 rad about x shortens its y extent by cos(1.2), about
         // 0.36.
         return Vec2{10 * std::cos(2 * kPi * t), 10 * std::cos(1.2) * std::sin(2 * kPi * t)};
       }},
      {"thin ellipse turned 30°",
       MakeEntity(Ellipse{{0, 0, 0}, {20 * c30, 20 * s30, 0}, 0.05, 0, 2 * kPi}),
       [=](double t) {
         // The major axis is 20 and the minor axis 20 × 0.05 = 1, rotated by 30°.
         const double a = 20 * std::cos(2 * kPi * t);
         const double b = std::sin(2 * kPi * t);
         return Vec2{a * c30 - b * s30, a * s30 + b * c30};
       }},
      {"bulge", MakeLwPolyline({{0, 0, 0.5}, {4, 0}}),
       [](double t) {
         // bulge 0.5: radius 2.5, centre (2, 1.5), turning 4·atan(0.5) counter-clockwise
         const double start = std::atan2(-1.5, -2.0);
         const double angle = start + 4 * std::atan(0.5) * t;
         return Vec2{2 + 2.5 * std::cos(angle), 1.5 + 2.5 * std::sin(angle)};
       }},
  };
  // clang-format on
  constexpr double kTolerance = 0.01;
  constexpr int kSamples = 20000;
  for (const CurveCase& c : cases) {
    // An empty Drawing is enough, since none of these entities is a block reference.
    const auto polylines = Tessellate(c.entity, Drawing{}, kTolerance);
    ASSERT_EQ(polylines.size(), 1u) << c.name;
    const auto& polyline = polylines.front();
    // Keeps the chord count from being met by brute force.
    EXPECT_LT(polyline.size(), 1000u) << c.name;
    double worst = 0.0;
    for (int i = 0; i <= kSamples; ++i) {
      // Every sampled curve point must lie within the tolerance of some chord.
      worst = std::max(worst, DistanceToPolyline(polyline, c.curve(double(i) / kSamples)));
    }
    EXPECT_LE(worst, kTolerance) << c.name;
    for (const Vec2 vertex : polyline) {
      double onCurve = std::numeric_limits<double>::infinity();
      for (int i = 0; i <= kSamples; ++i) {
        const Vec2 q = c.curve(double(i) / kSamples);
        onCurve = std::min(onCurve, std::hypot(q.x - vertex.x, q.y - vertex.y));
      }
      // The reverse check: each vertex lies near a sample. 1e-2 exceeds half the sampling step,
      // which is about 0.003 for the circle of radius 10.
      ASSERT_LT(onCurve, 1e-2) << c.name;  // vertices are curve points (up to the sampling step)
    }
  }
}

TEST(ShapeTessellate, ChordCountIsBounded) {
  struct Case {
    std::string name;
    Conic2 conic;
    double tolerance;
    int chords;
  };
  // The fields are read by the cases as centre, two axis vectors, start and end angles.
  const Conic2 circle{{0, 0}, {10, 0}, {0, 10}, 0, 2 * kPi, std::nullopt};
  const Conic2 quarter{{0, 0}, {10, 0}, {0, 10}, 0, kPi / 2, std::nullopt};
  const Case cases[] = {
      {"tiny tolerance: capped", circle, 1e-12, kMaxChordsPerCurve},
      {"no tolerance: the most", circle, 0.0, kMaxChordsPerCurve},
      {"huge tolerance: a few per turn", circle, 1e6, kMinChordsPerTurn},
      {"huge tolerance, quarter turn", quarter, 1e6, 2},
      {"sagitta of a 1/32 turn needs 32", circle, 10 * (1 - std::cos(kPi / 32)) * 1.0001, 32},
      {"a broken record", Conic2{{0, 0}, {1, 0}, {0, 1}, 0, std::nan(""), std::nullopt}, 0.1, 1},
      {"a point-sized circle", Conic2{{3, 3}, {0, 0}, {0, 0}, 0, 2 * kPi, std::nullopt}, 0.1, kMinChordsPerTurn},
  };
  for (const Case& c : cases) EXPECT_EQ(ChordCount(c.conic, c.tolerance), c.chords) << c.name;
}

TEST(ShapeTessellate, PolylinesStayOneChainThroughTheirVertices) {
  // Bulges on the second and the closing segment: vertices meet computed arc ends.
  const auto polylines = Tessellate(MakeLwPolyline({{0, 0}, {2, 0, 0.3}, {2, 2}, {0, 2, 0.5}}, true), Drawing{}, 0.01);
  ASSERT_EQ(polylines.size(), 1u);
  const auto& chain = polylines.front();
  EXPECT_EQ(chain.front(), (Vec2{0, 0}));
  EXPECT_EQ(chain.back(), (Vec2{0, 0}));
  // Exact equality shows that computed arc ends meet the vertices bit for bit, and a count of one
  // shows that no joint is duplicated.
  for (const Vec2 vertex : {Vec2{2, 0}, Vec2{2, 2}, Vec2{0, 2}}) {
    EXPECT_EQ(std::count(chain.begin(), chain.end(), vertex), 1) << vertex.x << "," << vertex.y;
  }
  const auto full = Tessellate(MakeEntity(Circle{{0, 0, 0}, 1}), Drawing{}, 0.01).front();
  // A full circle closes exactly on its first point.
  EXPECT_EQ(full.front(), full.back());
}

TEST(ShapeTessellate, PointsTextsAndBlocks) {
  Drawing drawing;
  AddBlock(drawing, MakeBlock("B", {0, 0, 0}, {MakeEntity(Line{{0, 0, 0}, {1, 0, 0}}), MakeEntity(Point{{0, 1, 0}})}));
  // A point gives a one-vertex polyline with z dropped.
  EXPECT_EQ(Tessellate(MakeEntity(Point{{1, 2, 3}}), drawing, 0.1), (std::vector<std::vector<Vec2>>{{{1, 2}}}));
  // "AB" at height 2 gives a closed box 2.4 wide and 2 tall from the insertion point.
  EXPECT_EQ(Tessellate(MakeEntity(Text{{1, 1, 0}, 2, 0, "AB"}), drawing, 0.1),
            (std::vector<std::vector<Vec2>>{{{1, 1}, {3.4, 1}, {3.4, 3}, {1, 3}, {1, 1}}}));
  // Scaling by 2 at (5, 5) maps the block's line and point to one polyline each, in block order;
  // an entity with no geometry gives none.
  EXPECT_EQ(Tessellate(MakeInsert("B", {5, 5, 0}, {2, 2, 2}), drawing, 0.1),
            (std::vector<std::vector<Vec2>>{{{5, 5}, {7, 5}}, {{5, 7}}}));
  EXPECT_TRUE(Tessellate(MakeEntity(OtherEntity{}), drawing, 0.1).empty());
}

}  // namespace
}  // namespace zelm::simcad
