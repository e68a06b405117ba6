#pragma once
// What OUTLINE-2 may take of memory. Every segment is held several times over on its way
// through the steps (the chords, their lengthened copies, the cut pieces, the work graph
// and its indexes), so the work grows with the number of segments: the command refuses a
// division angle whose chords would pass the budget before it starts, and the cutting stops
// when crossings multiply the pieces beyond it.

#include <cstddef>
#include <stdexcept>

namespace zelm {

// The most heap one segment takes at the command's peak, measured by outline_bench (which
// prints the measured figure beside this one) and rounded up.
inline constexpr double kSegmentBytes = 600;

inline constexpr double kMemoryBudgetBytes = 1024.0 * 1024 * 1024;

// The most segments, chords before the cutting or pieces after it, the budget holds.
inline constexpr double kMaxSegments = kMemoryBudgetBytes / kSegmentBytes;

// The cutting found more pieces than kMaxSegments.
class TooManySegments : public std::length_error {
 public:
  explicit TooManySegments(std::size_t pieces)
      : std::length_error("the crossings cut the segments into more pieces than memory holds"), pieces_(pieces) {}
  std::size_t pieces() const { return pieces_; }

 private:
  std::size_t pieces_;
};

}  // namespace zelm
