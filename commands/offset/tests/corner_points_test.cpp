#include "commands/offset/corner_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "geometry/arcs.h"
#include "geometry/primitives.h"
#include "offset_shapes.h"

namespace zelm {
namespace {

using namespace offset_shapes;

struct JoinCircle {
  FPoint2d centre;
  double radius;
};

struct Result {
  PickedOutline outline;
  DevelopmentLog log;  // from the corner points on
  std::vector<FLWPoint> points;
  std::vector<JoinCircle> circles;
};

Result RunStages(const PolylineReading& polyline, double distance) {
  Result r;
  DevelopmentLog earlier;
  r.outline = OffsetAndResolve(polyline, distance, earlier);
  r.points = OffsetPolylinePoints(r.outline, distance, r.log, [&r](const FPoint2d& c, double radius) {
    r.circles.push_back({c, radius});
  });
  return r;
}

struct Expected {
  double x, y, bulge;
};

void ExpectPoints(const std::vector<FLWPoint>& actual, const std::vector<Expected>& expected, const char* name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].pt[0], expected[i].x, 1e-12) << name << " point " << i;
    EXPECT_NEAR(actual[i].pt[1], expected[i].y, 1e-12) << name << " point " << i;
    EXPECT_NEAR(actual[i].bulge, expected[i].bulge, 1e-12) << name << " point " << i;
  }
}

const double kQuarter = std::tan(kPi / 8);  // bulge of a quarter circle: 0.41421356...

TEST(OffsetCornerPoints, OffsetPolylinesOfTheBasicShapes) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    double distance;
    std::vector<Expected> points;
  };
  // clang-format off
  const Case cases[] = {
      {"rectangle",
       Rectangle20x10(),
       2,
       {{0, -2, 0}, {20, -2, kQuarter}, {22, 0, 0}, {22, 10, kQuarter},
        {20, 12, 0}, {0, 12, kQuarter}, {-2, 10, 0}, {-2, 0, kQuarter}}},
      {"rectangle, clockwise",
       Reversed(Rectangle20x10()),
       2,
       {{0, 12, 0}, {20, 12, -kQuarter}, {22, 10, 0}, {22, 0, -kQuarter},
        {20, -2, 0}, {0, -2, -kQuarter}, {-2, 0, 0}, {-2, 10, -kQuarter}}},
      // Five rounded joins; at the inner corner the first of two coincident points goes.
      {"L-shape",
       LShape(),
       2,
       {{0, -2, 0}, {20, -2, kQuarter}, {22, 0, 0}, {22, 10, kQuarter}, {20, 12, 0}, {12, 12, 0},
        {12, 20, kQuarter}, {10, 22, 0}, {0, 22, kQuarter}, {-2, 20, 0}, {-2, 0, kQuarter}}},
      // Tangential joints: every segment ends where the next begins.
      {"slot", Slot(), 1, {{0, -1, 0}, {10, -1, 1}, {10, 11, 0}, {0, 11, 1}}},
      {"slot, clockwise", Reversed(Slot()), 1, {{0, 11, 0}, {10, 11, -1}, {10, -1, 0}, {0, -1, -1}}},
      // The notch shrinks to radius 3 and is walked clockwise, against its stored direction.
      {"notch",
       NotchedBlock(),
       2,
       {{0, -2, 0}, {30, -2, kQuarter}, {32, 0, 0}, {32, 20, kQuarter}, {30, 22, 0}, {20, 22, kQuarter},
        {18, 20, -1}, {12, 20, kQuarter}, {10, 22, 0}, {0, 22, kQuarter}, {-2, 20, 0}, {-2, 0, kQuarter}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Result r = RunStages(c.polyline, c.distance);
    ExpectPoints(r.points, c.points, c.name);
    EXPECT_TRUE(r.circles.empty()) << c.name;
  }
}

TEST(OffsetCornerPoints, ArcAfterArcIsLoggedAndJoined) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    double distance;
    DevelopmentLog log;
    std::vector<JoinCircle> circles;
  };
  const PolylineReading cornerArcs = Polyline({{0, 0}, {20, 0, 0.3}, {20, 10, 0.3}, {0, 10}});
  const Case cases[] = {
      // Outward arcs at an inner corner cross: cut there, no join.
      {"crossing", ArcPair(0.5, 0.5), 2, {"2A", "2E", "N=1", "D", "2A"}, {}},
      // Outward arcs at an outer corner: the first one's end meets the second one's start.
      {"end to start", cornerArcs, 2, {"2A", "2E", "N=0", "A", "2A"}, {}},
      {"end to start, clockwise", Reversed(cornerArcs), 2, {"2C", "2E", "N=0", "B", "2C"}, {}},
      // Inward then outward (and the other way) at an outer corner: a join circle at the vertex.
      {"start to start", ArcPair(-0.5, 0.3), 1, {"2B", "2E", "N=0", "C1", "2A"}, {{{10, 10}, 1}}},
      {"end to end", ArcPair(0.3, -0.5), 1, {"2A", "2E", "N=0", "C2", "2B"}, {{{10, 10}, 1}}},
      // Two arcs that make a whole circle, counter-clockwise by its area.
      {"two arcs", Polyline({{0, 0, 1}, {10, 0, 1}}), 2, {"2A", "2E", "N=0", "A", "2A", "2E", "N=0", "A"}, {}},
      {"two arcs, clockwise",
       Polyline({{0, 0, -1}, {10, 0, -1}}),
       2,
       {"2C", "2E", "N=0", "B", "2C", "2E", "N=0", "B"},
       {}},
  };
  for (const Case& c : cases) {
    const Result r = RunStages(c.polyline, c.distance);
    DevelopmentLog expected = c.log;
    expected.push_back("LWP変換終了");
    expected.push_back("重複点削除終了");
    EXPECT_EQ(r.log, expected) << c.name;
    ASSERT_EQ(r.circles.size(), c.circles.size()) << c.name;
    for (std::size_t i = 0; i < c.circles.size(); ++i) {
      EXPECT_NEAR(r.circles[i].centre[0], c.circles[i].centre[0], 1e-12) << c.name;
      EXPECT_NEAR(r.circles[i].centre[1], c.circles[i].centre[1], 1e-12) << c.name;
      EXPECT_EQ(r.circles[i].radius, c.circles[i].radius) << c.name;
    }
  }
}

