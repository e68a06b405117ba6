/*
 * Tests NearPointIndex, built from a point list and a tolerance, whose Collect lists the indices
 * of points within that tolerance of a query on each axis. The random test sweeps three coordinate
 * scales and three tolerances, queries both stored points and fresh ones, and checks against a
 * brute-force scan that every near finite point is listed once and no non-finite point ever is.
 * The second test expects nothing for a zero or negative tolerance, for only non-finite points, or
 * for no points.
 */
#include "geometry/near_point_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace zelm {
namespace {

// Every finite point within tol of the query on both axes is found, once; points that are
// not finite never are. Clusters and repeats crowd single cells; the spread of magnitudes
// sizes the cells by the largest coordinate.
TEST(NearPointIndex, FindsEveryPointWithinTheToleranceOnce) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const double scale : {1.0, 1e3, 1e9}) {
    for (const double tol : {1e-9, 1e-3, 0.05}) {
      std::vector<TAcadPoint> points;
      for (int i = 0; i < 600; ++i) {
        const double x = unit(rng) * scale, y = unit(rng) * scale;
        points.push_back({x, y, 0});
        // The y offset spans twice tol, so roughly half of these neighbours fall outside and both
        // near and far pairs occur.
        points.push_back({x + unit(rng) * tol, y + unit(rng) * tol * 2, 0});  // a neighbour, maybe near
        // The repeat differs only in z, which the expected check ignores, so it must be found
        // together with its original.
        if (i % 50 == 0) points.push_back({x, y, 5});                         // a repeat
      }
      points.push_back({NAN, 0, 0});
      points.push_back({0, HUGE_VAL, 0});
      const NearPointIndex index(points, tol);

      std::vector<TAcadPoint> queries(points.begin(), points.begin() + 300);
      for (int i = 0; i < 100; ++i) queries.push_back({unit(rng) * scale, unit(rng) * scale, 0});
      // Queries that are not finite or lie far beyond every point must still return without
      // listing any non-finite point.
      queries.push_back({NAN, NAN, 0});
      queries.push_back({-HUGE_VAL, 0, 0});
      queries.push_back({1e300, -1e300, 0});
      std::vector<std::uint32_t> found;
      for (const TAcadPoint& p : queries) {
        found.clear();
        index.Collect(p, found);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "a point twice";
        for (std::uint32_t i = 0; i < points.size(); ++i) {
          const TAcadPoint& e = points[i];
          const bool finite = std::isfinite(e.x) && std::isfinite(e.y);
          const bool listed = std::binary_search(found.begin(), found.end(), i);
          if (!finite) {
            EXPECT_FALSE(listed) << i;
          } else if (std::abs(e.x - p.x) < tol && std::abs(e.y - p.y) < tol) {
            EXPECT_TRUE(listed) << "scale " << scale << " tol " << tol << " point " << i;
          }
        }
      }
    }
  }
}

TEST(NearPointIndex, ToleranceOfZeroOrNoFinitePointFindsNothing) {
  const std::vector<TAcadPoint> points = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}};
  std::vector<std::uint32_t> found;
  // Zero and negative tolerances give an empty neighbourhood, even for the two coincident points
  // at the origin.
  NearPointIndex(points, 0).Collect({0, 0, 0}, found);
  NearPointIndex(points, -1).Collect({0, 0, 0}, found);
  NearPointIndex({{NAN, 0, 0}, {HUGE_VAL, HUGE_VAL, 0}}, 1).Collect({0, 0, 0}, found);
  NearPointIndex({}, 1).Collect({0, 0, 0}, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace zelm
