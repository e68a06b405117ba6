#include "geometry/interval_sweep.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zelm {
namespace {

constexpr double kLastPlace = 16777215.0;  // 2^24 - 1

// Sorts by the upper 32 bits, of which the places take the lower 24, keeping the order of
// equal ones: two passes of a counting sort on 12 bits, each skipped where every entry has the
// same digit.
void RadixSort(std::vector<std::uint64_t>& entries) {
  std::vector<std::uint64_t> moved(entries.size());
  for (const int shift : {32, 44}) {
    std::array<std::uint32_t, 4097> start{};
    for (const std::uint64_t e : entries) ++start[((e >> shift) & 4095) + 1];
    if (std::find(start.begin(), start.end(), entries.size()) != start.end()) continue;
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const std::uint64_t e : entries) moved[start[(e >> shift) & 4095]++] = e;
    entries.swap(moved);
  }
}

}  // namespace

IntervalSweep::IntervalSweep(const std::vector<Interval>& intervals, const std::vector<double>& values)
    : valuePlace_(values.size()), highPlace_(intervals.size()), slot_(intervals.size(), -1) {
  double least = HUGE_VAL, greatest = -HUGE_VAL;
  for (const Interval& in : intervals) {
    if (in.high < in.low) continue;
    least = std::min(least, in.low);
    greatest = std::max(greatest, in.high);
  }
  for (const double v : values) {
    least = std::min(least, v);
    greatest = std::max(greatest, v);
  }
  // Rising with the place and clamped to 24 bits, so that low <= value <= high stays true of
  // the rounded places.
  const double perUnit = greatest > least ? kLastPlace / (greatest - least) : 0;
  const auto place = [&](double x) {
    const double at = (x - least) * perUnit;
    if (!(at > 0)) return std::uint32_t{0};
    if (at >= kLastPlace) return static_cast<std::uint32_t>(kLastPlace);
    return static_cast<std::uint32_t>(at);
  };

  std::vector<std::uint64_t> byValue(values.size());
  for (std::size_t v = 0; v < values.size(); ++v) {
    valuePlace_[v] = place(values[v]);
    byValue[v] = std::uint64_t{valuePlace_[v]} << 32 | v;
  }
  RadixSort(byValue);
  order_.reserve(values.size());
  for (const std::uint64_t e : byValue) order_.push_back(static_cast<std::int32_t>(e & 0xffffffffu));

  byLow_.reserve(intervals.size());
  byHigh_.reserve(intervals.size());
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    if (intervals[i].high < intervals[i].low) continue;
    highPlace_[i] = place(intervals[i].high);
    byLow_.push_back(std::uint64_t{place(intervals[i].low)} << 32 | i);
    byHigh_.push_back(std::uint64_t{highPlace_[i]} << 32 | i);
  }
  RadixSort(byLow_);
  RadixSort(byHigh_);
}

std::span<const std::int32_t> IntervalSweep::Next() {
  const std::uint32_t at = valuePlace_[static_cast<std::size_t>(order_[next_++])];
  for (; entered_ < byLow_.size() && (byLow_[entered_] >> 32) <= at; ++entered_) {
    const std::size_t i = byLow_[entered_] & 0xffffffffu;
    // One that ended before this value never enters.
    if (highPlace_[i] < at) continue;
    slot_[i] = static_cast<std::int32_t>(holding_.size());
    holding_.push_back(static_cast<std::int32_t>(i));
  }
  // Those that ended before this value leave, each once, without a look at those that stay:
  // a caller that does not walk the set (the counting tree) pays nothing for its size.
  for (; left_ < byHigh_.size() && (byHigh_[left_] >> 32) < at; ++left_) {
    const std::size_t i = byHigh_[left_] & 0xffffffffu;
    if (slot_[i] < 0) continue;
    // The last one takes its place.
    const std::int32_t moved = holding_.back();
    holding_[static_cast<std::size_t>(slot_[i])] = moved;
    slot_[static_cast<std::size_t>(moved)] = slot_[i];
    holding_.pop_back();
    slot_[i] = -1;
  }
  return holding_;
}

}  // namespace zelm
