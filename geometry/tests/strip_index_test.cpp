/*
 * Checks StripIndex, built both across Y and across X, against a scan of every box with Overlaps.
 * Find's output is sorted before the comparison, so its order is free, but a box that is found
 * twice or missed fails the equality.
 */
#include "geometry/strip_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace zelm {
namespace {

TEST(StripIndex, FindsEveryOverlappingBoxOnce) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coordinate(-100, 100);
  std::uniform_real_distribution<double> size(0, 30);
  std::vector<Box> boxes;
  for (int i = 0; i < 400; ++i) {
    const double x = coordinate(rng), y = coordinate(rng);
    // Widths are the product of two sizes, up to 900, so many boxes are far wider than tall; the
    // queries below are made tall instead.
    boxes.push_back({x, y, x + size(rng) * size(rng), y + size(rng)});
  }
  const StripIndex rows(boxes, StripIndex::Across::Y);
  const StripIndex columns(boxes, StripIndex::Across::X);
  std::vector<std::int32_t> found;
  for (int q = 0; q < 400; ++q) {
    const double x = coordinate(rng), y = coordinate(rng);
    const Box query{x, y, x + size(rng), y + size(rng) * size(rng)};
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (Overlaps(boxes[i], query)) expected.push_back(static_cast<std::int32_t>(i));
    for (const StripIndex* index : {&rows, &columns}) {
      // found is reused without clearing, so Find must leave only this query's ids in it.
      index->Find(query, found);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << "query " << q;
    }
  }
}

TEST(StripIndex, CrowdedStripsFindTheBoxesBesideAThinQuery) {
  // Rows of equal boxes: a thin query just above, just below, between and through them, and
  // one wider than a strip.
  std::vector<Box> boxes;
  for (int i = 0; i < 300; ++i) {
    const double x = i;
    boxes.push_back({x, 0, x + 0.5, 1});      // low row
    boxes.push_back({x, 1.5, x + 0.5, 2.5});  // high row
    // A third row of boxes three wide, each overlapping its neighbours, with bottoms stepping
    // through seven heights from 0 to 1.2, fills the gap between the two rows.
    boxes.push_back({x, 0.2 * (i % 7), x + 3, 0.2 * (i % 7) + 0.3});
  }
  const StripIndex rows(boxes, StripIndex::Across::Y);
  const StripIndex columns(boxes, StripIndex::Across::X);
  // Thin bands in the gap between the rows, zero-height and zero-width lines, and one query over
  // all the boxes. The expected ids come from Overlaps, so contact at an edge counts exactly as it
  // does there.
  const Box queries[] = {{-10, 1.0001, 400, 1.0002}, {-10, 1.4998, 400, 1.4999}, {-10, 1.2, 400, 1.3},
                         {-10, 1, 400, 1},           {50, 0.5, 400, 0.5},        {-10, -1, 400, -0.5},
                         {-10, 0.9, 400, 1.6},       {120.2, -5, 120.2, 5},      {-10, -1, 400, 3}};
  std::vector<std::int32_t> found;
  for (const Box& query : queries) {
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (Overlaps(boxes[i], query)) expected.push_back(static_cast<std::int32_t>(i));
    for (const StripIndex* index : {&rows, &columns}) {
      index->Find(query, found);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << query.minX << " " << query.minY << " " << query.maxY;
    }
  }
}

}  // namespace
}  // namespace zelm
