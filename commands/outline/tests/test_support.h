#pragma once
// Helpers shared by the outline tests: segments from coordinates, and comparison to the bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "commands/outline/outline_records.h"

namespace zelm::outline_test {

inline TLineEnt Seg(double x1, double y1, double x2, double y2) {
  TLineEnt s;
  s.st = {x1, y1, 0};
  s.ed = {x2, y2, 0};
  s.code210 = {};
  return s;
}

inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
inline bool SameBits(const TAcadPoint& a, const TAcadPoint& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
inline bool SameBits(const TLineEnt& a, const TLineEnt& b) {
  return a.id == b.id && SameBits(a.st, b.st) && SameBits(a.ed, b.ed) && SameBits(a.atumi, b.atumi) &&
         SameBits(a.code210, b.code210);
}
inline ::testing::AssertionResult SameBits(const std::vector<TLineEnt>& a, const std::vector<TLineEnt>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameBits(a[i], b[i]))
      return ::testing::AssertionFailure()
             << "segment " << i << ": (" << a[i].st.x << "," << a[i].st.y << ")-(" << a[i].ed.x << "," << a[i].ed.y
             << ") and (" << b[i].st.x << "," << b[i].st.y << ")-(" << b[i].ed.x << "," << b[i].ed.y << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace zelm::outline_test
