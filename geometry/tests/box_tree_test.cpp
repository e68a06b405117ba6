#include "geometry/box_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace zelm {
namespace {

// Boxes of every shape, crowded and spread, some empty: a search lists every box that
// overlaps the query (touching counts), once, and never an empty one.
TEST(BoxTree, CollectsEveryOverlappingBoxOnce) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coordinate(-100, 100);
  std::uniform_real_distribution<double> size(0, 20);
  std::vector<Box> boxes;
  for (int i = 0; i < 600; ++i) {
    if (i % 37 == 0) {
      boxes.push_back(Box{});
      continue;
    }
    // A third crowd into one small corner.
    const double x = i % 3 == 0 ? coordinate(rng) / 50 : coordinate(rng);
    const double y = i % 3 == 0 ? coordinate(rng) / 50 : coordinate(rng);
    boxes.push_back({x, y, x + size(rng) * size(rng) / 20, y + size(rng)});
  }
  boxes.push_back({5, 5, 5, 5});  // a point
  const BoxTree tree(boxes);
  std::vector<Box> queries = {{5, 5, 5, 5}, {-1000, -1000, 1000, 1000}, {200, 200, 300, 300}, Box{}};
  for (int q = 0; q < 300; ++q) {
    const double x = coordinate(rng), y = coordinate(rng);
    queries.push_back({x, y, x + size(rng), y + size(rng) / 10});
  }
  std::vector<std::uint32_t> found;
  for (const Box& query : queries) {
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
      if (!boxes[i].IsEmpty() && Overlaps(boxes[i], query)) expected.push_back(i);
    found.clear();
    tree.Collect(query, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << query.minX << " " << query.minY << " " << query.maxX << " " << query.maxY;
  }
}

TEST(BoxTree, NoBoxesFindNothing) {
  std::vector<std::uint32_t> found;
  BoxTree(std::vector<Box>{}).Collect({-1, -1, 1, 1}, found);
  BoxTree(std::vector<Box>(3)).Collect({-1, -1, 1, 1}, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace zelm
