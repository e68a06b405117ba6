#pragma once
// Closed intervals on a line, and values at which to find the intervals that hold them, taken
// in rising order. A sweep along the line keeps the set of intervals it stands in: each
// interval enters it once, when the sweep reaches its low end, and leaves it once, at the
// first value past its high end, so that the sweep as a whole is a linear pass however the
// intervals lie, and a value costs nothing more for the size of its set. This is what a ray
// along one axis needs of the pieces of an outline, across the axis. Ends and values are
// ordered by a radix sort of their places rounded to a 2^24th of the whole stretch: linear
// time, and the rounding adds to a value's set only intervals that end within that much of it.

#include <cstdint>
#include <span>
#include <vector>

namespace zelm {

struct Interval {
  double low = 0, high = 0;  // one with high < low holds nothing
};

class IntervalSweep {
 public:
  // Finite ends and values only.
  IntervalSweep(const std::vector<Interval>& intervals, const std::vector<double>& values);

  // The values' positions in the order the sweep takes them, rising.
  const std::vector<std::int32_t>& Order() const { return order_; }

  // Moves on to the next value of Order(). Every interval that holds it is among those
  // returned, each once, in no set order; the list is valid until the next call.
  std::span<const std::int32_t> Next();

 private:
  std::vector<std::int32_t> order_;
  std::vector<std::uint32_t> valuePlace_;          // per value, its rounded place
  std::vector<std::uint64_t> byLow_, byHigh_;      // rounded place of the low or high end << 32 | interval, rising
  std::vector<std::uint32_t> highPlace_;           // per interval, the rounded place of its high end
  std::size_t next_ = 0, entered_ = 0, left_ = 0;  // how far the sweep has come in each list
  std::vector<std::int32_t> holding_;              // the intervals around the last value
  std::vector<std::int32_t> slot_;                 // per interval, its place in holding_, or -1
};

}  // namespace zelm
