// The boundary's regions against GEOS on shapes whose exact outline is awkward to write down:
// unions of overlapping circles, rounded offsets of non-convex polygons, faces of random lines.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "simcad/boundary/boundary.h"
#include "simcad/boundary/tests/figures.h"

namespace zelm::simcad {
namespace {

using namespace testing;

// Arcs of GEOS's round buffers in segments per quarter circle: fine enough that the polygon
// areas are within 1e-6 relative of the true ones.
constexpr int kQuadrantSegments = 1024;

class Geos {
 public:
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSGeometry* Disc(double x, double y, double r) {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h_, x, y);
    GEOSGeometry* disc = GEOSBuffer_r(h_, point, r, kQuadrantSegments);
    GEOSGeom_destroy_r(h_, point);
    return disc;
  }

  GEOSGeometry* Polygon(const std::vector<Vec2>& ring) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(ring.size() + 1), 2);
    for (std::size_t i = 0; i <= ring.size(); ++i) {
      const Vec2 p = ring[i % ring.size()];
      GEOSCoordSeq_setXY_r(h_, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    return GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, seq), nullptr, 0);
  }

  // Areas inside the exterior rings of the parts of `geometry` that no other part's exterior
  // ring holds (the figures directly inside the frame), sorted; takes ownership.
  std::vector<double> OutermostShellAreas(GEOSGeometry* geometry) {
    std::vector<GEOSGeometry*> shells;
    for (int i = 0; i < GEOSGetNumGeometries_r(h_, geometry); ++i) {
      const GEOSGeometry* part = GEOSGetGeometryN_r(h_, geometry, i);
      shells.push_back(GEOSGeom_createPolygon_r(h_, GEOSGeom_clone_r(h_, GEOSGetExteriorRing_r(h_, part)), nullptr, 0));
    }
    std::vector<double> areas;
    for (std::size_t i = 0; i < shells.size(); ++i) {
      bool held = false;
      for (std::size_t j = 0; j < shells.size() && !held; ++j) {
        held = j != i && GEOSContains_r(h_, shells[j], shells[i]) == 1;
      }
      double area = 0;
      GEOSArea_r(h_, shells[i], &area);
      if (!held) areas.push_back(area);
    }
    for (GEOSGeometry* shell : shells) GEOSGeom_destroy_r(h_, shell);
    GEOSGeom_destroy_r(h_, geometry);
    std::sort(areas.begin(), areas.end());
    return areas;
  }

  GEOSContextHandle_t h() const { return h_; }

 private:
  GEOSContextHandle_t h_;
};

std::vector<double> IslandAreas(const TracedBoundary& traced) {
  std::vector<double> areas;
  for (const BoundaryLoop& island : traced.islands) areas.push_back(LoopArea(island));
  std::sort(areas.begin(), areas.end());
  return areas;
}

void ExpectSameAreas(const std::vector<double>& ours, const std::vector<double>& geos) {
  ASSERT_EQ(ours.size(), geos.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], geos[i], 1e-6 * geos[i]) << i;
}

// Random overlapping circles in a frame: each island is the outline of one cluster of circles,
// as GEOS's union of the discs gives it.
TEST(BoundaryGeos, CircleClustersAreTheUnionsOutlines) {
  Geos geos;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, 100);
    std::uniform_real_distribution<double> radius(3, 12);
    Pieces pieces;
    std::vector<GEOSGeometry*> discs;
    for (int i = 0; i < 30; ++i) {
      const double x = at(rng), y = at(rng), r = radius(rng);
      pieces.push_back(CircleAt(x, y, r));
      discs.push_back(geos.Disc(x, y, r));
    }
    AddRectangle(pieces, -20, -20, 120, 120);
    const auto traced = TraceBoundary(pieces, {-10, -10});
    ASSERT_TRUE(traced.has_value());
    EXPECT_NEAR(LoopArea(traced->outer), 140.0 * 140.0, 1e-9 * 140 * 140);
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.h(), GEOS_GEOMETRYCOLLECTION, discs.data(),
                                                    static_cast<unsigned>(discs.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(geos.h(), all);
    GEOSGeom_destroy_r(geos.h(), all);
    ExpectSameAreas(IslandAreas(*traced), geos.OutermostShellAreas(united));
  }
}

