#include "geometry/ring_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zelm {
namespace {

constexpr double kTol = 1e-6;

std::vector<BulgeVertex> Ring(std::initializer_list<std::array<double, 3>> vertices) {
  std::vector<BulgeVertex> ring;
  for (const auto& [x, y, bulge] : vertices) ring.push_back({{x, y}, bulge});
  return ring;
}

// The shapes of the tables: plain and reversed, an L, a circle of two half-circle bulges, a
// square with a concave arc side, a long flat bar, and a major arc closed by its chord.
const std::vector<BulgeVertex> kSquare = Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
const std::vector<BulgeVertex> kSquareClockwise = Ring({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
const std::vector<BulgeVertex> kL = Ring({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}});
const std::vector<BulgeVertex> kCircle = Ring({{-5, 0, 1}, {5, 0, 1}});
// The right side bows in to (7.5, 5): its circle has the centre (13.75, 5) and the radius 6.25.
const std::vector<BulgeVertex> kConcave = Ring({{0, 0, 0}, {10, 0, -0.5}, {10, 10, 0}, {0, 10, 0}});
const std::vector<BulgeVertex> kBar = Ring({{0, 0, 0}, {100, 0, 0}, {100, 2, 0}, {0, 2, 0}});
// From (0, 0) counter-clockwise below the chord to (4, 0): centre (2, -1.5), radius 2.5.
const std::vector<BulgeVertex> kMajorArc = Ring({{0, 0, 2}, {4, 0, 0}});

const char* Name(RingPlace place) {
  switch (place) {
    case RingPlace::Outside: return "outside";
    case RingPlace::On: return "on";
    case RingPlace::Inside: return "inside";
  }
  return "?";
}

TEST(RingRegion, PointsAgainstShapes) {
  using enum RingPlace;
  struct Case {
    const char* ring;
    const std::vector<BulgeVertex>& vertices;
    FPoint2d point;
    RingPlace place;
  };
  // clang-format off
  const Case cases[] = {
      {"square", kSquare, {5, 5}, Inside},
      {"square", kSquare, {5, 10}, On},
      {"square", kSquare, {10, 10}, On},
      {"square", kSquare, {11, 5}, Outside},
      // Rays along a side or through vertices: counted once where the ring passes, never where it turns.
      {"square", kSquare, {-5, 10}, Outside},
      {"square", kSquare, {-5, 0}, Outside},
      {"square", kSquare, {-1, 5}, Outside},
      // Within the tolerance of a side is on it, just beyond it is not.
      {"square", kSquare, {5, 10 + 0.9 * kTol}, On},
      {"square", kSquare, {5, 10 + 1.1 * kTol}, Outside},
      {"square", kSquare, {5, 10 - 1.1 * kTol}, Inside},
      {"clockwise square", kSquareClockwise, {5, 5}, Inside},
      {"clockwise square", kSquareClockwise, {-5, 10}, Outside},
      {"clockwise square", kSquareClockwise, {12, 5}, Outside},
      {"L", kL, {2, 4}, Inside},
      {"L", kL, {2, 8}, Inside},
      {"L", kL, {8, 2}, Inside},
      {"L", kL, {7, 4}, On},
      {"L", kL, {-1, 4}, Outside},
      {"L in its notch", kL, {7, 7}, Outside},
      {"L in its notch", kL, {5, 10}, Outside},
      {"circle", kCircle, {0, 0}, Inside},
      {"circle", kCircle, {4.9, 0}, Inside},
      {"circle", kCircle, {-4.9, 0}, Inside},
      {"circle", kCircle, {0, 4.9}, Inside},
      {"circle", kCircle, {3, 4}, On},
      {"circle", kCircle, {5, 0}, On},
      {"circle", kCircle, {0, -5}, On},
      // Level with the circle's top and bottom and with its two vertices.
      {"circle", kCircle, {-7, 5}, Outside},
      {"circle", kCircle, {-7, -5}, Outside},
      {"circle", kCircle, {-7, 0}, Outside},
      {"circle", kCircle, {4, 4}, Outside},
      {"concave side", kConcave, {7, 5}, Inside},
      {"concave side", kConcave, {7.5, 5}, On},
      {"concave side", kConcave, {8, 5}, Outside},
      {"concave side", kConcave, {9.9, 0.5}, Outside},
      {"concave side", kConcave, {9.3, 0.5}, Inside},
      {"concave side", kConcave, {-1, 5}, Outside},
      {"bar", kBar, {50, 1}, Inside},
      {"bar", kBar, {50, 3}, Outside},
      {"bar", kBar, {100, 1}, On},
      {"bar", kBar, {101, 0}, Outside},
      {"major arc", kMajorArc, {2, -1.5}, Inside},
      {"major arc", kMajorArc, {2, -3.9}, Inside},
      {"major arc", kMajorArc, {2, -4.1}, Outside},
      {"major arc", kMajorArc, {2, 0.5}, Outside},
      {"major arc", kMajorArc, {-0.4, -1.5}, Inside},
      {"major arc", kMajorArc, {-0.6, -1.5}, Outside},
      {"major arc", kMajorArc, {4.4, -1.5}, Inside},
      {"major arc", kMajorArc, {2, 0}, On},
      {"major arc", kMajorArc, {2, 1}, Outside},
  };
  // clang-format on
  for (const Case& c : cases) {
    const RingRegion region(c.vertices, kTol);
    EXPECT_STREQ(Name(region.Locate(c.point)), Name(c.place)) << c.ring << " at " << c.point[0] << "," << c.point[1];
    EXPECT_STREQ(Name(region.Locate(TAcadPoint{c.point[0], c.point[1], 7})), Name(c.place)) << c.ring;
  }
}

TEST(RingRegion, BoxesAgainstShapes) {
  using enum RingPlace;
  struct Case {
    const char* name;
    const std::vector<BulgeVertex>& vertices;
    Box box;
    RingPlace place;
  };
  const Case cases[] = {
      {"in the L's corner", kL, {1, 1, 3, 3}, Inside},
      {"the L's lower arm, edges on the ring", kL, {0, 0, 10, 4}, Inside},
      {"a point inside", kL, {2, 2, 2, 2}, Inside},
      {"in the L's notch", kL, {5, 5, 9, 9}, Outside},
      {"the notch, edges on the ring", kL, {4, 4, 10, 10}, Outside},
      {"over the notch's corner", kL, {3, 3, 6, 6}, On},
      {"around the whole L", kL, {-5, -5, 20, 20}, On},
      {"far away", kL, {20, 20, 30, 30}, Outside},
      {"beside the L, sharing a side", kL, {10, 0, 12, 4}, Outside},
      {"well inside the circle", kCircle, {-3, -3, 3, 3}, Inside},
      // The arcs cross the box's sides with neither of their ends in it.
      {"corners beyond the circle", kCircle, {-4, -4, 4, 4}, On},
      {"over the circle's top", kCircle, {-1, 4, 1, 6}, On},
      // Inside the arc's box but beyond the arc.
      {"beside the circle", kCircle, {4, 4, 6, 6}, Outside},
      {"before the concave side", kConcave, {6, 4, 7, 6}, Inside},
      {"in the concave side's bow", kConcave, {8, 4, 9.5, 6}, Outside},
      {"across the concave side", kConcave, {7, 4, 8, 6}, On},
      {"in the bar", kBar, {10, 0.5, 90, 1.5}, Inside},
  };
  for (const Case& c : cases) {
    const RingRegion region(c.vertices, kTol);
    EXPECT_STREQ(Name(region.Locate(c.box)), Name(c.place)) << c.name;
  }
}

TEST(RingRegion, PathsAgainstShapes) {
  struct Case {
    const char* name;
    const std::vector<BulgeVertex>& vertices;
    FPoint2d from, to;
    double bulge;
    bool covered;
  };
  // clang-format off
  const Case cases[] = {
      {"across the square", kSquare, {1, 1}, {9, 9}, 0, true},
      {"along a side", kSquare, {0, 0}, {10, 0}, 0, true},
      {"a side and beyond", kSquare, {0, 0}, {12, 0}, 0, false},
      {"out through a side", kSquare, {5, 5}, {12, 5}, 0, false},
      {"from a corner outwards", kSquare, {10, 10}, {12, 12}, 0, false},
      {"within the tolerance below a side", kSquare, {0, -0.5 * kTol}, {10, -0.5 * kTol}, 0, true},
      {"beyond the tolerance below a side", kSquare, {0, -2 * kTol}, {10, -2 * kTol}, 0, false},
      {"an arc inside the square", kSquare, {2, 2}, {8, 2}, -0.9, true},
      {"a major arc inside the square", kSquare, {2, 2}, {8, 2}, -1.5, true},
      {"an arc out through a side", kSquare, {2, 2}, {8, 2}, 1.5, false},
      {"both ends in the L, the middle in its notch", kL, {2, 8}, {8, 2}, 0, false},
      {"through the notch's corner", kL, {2, 6}, {6, 2}, 0, true},
      {"along the lower arm", kL, {2, 2}, {8, 2}, 0, true},
      {"from the notch's corner into it", kL, {4, 4}, {8, 8}, 0, false},
      {"an arc round the notch's corner", kL, {2, 8}, {8, 2}, 0.6, true},
      {"an arc into the notch", kL, {2, 8}, {8, 2}, -0.6, false},
      {"a half circle inside the circle", kCircle, {-3, 0}, {3, 0}, 1, true},
      {"the circle's own half", kCircle, {-5, 0}, {5, 0}, 1, true},
      {"the circle's other half the other way", kCircle, {-5, 0}, {5, 0}, -1, true},
      {"an arc out of the circle", kCircle, {-4.5, 0}, {4.5, 0}, 2, false},
      {"a chord of the circle", kCircle, {-3, -4}, {3, -4}, 0, true},
      {"a line touching the circle", kCircle, {-3, -5}, {3, -5}, 0, false},
      {"before the concave side", kConcave, {7, 2}, {7, 8}, -0.5, true},
      {"into the concave side's bow", kConcave, {7, 2}, {7, 8}, 0.5, false},
      {"a point inside", kSquare, {3, 3}, {3, 3}, 0, true},
      {"a point outside", kSquare, {13, 3}, {13, 3}, 0.5, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const RingRegion region(c.vertices, kTol);
    EXPECT_EQ(region.Covers(c.from, c.to, c.bulge), c.covered) << c.name;
  }
}

TEST(RingRegion, LeavesOutVerticesThatAreNotNumbers) {
  std::vector<BulgeVertex> ring = kSquare;
  ring.insert(ring.begin() + 2, BulgeVertex{{NAN, 5}, 0.3});
  ring[0].bulge = INFINITY;
  const RingRegion region(ring, kTol);
  EXPECT_EQ(region.Locate(FPoint2d{5, 5}), RingPlace::Inside);
  EXPECT_EQ(region.Locate(FPoint2d{5, 0}), RingPlace::On);
  EXPECT_EQ(region.Locate(FPoint2d{15, 5}), RingPlace::Outside);
  EXPECT_EQ(RingRegion({}, kTol).Locate(FPoint2d{0, 0}), RingPlace::Outside);
}

// A random ring, self-crossing ones too, wide, tall or square (so that the rays run both ways),
// with a fine polygon of its arcs to judge it by.
struct FineRing {
  std::vector<BulgeVertex> ring;
  std::vector<FPoint2d> polygon;         // closed: the first point again at the end
  double chordError = 0;                 // how far the polygon may lie from the ring
  std::vector<double> levelsX, levelsY;  // of the vertices and the arcs' extremes
  double w = 0, h = 0;
};

FineRing RandomRing(std::mt19937_64& rng, int trial, int chords) {
  std::uniform_real_distribution<double> unit(0, 1);
  FineRing f;
  f.w = trial % 3 == 0 ? 100 : trial % 3 == 1 ? 4 : 30;
  f.h = trial % 3 == 0 ? 4 : trial % 3 == 1 ? 100 : 30;
  const int n = 2 + static_cast<int>(unit(rng) * 9);
  for (int i = 0; i < n; ++i) {
    const double bulge = unit(rng) < 0.3 ? 0 : (unit(rng) < 0.5 ? -1 : 1) * (0.05 + 1.5 * unit(rng));
    f.ring.push_back({{f.w * unit(rng), f.h * unit(rng)}, bulge});
  }
  for (int i = 0; i < n; ++i) {
    const FPoint2d p = f.ring[static_cast<std::size_t>(i)].point;
    const FPoint2d q = f.ring[static_cast<std::size_t>((i + 1) % n)].point;
    const double bulge = f.ring[static_cast<std::size_t>(i)].bulge;
    f.levelsX.push_back(p[0]);
    f.levelsY.push_back(p[1]);
    f.polygon.push_back(p);
    if (bulge == 0) continue;
    // The centre seen from p, turned from the chord by a right angle less half the sweep.
    const double sweep = 4 * std::atan(bulge);
    const double radius = std::hypot(q[0] - p[0], q[1] - p[1]) / 2 / std::sin(sweep / 2);
    const double toCentre = std::atan2(q[1] - p[1], q[0] - p[0]) + kHalfPi - sweep / 2;
    const FPoint2d c{p[0] + radius * std::cos(toCentre), p[1] + radius * std::sin(toCentre)};
    const double r = std::fabs(radius);
    const double start = std::atan2(p[1] - c[1], p[0] - c[0]);
    for (int k = 1; k < chords; ++k) {
      const double a = start + sweep * k / chords;
      f.polygon.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a)});
    }
    f.chordError = std::max(f.chordError, r * (1 - std::cos(sweep / chords / 2)));
    f.levelsX.insert(f.levelsX.end(), {c[0] - r, c[0] + r});
    f.levelsY.insert(f.levelsY.end(), {c[1] - r, c[1] + r});
  }
  f.polygon.push_back(f.polygon.front());
  return f;
}

