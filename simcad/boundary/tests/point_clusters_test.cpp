#include "simcad/boundary/point_clusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace zelm::simcad::boundary {
namespace {

// Every pair compared: the clusters as the definition gives them.
Clusters EveryPair(const std::vector<Vec2>& points, double eps) {
  std::vector<std::uint32_t> root(points.size());
  for (std::uint32_t i = 0; i < points.size(); ++i) root[i] = i;
  auto find = [&](std::uint32_t i) {
    while (root[i] != i) i = root[i];
    return i;
  };
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    for (std::uint32_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[i].x - points[j].x;
      const double dy = points[i].y - points[j].y;
      if (dx * dx + dy * dy > eps * eps) continue;
      const std::uint32_t a = find(i);
      const std::uint32_t b = find(j);
      root[std::max(a, b)] = std::min(a, b);
    }
  }
  Clusters clusters;
  clusters.vertex_of.assign(points.size(), 0);
  std::vector<std::uint32_t> number(points.size(), ~0U);
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const std::uint32_t r = find(i);
    if (number[r] == ~0U) number[r] = clusters.count++;
    clusters.vertex_of[i] = number[r];
  }
  return clusters;
}

// Crossings as they fall: many on one spot (rounding apart), chains of points just under eps
// apart, pairs just over eps apart, and scattered ones, mixed in one list.
std::vector<Vec2> Mixed(unsigned seed, double eps) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> at(0, 1000 * eps);
  std::uniform_real_distribution<double> rounding(-1e-6 * eps, 1e-6 * eps);
  std::vector<Vec2> points;
  for (int spot = 0; spot < 4; ++spot) {
    const Vec2 c{at(rng), at(rng)};
    for (int i = 0; i < 300; ++i) points.push_back({c.x + rounding(rng), c.y + rounding(rng)});
    // A second spot 1.5 eps beside it, and a chain that reaches it from the first.
    for (int i = 0; i < 100; ++i) points.push_back({c.x + 1.5 * eps + rounding(rng), c.y + rounding(rng)});
  }
  const Vec2 chain{at(rng), at(rng)};
  for (int i = 0; i < 40; ++i) points.push_back({chain.x + 0.99 * eps * i, chain.y});
  for (int i = 0; i < 20; ++i) points.push_back({chain.x + 1.01 * eps * i, chain.y + 100 * eps});
  for (int i = 0; i < 400; ++i) points.push_back({at(rng), at(rng)});
  std::shuffle(points.begin(), points.end(), rng);
  return points;
}

TEST(BoundaryPointClusters, SameAsComparingEveryPair) {
  const double eps = 1e-9;
  for (const unsigned seed : {1u, 2u, 3u}) {
    const std::vector<Vec2> points = Mixed(seed, eps);
    const Clusters expected = EveryPair(points, eps);
    const Clusters clusters = ClusterPoints(points, eps);
    EXPECT_EQ(clusters.count, expected.count) << seed;
    EXPECT_EQ(clusters.vertex_of, expected.vertex_of) << seed;
  }
  EXPECT_EQ(ClusterPoints({}, eps).count, 0u);
  // Exactly eps apart still meet; the first point names vertex 0.
  const Clusters two = ClusterPoints({{5, 0}, {0, 0}, {0, 1}, {0, 2}}, 1.0);
  EXPECT_EQ(two.vertex_of, (std::vector<std::uint32_t>{0, 1, 1, 1}));
}

}  // namespace
}  // namespace zelm::simcad::boundary
