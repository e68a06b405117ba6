#include "geometry/point_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace zelm {
namespace {

bool Near(const TAcadPoint& p, const TAcadPoint& q, double tol) {
  return std::abs(p.x - q.x) < tol && std::abs(p.y - q.y) < tol;
}

// The clusters by brute force: the connected parts of "near", as the smallest member of each.
std::vector<std::uint32_t> Components(const std::vector<TAcadPoint>& points, double tol) {
  std::vector<std::uint32_t> part(points.size());
  std::iota(part.begin(), part.end(), 0u);
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < points.size(); ++i)
      for (std::size_t j = 0; j < points.size(); ++j)
        if (Near(points[i], points[j], tol) && part[j] < part[i]) part[i] = part[j], changed = true;
  }
  return part;
}

// Clusters are exactly the connected parts of "near": near points share one, and no cluster
// holds two parts. Groups of points within the tolerance, chains whose ends are far apart,
// points just across the cells' borders (cells of a box that spans 2^16 of them), repeats,
// and points that are not finite.
TEST(PointClusters, AreTheConnectedPartsOfNearness) {
  struct Layout {
    std::string name;
    double scale, tol;
  };
  const Layout layouts[] = {
      {"spread", 1000, 1e-9}, {"crowded", 1e-6, 1e-9}, {"coarse", 10, 0.3}, {"far out", 1e9, 1e-3}};
  for (const Layout& layout : layouts) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<TAcadPoint> points;
    const double tol = layout.tol;
    for (int i = 0; i < 150; ++i) {
      const double x = unit(rng) * layout.scale, y = unit(rng) * layout.scale;
      points.push_back({x, y, 0});
      points.push_back({x + unit(rng) * tol, y - unit(rng) * tol * 1.5, 0});  // near it, or not
      if (i % 10 == 0) points.push_back({x, y, 7});                           // a repeat
      if (i % 25 == 0)                                                        // a chain
        for (int k = 1; k < 6; ++k) points.push_back({x + k * 0.9 * tol, y + k * 0.5 * tol, 0});
    }
    // Pairs on either side of a cell border: the box is 2 scale wide in 65535 cells.
    const double cell = 2 * layout.scale / 65535;
    for (int k = 0; k < 20; ++k) {
      const double border = -layout.scale + cell * (1000 + 977 * k);
      points.push_back({border - tol * 0.4, 0.25 * layout.scale, 0});
      points.push_back({border + tol * 0.4, 0.25 * layout.scale + tol * 0.2, 0});
    }
    points.push_back({NAN, 0, 0});
    points.push_back({0, HUGE_VAL, 0});
    points.push_back({NAN, 0, 0});
    const PointClusters clusters(
        points.size(), [&](std::uint32_t i) { return points[i]; }, tol);
    ASSERT_EQ(clusters.PointCount(), points.size());
    const std::vector<std::uint32_t> part = Components(points, tol);
    std::size_t listed = 0;
    for (std::uint32_t c = 0; c < clusters.ClusterCount(); ++c) {
      const auto members = clusters.Cluster(c);
      ASSERT_FALSE(members.empty());
      listed += members.size();
      for (const std::uint32_t i : members) {
        EXPECT_EQ(clusters.ClusterOf(i), c) << layout.name;
        EXPECT_EQ(part[i], part[members[0]]) << layout.name << ": two parts in one cluster";
      }
    }
    EXPECT_EQ(listed, points.size()) << layout.name << ": every point once";
    for (std::uint32_t i = 0; i < points.size(); ++i)
      for (std::uint32_t j = 0; j < points.size(); ++j)
        if (part[i] == part[j]) {
          EXPECT_EQ(clusters.ClusterOf(i), clusters.ClusterOf(j)) << layout.name << " " << i << " " << j;
        }
    // The points that are not finite are each alone.
    for (std::size_t i = points.size() - 3; i < points.size(); ++i)
      EXPECT_EQ(clusters.Around(static_cast<std::uint32_t>(i)).size(), 1u) << layout.name;
  }
}

// One point, all points equal, all on one vertical line, and a tolerance of zero (nothing is
// near anything).
TEST(PointClusters, DegenerateSets) {
  const auto clustersOf = [](const std::vector<TAcadPoint>& points, double tol) {
    return PointClusters(
        points.size(), [&](std::uint32_t i) { return points[i]; }, tol);
  };
  EXPECT_EQ(clustersOf({{3, 4, 0}}, 1e-9).ClusterCount(), 1u);
  EXPECT_EQ(clustersOf({}, 1e-9).ClusterCount(), 0u);
  EXPECT_EQ(clustersOf(std::vector<TAcadPoint>(50, {1, 1, 0}), 1e-9).ClusterCount(), 1u);
  std::vector<TAcadPoint> column;
  for (int k = 0; k < 40; ++k) column.push_back({2, k * 1.0, 0}), column.push_back({2, k + 1e-12, 0});
  EXPECT_EQ(clustersOf(column, 1e-9).ClusterCount(), 40u);
  EXPECT_EQ(clustersOf(std::vector<TAcadPoint>(5, {1, 1, 0}), 0).ClusterCount(), 5u);
}

}  // namespace
}  // namespace zelm