// The distance of p from the polygon, negative outside it by the even-odd rule.
double SignedDistance(const std::vector<FPoint2d>& polygon, const FPoint2d& p) {
  bool inside = false;
  double distance = HUGE_VAL;
  for (std::size_t k = 0; k + 1 < polygon.size(); ++k) {
    const FPoint2d& a = polygon[k];
    const FPoint2d& b = polygon[k + 1];
    if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) inside = !inside;
    const double vx = b[0] - a[0], vy = b[1] - a[1];
    const double len2 = vx * vx + vy * vy;
    const double t = len2 > 0 ? std::clamp(((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / len2, 0.0, 1.0) : 0;
    distance = std::min(distance, std::hypot(p[0] - a[0] - t * vx, p[1] - a[1] - t * vy));
  }
  return inside ? distance : -distance;
}

// Random rings against the even-odd rule on their fine polygons: at random points, at points
// level with the vertices and the arcs' tops and bottoms in both directions, where the counting
// of crossings goes wrong first, and just beside the ring.
TEST(RingRegion, AgreesWithAFinePolygonOfTheRing) {
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> unit(0, 1);
  int checkedInside = 0, checkedOutside = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const FineRing f = RandomRing(rng, trial, 512);
    const RingRegion region(f.ring, kTol);
    std::vector<FPoint2d> points;
    const auto anyX = [&] { return -0.2 * f.w + 1.4 * f.w * unit(rng); };
    const auto anyY = [&] { return -0.2 * f.h + 1.4 * f.h * unit(rng); };
    for (int k = 0; k < 100; ++k) points.push_back({anyX(), anyY()});
    for (double y : f.levelsY) points.push_back({anyX(), y});
    for (double x : f.levelsX) points.push_back({x, anyY()});
    // The fine polygon's points lie on the ring: what lies within the tolerance of one is on it.
    for (std::size_t k = 0; k + 1 < f.polygon.size(); k += 97) {
      const FPoint2d near{f.polygon[k][0] + 0.6 * 0.9 * kTol, f.polygon[k][1] - 0.8 * 0.9 * kTol};
      EXPECT_STREQ(Name(region.Locate(near)), "on") << "trial " << trial << " near point " << k;
      for (const double off : {-1e-3, 1e-3}) points.push_back({f.polygon[k][0] + off, f.polygon[k][1] + off});
    }
    for (const FPoint2d& p : points) {
      const double distance = SignedDistance(f.polygon, p);
      // The fine polygon lies within chordError of the ring: nearer than that, it cannot tell.
      if (std::fabs(distance) > kTol + f.chordError + 1e-9) {
        EXPECT_STREQ(Name(region.Locate(p)), distance > 0 ? "inside" : "outside")
            << "trial " << trial << " at " << p[0] << "," << p[1] << ", " << distance << " from the ring";
        ++(distance > 0 ? checkedInside : checkedOutside);
      }
    }
  }
  // The sample reached both answers away from the ring.
  EXPECT_GT(checkedInside, 1000);
  EXPECT_GT(checkedOutside, 1000);
}

