#include "geometry/interval_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace zelm {
namespace {

// The values come in rising order; at each, every interval that holds it is found once, and
// nothing further from it than the rounding of the places.
void ExpectTheIntervalsAroundEachValue(const std::vector<Interval>& intervals, const std::vector<double>& values) {
  double least = HUGE_VAL, greatest = -HUGE_VAL;
  for (const Interval& in : intervals) {
    if (in.high < in.low) continue;
    least = std::min(least, in.low);
    greatest = std::max(greatest, in.high);
  }
  for (const double v : values) least = std::min(least, v), greatest = std::max(greatest, v);
  const double hair = 2 * (greatest - least) / 16777216.0;

  IntervalSweep sweep(intervals, values);
  ASSERT_EQ(sweep.Order().size(), values.size());
  double previous = -HUGE_VAL;
  for (const std::int32_t v : sweep.Order()) {
    const double value = values[static_cast<std::size_t>(v)];
    ASSERT_GE(value, previous);
    previous = value;
    const std::span<const std::int32_t> around = sweep.Next();
    std::vector<std::int32_t> found(around.begin(), around.end());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "at " << value;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      const Interval& in = intervals[i];
      const bool listed = std::binary_search(found.begin(), found.end(), static_cast<std::int32_t>(i));
      const bool holds = in.low <= value && value <= in.high;
      const bool far = in.low > value + hair || in.high < value - hair || in.high < in.low;
      if (holds || far) {
        EXPECT_EQ(listed, holds) << "interval " << i << " at " << value;
      }
    }
  }
}

TEST(IntervalSweep, FindsTheIntervalsAroundEachValue) {
  // Ends and values on a coarse grid, so that values fall on ends and repeat and the sweep
  // passes whole intervals between two values; some intervals hold nothing (high below low) or
  // a single point; the values come in any order.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> grid(0, 400);
  for (int round = 0; round < 40; ++round) {
    std::vector<Interval> intervals;
    for (int i = 0; i < 80; ++i) {
      const double a = grid(rng), b = i % 7 == 0 ? grid(rng) : a + grid(rng) % 5;
      intervals.push_back(i % 10 == 0 ? Interval{std::max(a, b), std::min(a, b)}
                                      : Interval{std::min(a, b), std::max(a, b)});
    }
    std::vector<double> values;
    for (int q = 0; q < 60; ++q) values.push_back(grid(rng) - 0.5 * (q % 2));
    ExpectTheIntervalsAroundEachValue(intervals, values);
  }
}

TEST(IntervalSweep, EdgeCases) {
  ExpectTheIntervalsAroundEachValue({}, {0, 1});
  ExpectTheIntervalsAroundEachValue({{1, 2}}, {});
  // Values before, between, after and far beyond the intervals.
  ExpectTheIntervalsAroundEachValue({{1, 2}, {3, 4}}, {1e300, -5, 2.5, 4, -1e300});
  // Everything on one point; nested and touching intervals, values on their shared ends.
  ExpectTheIntervalsAroundEachValue({{5, 5}, {5, 5}}, {5, 4.999});
  ExpectTheIntervalsAroundEachValue({{0, 10}, {2, 3}, {3, 5}, {5, 5}}, {3, 5, 10, 10.5, -0.0});
  // Places far apart in magnitude, where a 2^24th of the stretch is coarse beside the
  // intervals near zero: they are found, with their neighbours within the rounding.
  ExpectTheIntervalsAroundEachValue({{-1e12, -1e12 + 1e-3}, {0, 1e-12}, {2e-12, 3e-12}, {1e12, 1e12}},
                                    {-1e12, 1e-12, 2.5e-12, 1e12});
}

}  // namespace
}  // namespace zelm