TEST(OffsetCornerPoints, JoinBetweenArcsTurnsWithTheOutline) {
  // Outer corner of two outward arcs: the join from the first arc's end to the second's start
  // is a short arc of the offset radius about the shared vertex, turning the outline's way.
  const PolylineReading cornerArcs = Polyline({{0, 0}, {20, 0, 0.3}, {20, 10, 0.3}, {0, 10}});
  for (const bool counterClockwise : {true, false}) {
    const Result r = RunStages(counterClockwise ? cornerArcs : Reversed(cornerArcs), 2);
    // The join runs between the two points that lie at the offset distance from the vertex.
    std::size_t i = 0;
    const auto onJoin = [](const FLWPoint& p) { return std::abs(PlaneDistance(p.pt, {20, 10}) - 2) < 1e-9; };
    while (i < r.points.size() && !(onJoin(r.points[i]) && onJoin(r.points[(i + 1) % r.points.size()]))) ++i;
    ASSERT_LT(i, r.points.size()) << counterClockwise;
    const FLWPoint* join = &r.points[i];
    const FLWPoint& next = r.points[(i + 1) % r.points.size()];
    const Arc2d arc = BulgeToArc(join->pt, next.pt, join->bulge);
    EXPECT_NEAR(arc.centre[0], 20, 1e-9) << counterClockwise;
    EXPECT_NEAR(arc.centre[1], 10, 1e-9) << counterClockwise;
    EXPECT_NEAR(arc.radius, 2, 1e-9) << counterClockwise;
    EXPECT_EQ(join->bulge > 0, counterClockwise);
    EXPECT_LT(std::abs(join->bulge), 0.2);  // the short way round
  }
}

