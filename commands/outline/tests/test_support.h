/*
 * Builds flat test segments from coordinates, maps a whole OutlineLists by a scale and a shift,
 * and compares line records bit for bit. Transformed takes the lists by value, so the caller's
 * lists stay as they were. The SameBits overloads go from doubles to points, then to one line
 * record, then to a vector of them, and the vector form returns a gtest AssertionResult that names
 * the first segment that differs.
 */
#pragma once
// Helpers shared by the outline tests: segments from coordinates, and comparison to the bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "commands/outline/outline_records.h"

namespace zelm::outline_test {

// The segment lies in the plane z = 0, and its normal is zeroed; every other field keeps the
// default of TLineEnt.
inline TLineEnt Seg(double x1, double y1, double x2, double y2) {
  TLineEnt s;
  s.st = {x1, y1, 0};
  s.ed = {x2, y2, 0};
  s.code210 = {};
  return s;
}

// Every length of the entity records scaled by s, every point then moved by (m, -0.6 m).
inline OutlineLists Transformed(OutlineLists l, double s, double m) {
  // Both coordinates are scaled and then moved, while z is only scaled: with s = 2 and m = 10, (1,
  // 2, 3) becomes (12, -2, 6).
  const auto point = [&](TAcadPoint& p) { p = {p.x * s + m, p.y * s - 0.6 * m, p.z * s}; };
  for (TLineEnt& e : l.LineEnts) point(e.st), point(e.ed), e.atumi *= s;
  for (TCircleEnt& c : l.CircleEnts) point(c.center), c.hankei *= s, c.atumi *= s;
  for (TArcEnt& a : l.ArcEnts) point(a.center), a.hankei *= s, a.atumi *= s;
  for (TEllipseEnt& e : l.EllipseEnts) {
    point(e.center);
    // The major axis is a direction relative to the centre, so it is scaled but not moved; henpei,
    // kaisi and owari are left as they are.
    e.majorAxis = {e.majorAxis.x * s, e.majorAxis.y * s, e.majorAxis.z * s};
    e.hankei *= s;
  }
  // A polyline's vertices are moved with the points; the header holds only lengths, so it is
  // scaled alone.
  for (TLwpEnt& h : l.LwpEnts) h.code38 *= s, h.code39 *= s, h.atumi *= s;
  for (TLwpEle& v : l.LwpEles) point(v.code10);
  return l;
}

// Compares the stored bits, so 0.0 and -0.0 count as different, and a NaN matches a NaN only when
// its bits are the same.
inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
inline bool SameBits(const TAcadPoint& a, const TAcadPoint& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
inline bool SameBits(const TLineEnt& a, const TLineEnt& b) {
  return a.id == b.id && SameBits(a.st, b.st) && SameBits(a.ed, b.ed) && SameBits(a.atumi, b.atumi) &&
         SameBits(a.code210, b.code210);
}
// Stops at the first record that differs; the message prints only x and y, so a difference in z,
// atumi, id or the normal shows equal-looking numbers.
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