// Random straight and arc paths, between points of the ring itself, between random points and
// near one random point, against dense points along them: a path with a point clearly outside is
// not covered, one with all its points clearly inside is.
TEST(RingRegion, CoversPathsAsAFinePolygonOfTheRingDoes) {
  constexpr int kSamples = 150;
  std::mt19937_64 rng(1818);
  std::uniform_real_distribution<double> unit(0, 1);
  int covered = 0, leavesAndReturns = 0;
  for (int trial = 0; trial < 30; ++trial) {
    const FineRing f = RandomRing(rng, trial, 64);
    const RingRegion region(f.ring, kTol);
    const auto anyPoint = [&] { return FPoint2d{f.w * unit(rng), f.h * unit(rng)}; };
    const auto ringPoint = [&] { return f.polygon[static_cast<std::size_t>(unit(rng) * (f.polygon.size() - 1))]; };
    for (int k = 0; k < 60; ++k) {
      const FPoint2d from = k % 3 == 0 ? ringPoint() : anyPoint();
      const FPoint2d to = k % 3 == 0   ? ringPoint()
                          : k % 3 == 1 ? anyPoint()
                                       : FPoint2d{from[0] + 0.1 * f.w * (unit(rng) - 0.5),
                                                  from[1] + 0.1 * f.h * (unit(rng) - 0.5)};
      const double bulge = k % 2 ? 0 : 4 * unit(rng) - 2;
      // Dense points along the path, and how far apart they lie.
      const double sweep = 4 * std::atan(bulge);
      const double radius = std::hypot(to[0] - from[0], to[1] - from[1]) / 2 / std::sin(sweep / 2);
      const double toCentre = std::atan2(to[1] - from[1], to[0] - from[0]) + kHalfPi - sweep / 2;
      const FPoint2d c{from[0] + radius * std::cos(toCentre), from[1] + radius * std::sin(toCentre)};
      const double start = std::atan2(from[1] - c[1], from[0] - c[0]);
      double lowest = HUGE_VAL;
      for (int i = 0; i <= kSamples; ++i) {
        const double t = static_cast<double>(i) / kSamples;
        const FPoint2d p = bulge == 0 ? FPoint2d{from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1])}
                                      : FPoint2d{c[0] + std::fabs(radius) * std::cos(start + t * sweep),
                                                 c[1] + std::fabs(radius) * std::sin(start + t * sweep)};
        lowest = std::min(lowest, SignedDistance(f.polygon, p));
      }
      const double length = bulge == 0 ? std::hypot(to[0] - from[0], to[1] - from[1]) : std::fabs(radius * sweep);
      const double spacing = length / kSamples;
      const std::string what = "trial " + std::to_string(trial) + " path " + std::to_string(k);
      const double margin = kTol + f.chordError + 1e-9;
      if (lowest < -margin) {
        EXPECT_FALSE(region.Covers(from, to, bulge)) << what << ": " << lowest << " outside";
        // Only the meetings with the ring tell these.
        if (SignedDistance(f.polygon, from) > -margin && SignedDistance(f.polygon, to) > -margin) ++leavesAndReturns;
      } else if (lowest > spacing + f.chordError) {
        EXPECT_TRUE(region.Covers(from, to, bulge)) << what << ": " << lowest << " inside";
        ++covered;
      }
    }
  }
  EXPECT_GT(covered, 50);
  EXPECT_GT(leavesAndReturns, 200);
}

}  // namespace
}  // namespace zelm