TEST(OffsetCornerPoints, PointsMeetingTheNextOneAreDropped) {
  const auto point = [](double x, double y, double bulge) { return FLWPoint{{x, y}, {0, 0}, false, bulge}; };
  // A run of three coincident points keeps its last one; the last point meeting the first goes.
  const std::vector<FLWPoint> kept = RemoveCoincidentPoints(
      {point(0, 0, 1), point(5, 0, 2), point(5, 5e-10, 3), point(5, 0, 4), point(5, 5, 5), point(0, 0, 6)});
  std::vector<double> bulges;
  for (const FLWPoint& p : kept) bulges.push_back(p.bulge);
  EXPECT_EQ(bulges, (std::vector<double>{1, 4, 5}));
  EXPECT_TRUE(RemoveCoincidentPoints({point(1, 1, 0), point(1, 1, 0)}).empty());
  EXPECT_TRUE(RemoveCoincidentPoints({}).empty());
}

TEST(OffsetCornerPoints, RoundedJoinsOnlyAboutAVertexBothPointsCameFrom) {
  const auto line = [](double x, double y, double kx, double ky) { return FLWPoint{{x, y}, {kx, ky}, false, 0}; };
  const auto arc = [](double x, double y, double bulge) { return FLWPoint{{x, y}, {0, 0}, true, bulge}; };
  // clang-format off
  std::vector<FLWPoint> points = {
      line(0, -1, 0, 0),  line(10, -1, 10, 0),  // a line; its own two points get no join
      arc(11, 0, 0.5),    arc(11, 5, 0),        // an arc keeps its bulge; joins about (10, 0) and (10, 5)
      line(10, 6, 10, 5), line(0, 6, 5, 5),     // (0, 6) and (-1, 5) came from different vertices
      line(-1, 5, 0, 5),  line(-1, 0, 0, 0)};   // the last joins the first about (0, 0)
  AddRoundedJoins(points, true);
  const std::vector<double> expected = {0, kQuarter, 0.5, kQuarter, 0, 0, 0, kQuarter};
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(points[i].bulge, expected[i], 1e-12) << i;
}

TEST(OffsetCornerPoints, PropertyOutwardOffsetStaysAtTheDistanceAndJoinsTurnWithTheOutline) {
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> distances(0.5, 3.0);
  for (int round = 0; round < 400; ++round) {
    const bool counterClockwise = round % 2 == 0;
    const PolylineReading polyline = RandomOutwardPolyline(rng, counterClockwise);
    const double distance = distances(rng);
    const Result r = RunStages(polyline, distance);
    ASSERT_EQ(r.outline.counterClockwise, counterClockwise) << "round " << round;
    EXPECT_TRUE(r.circles.empty()) << "round " << round;
    ASSERT_GE(r.points.size(), 3u) << "round " << round;
    for (std::size_t i = 0; i < r.points.size(); ++i) {
      const FLWPoint& p = r.points[i];
      const FLWPoint& q = r.points[(i + 1) % r.points.size()];
      EXPECT_NEAR(DistanceToOutline(p.pt, polyline), distance, 1e-9) << "round " << round << " vertex " << i;
      // Every arc of the result, offset arc or join, turns the way the outline runs...
      if (p.bulge != 0) {
        EXPECT_EQ(p.bulge > 0, counterClockwise) << "round " << round << " vertex " << i;
      }
      // ...and keeps the distance along its middle, so a join closes its gap on the outer side.
      FPoint2d middle{(p.pt[0] + q.pt[0]) / 2, (p.pt[1] + q.pt[1]) / 2};
      if (p.bulge != 0) {
        const Arc2d arc = BulgeToArc(p.pt, q.pt, p.bulge);
        double sweep = arc.end - arc.start;
        if (sweep < 0) sweep += kTwoPi;
        middle = PolarPoint(arc.centre, arc.start + sweep / 2, arc.radius);
      }
      EXPECT_NEAR(DistanceToOutline(middle, polyline), distance, 1e-6) << "round " << round << " segment " << i;
    }
  }
}