// A rounded offset of a non-convex polygon, as Z_ELMAR leaves it: the island's outline encloses
// the area of the outer ring of GEOS's round buffer, and every point of it lies at distance d
// from the polygon.
TEST(BoundaryGeos, RoundedOffsetOfNonConvexPolygon) {
  Geos geos;
  std::vector<Vec2> star;
  for (int i = 0; i < 14; ++i) {
    const double r = i % 2 == 0 ? 10 : 4;
    star.push_back({r * std::cos(kPi * i / 7), r * std::sin(kPi * i / 7)});
  }
  // A cavity with a narrow mouth: the offset closes the mouth and leaves a hole inside.
  const std::vector<Vec2> cavity{{0, 0}, {10, 0}, {10, 10}, {5.5, 10}, {5.5, 8},  {8, 8},
                                 {8, 2}, {2, 2},  {2, 8},   {4.5, 8},  {4.5, 10}, {0, 10}};
  for (const auto& [polygon, d] : {std::pair{star, 0.8}, std::pair{star, 3.0}, std::pair{cavity, 1.0}}) {
    SCOPED_TRACE(d);
    Pieces pieces;
    AddRoundedOffset(pieces, polygon, d);
    AddRectangle(pieces, -30, -30, 30, 30);
    const auto traced = TraceBoundary(pieces, {-25, -25});
    ASSERT_TRUE(traced.has_value());
    ASSERT_EQ(traced->islands.size(), 1u);
    const BoundaryLoop& outline = traced->islands[0];

    GEOSGeometry* shape = geos.Polygon(polygon);
    GEOSGeometry* buffer = GEOSBuffer_r(geos.h(), shape, d, kQuadrantSegments);
    GEOSGeom_destroy_r(geos.h(), shape);
    ExpectSameAreas({LoopArea(outline)}, geos.OutermostShellAreas(buffer));

    GEOSGeometry* ring = geos.Polygon(polygon);
    GEOSGeometry* boundary = GEOSBoundary_r(geos.h(), ring);
    GEOSGeom_destroy_r(geos.h(), ring);
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const Vec2 a = outline[i].point;
      const Vec2 b = outline[(i + 1) % outline.size()].point;
      // The edge's middle: on an arc, off the chord's middle by the sagitta.
      const double chord = std::hypot(b.x - a.x, b.y - a.y);
      const double sagitta = outline[i].bulge * chord / 2;
      const Vec2 mid{(a.x + b.x) / 2 + sagitta * (b.y - a.y) / chord, (a.y + b.y) / 2 - sagitta * (b.x - a.x) / chord};
      for (const Vec2 p : {a, mid}) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.h(), p.x, p.y);
        double distance = 0;
        GEOSDistance_r(geos.h(), point, boundary, &distance);
        GEOSGeom_destroy_r(geos.h(), point);
        EXPECT_NEAR(distance, d, 1e-9) << "vertex " << i;
      }
    }
    GEOSGeom_destroy_r(geos.h(), boundary);
  }
}

// Many curves through one point: every crossing falls on that spot and must make one vertex.
// Lines through the centre of a circle that runs through their ends cut it into equal sectors;
// circles through one point leave the union of their discs as the island.
TEST(BoundaryGeos, ManyCurvesThroughOnePoint) {
  Geos geos;
  const int n = 60;
  Pieces lines{CircleAt(0, 0, 100)};
  for (int i = 0; i < n; ++i) {
    const double t = kPi * i / n;
    lines.push_back(Seg(-100 * std::cos(t), -100 * std::sin(t), 100 * std::cos(t), 100 * std::sin(t)));
  }
  for (const int sector : {0, 17, 2 * n - 1}) {
    const double t = kPi * (sector + 0.5) / n;
    const auto traced = TraceBoundary(lines, {50 * std::cos(t), 50 * std::sin(t)});
    ASSERT_TRUE(traced.has_value()) << sector;
    EXPECT_EQ(traced->outer.size(), 3u) << sector;
    EXPECT_NEAR(LoopArea(traced->outer), 100.0 * 100.0 * kPi / n / 2, 1e-9) << sector;
  }

  Pieces circles;
  std::vector<GEOSGeometry*> discs;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * (i + 0.5) / n;
    circles.push_back(CircleAt(50 * std::cos(t), 50 * std::sin(t), 50));
    discs.push_back(geos.Disc(50 * std::cos(t), 50 * std::sin(t), 50));
  }
  AddRectangle(circles, -120, -120, 120, 120);
  const auto traced = TraceBoundary(circles, {-110, -110});
  ASSERT_TRUE(traced.has_value());
  GEOSGeometry* all = GEOSGeom_createCollection_r(geos.h(), GEOS_GEOMETRYCOLLECTION, discs.data(),
                                                  static_cast<unsigned>(discs.size()));
  GEOSGeometry* united = GEOSUnaryUnion_r(geos.h(), all);
  GEOSGeom_destroy_r(geos.h(), all);
  ExpectSameAreas(IslandAreas(*traced), geos.OutermostShellAreas(united));
}

