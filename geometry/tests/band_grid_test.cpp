#include "geometry/band_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "geometry/tests/segment_distance.h"

namespace zelm {
namespace {

using index_test::SegmentDistance;

// Every used band that meets the query band is among the ids collected; unused bands never
// are. The grid's box covers only part of the bands, so that the border cells take the rest.
TEST(BandGrid, CollectsEveryBandThatMeetsTheQuery) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const bool longBands : {false, true}) {
    std::vector<TAcadPoint> ends;
    std::vector<double> margins;
    std::vector<bool> used;
    for (int i = 0; i < 500; ++i) {
      const double x = unit(rng) * 140 - 20, y = unit(rng) * 140 - 20;
      const double length = longBands ? unit(rng) * 80 : unit(rng) * 4;
      const double angle = unit(rng) * 6.283185307179586;
      ends.push_back({x, y, 0});
      // Some segments of no length, some exactly along an axis.
      const double dx = i % 17 == 0 ? 0 : length * std::cos(angle), dy = i % 13 == 0 ? 0 : length * std::sin(angle);
      ends.push_back({x + dx, y + dy, 0});
      margins.push_back(unit(rng) * unit(rng) * 2);
      used.push_back(i % 9 != 0);
    }
    BandGrid grid(Box{0, 0, 100, 100}, 400);
    grid.AddBands(ends, margins, used);

    std::vector<std::uint32_t> found;
    for (std::size_t q = 0; q < margins.size(); ++q) {
      const TAcadPoint& p = ends[2 * q];
      const TAcadPoint& r = ends[2 * q + 1];
      found.clear();
      grid.CollectBand(p, r, margins[q], found);
      std::sort(found.begin(), found.end());
      for (std::uint32_t i = 0; i < margins.size(); ++i) {
        const bool listed = std::binary_search(found.begin(), found.end(), i);
        if (!used[i]) {
          EXPECT_FALSE(listed) << i;
          continue;
        }
        const double gap = SegmentDistance(p, r, ends[2 * i], ends[2 * i + 1]);
        if (gap < (margins[q] + margins[i]) * (1 - 1e-9)) {
          EXPECT_TRUE(listed) << "query " << q << " band " << i << (longBands ? " long" : " short");
        }
      }
    }
  }
}

// Boxes that are empty, a point, flat or upside down give one cell or one row; a query that
// meets every band still finds them all.
TEST(BandGrid, DegenerateBoxesKeepEveryBand) {
  const std::vector<TAcadPoint> ends = {{0, 0, 0}, {5, 0, 0}, {3, 3, 0}, {3, 9, 0}, {-50, 7, 0}, {-40, 7, 0}};
  const std::vector<double> margins = {0.1, 0.1, 0.1};
  const std::vector<bool> used = {true, true, true};
  for (const Box& box : {Box{}, Box{2, 2, 2, 2}, Box{0, 1, 10, 1}, Box{0, 0, 1e308, -1e308}}) {
    BandGrid grid(box, 100);
    grid.AddBands(ends, margins, used);
    std::vector<std::uint32_t> found;
    grid.CollectBand({-60, 5, 0}, {10, 5, 0}, 10, found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0, 1, 2})) << box.minX << " " << box.maxX;
  }
}

}  // namespace
}  // namespace zelm