// The offset polyline of `polyline` keeps `distance` from it at every vertex and along the middle
// of every arc, and every arc that is not an offset picked arc (a join) has `distance` as radius.
void ExpectOffsetAtTheDistance(const PolylineReading& polyline, double distance, const std::string& name) {
  const Result r = RunStages(polyline, distance);
  ASSERT_GE(r.points.size(), 2u) << name;
  for (std::size_t i = 0; i < r.points.size(); ++i) {
    const FLWPoint& p = r.points[i];
    const FLWPoint& q = r.points[(i + 1) % r.points.size()];
    EXPECT_NEAR(DistanceToOutline(p.pt, polyline), distance, 1e-9) << name << " vertex " << i;
    if (p.bulge == 0) continue;
    const Arc2d arc = BulgeToArc(p.pt, q.pt, p.bulge);
    double sweep = arc.end - arc.start;
    if (sweep < 0) sweep += kTwoPi;
    const FPoint2d middle = PolarPoint(arc.centre, arc.start + sweep / 2, arc.radius);
    EXPECT_NEAR(DistanceToOutline(middle, polyline), distance, 1e-9) << name << " segment " << i;
    const bool offsetArc = std::any_of(r.outline.arcs.begin(), r.outline.arcs.end(), [&](const FArcEnt& a) {
      return IsNear(a.center, arc.centre, 1e-9) && std::abs(a.hankei1 - arc.radius) < 1e-9;
    });
    if (!offsetArc) {
      EXPECT_NEAR(arc.radius, distance, 1e-9) << name << " join " << i;
    }
  }
}

TEST(OffsetCornerPoints, JoinsBetweenArcsTurnAboutTheVertexSharedInWalkingOrder) {
  struct Case {
    const char* name;
    PolylineReading polyline;
    double distance;
  };
  // clang-format on
  const Case cases[] = {
      // Two arcs share both vertices, so both join cases match at each tip.
      {"lens", Polyline({{0, 0, 0.5}, {10, 0, 0.5}}), 1},
      {"uneven lens", Polyline({{0, 0, 0.3}, {10, 0, 0.7}}), 1.5},
      {"two arcs, far vertex lower", Polyline({{0, 5, 0.4}, {10, 0, 0.6}}), 0.5},
      {"circle of two arcs", Polyline({{0, 0, 1}, {10, 0, 1}}), 2},
      // A line beside two arcs: only the arcs' common vertex takes a join between arcs.
      {"line and two arcs", Polyline({{0, 0}, {10, 0, 0.3}, {10, 10, 0.3}}), 1},
      {"rounded triangle", Polyline({{0, 0, 0.2}, {20, 0, 0.2}, {10, 15, 0.2}}), 2},
  };
  for (const Case& c : cases) {
    ExpectOffsetAtTheDistance(c.polyline, c.distance, c.name);
    // Run the other way, every arc is stored from its far end and walked from its stored end.
    ExpectOffsetAtTheDistance(Reversed(c.polyline), c.distance, std::string(c.name) + ", reversed");
  }
}

TEST(OffsetCornerPoints, LineAndArcOfTwoVerticesOffsetAtTheDistanceEitherWay) {
  // The lowest vertex cannot tell the orientation; a wrong guess offsets the line inward and
  // the arc outward and the result loops.
  struct Case {
    const char* name;
    PolylineReading polyline;
    double distance;
  };
  const Case cases[] = {
      {"half-disc", Polyline({{0, 0}, {10, 0, 1}}), 1},
      {"half-disc mirrored", Polyline({{0, 0}, {10, 0, -1}}), 1},
      {"flat cap", Polyline({{0, 0}, {10, 0, 0.3}}), 0.5},
      {"deep cap, arc first", Polyline({{0, 0, 2}, {10, 0}}), 2},
  };
  for (const Case& c : cases) {
    ExpectOffsetAtTheDistance(c.polyline, c.distance, c.name);
    ExpectOffsetAtTheDistance(Reversed(c.polyline), c.distance, std::string(c.name) + ", reversed");
  }
}

}  // namespace
}  // namespace zelm