// Random crossing lines in a frame, picked at random points: the region is GEOS's polygonized
// face that holds the point, and its islands are that face's holes.
TEST(BoundaryGeos, RandomLinesAgreeWithPolygonize) {
  Geos geos;
  for (const unsigned seed : {7u, 8u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, 100);
    std::uniform_real_distribution<double> small(-6, 6);
    Pieces pieces;
    std::vector<GEOSGeometry*> lines;
    auto add_line = [&](Vec2 a, Vec2 b) {
      pieces.push_back(Seg(a.x, a.y, b.x, b.y));
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.h(), 2, 2);
      GEOSCoordSeq_setXY_r(geos.h(), seq, 0, a.x, a.y);
      GEOSCoordSeq_setXY_r(geos.h(), seq, 1, b.x, b.y);
      lines.push_back(GEOSGeom_createLineString_r(geos.h(), seq));
    };
    for (int i = 0; i < 25; ++i) add_line({at(rng), at(rng)}, {at(rng), at(rng)});
    // Small triangles: islands, some of them cut by the long lines.
    for (int i = 0; i < 15; ++i) {
      const Vec2 c{at(rng), at(rng)};
      const Vec2 a{c.x + small(rng), c.y + small(rng)}, b{c.x + small(rng), c.y + small(rng)},
          d{c.x + small(rng), c.y + small(rng)};
      add_line(a, b);
      add_line(b, d);
      add_line(d, a);
    }
    for (const auto& [a, b] : {std::pair<Vec2, Vec2>{{-10, -10}, {110, -10}},
                               {{110, -10}, {110, 110}},
                               {{110, 110}, {-10, 110}},
                               {{-10, 110}, {-10, -10}}}) {
      add_line(a, b);
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.h(), GEOS_MULTILINESTRING, lines.data(),
                                                    static_cast<unsigned>(lines.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(geos.h(), all);
    const GEOSGeometry* noded_ptr = noded;
    GEOSGeometry* faces = GEOSPolygonize_r(geos.h(), &noded_ptr, 1);
    for (int pick = 0; pick < 40; ++pick) {
      const Vec2 p{at(rng), at(rng)};
      SCOPED_TRACE(::testing::Message() << "pick " << p.x << ", " << p.y);
      GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.h(), p.x, p.y);
      const GEOSGeometry* face = nullptr;
      for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), faces) && !face; ++i) {
        if (GEOSContains_r(geos.h(), GEOSGetGeometryN_r(geos.h(), faces, i), point) == 1) {
          face = GEOSGetGeometryN_r(geos.h(), faces, i);
        }
      }
      GEOSGeom_destroy_r(geos.h(), point);
      ASSERT_NE(face, nullptr);
      const auto traced = TraceBoundary(pieces, p);
      ASSERT_TRUE(traced.has_value());
      GEOSGeometry* shell = GEOSGeom_createPolygon_r(geos.h(),
                                                     GEOSGeom_clone_r(geos.h(), GEOSGetExteriorRing_r(geos.h(), face)),
                                                     nullptr, 0);
      double shell_area = 0;
      GEOSArea_r(geos.h(), shell, &shell_area);
      GEOSGeom_destroy_r(geos.h(), shell);
      EXPECT_NEAR(LoopArea(traced->outer), shell_area, 1e-9 * shell_area);
      EXPECT_EQ(static_cast<int>(traced->islands.size()), GEOSGetNumInteriorRings_r(geos.h(), face));
    }
    GEOSGeom_destroy_r(geos.h(), faces);
    GEOSGeom_destroy_r(geos.h(), noded);
    GEOSGeom_destroy_r(geos.h(), all);
  }
}

}  // namespace
}  // namespace zelm::simcad
