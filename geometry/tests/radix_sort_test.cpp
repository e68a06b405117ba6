/*
 * Checks RadixSort against std::stable_sort on keyed ids, OrderedKey against the built-in
 * comparison of doubles, and MortonKey against bit interleavings worked by hand. The ids record
 * each item's input position, so any reordering of equal keys shows up as a mismatch.
 */
#include "geometry/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace zelm {
namespace {

// The same order as a stable comparison sort, for keys that differ in every byte, keys that
// agree in most bytes (passes skipped), and many repeats.
template <class Key>
void ExpectLikeStableSort(std::uint64_t mask) {
  std::mt19937_64 rng(3);
  std::vector<KeyedId<Key>> items;
  // The mask picks which key bits may vary; a 32-bit key keeps only the low half of the random
  // value.
  for (std::uint32_t i = 0; i < 5000; ++i) items.push_back({static_cast<Key>(rng() & mask), i});
  // Each repeat copies the key of item 7i and comes later in the input, so a stable order must put
  // it after that item.
  for (std::uint32_t i = 0; i < 500; ++i) items.push_back({items[i * 7].key, 5000 + i});
  std::vector<KeyedId<Key>> expected = items;
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  RadixSort(items);
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    EXPECT_EQ(items[k].key, expected[k].key) << k;
    EXPECT_EQ(items[k].id, expected[k].id) << k;
  }
}

TEST(RadixSort, OrdersAsAStableSortDoes) {
  ExpectLikeStableSort<std::uint32_t>(~std::uint64_t{0});
  ExpectLikeStableSort<std::uint32_t>(0x00F00F00);
  ExpectLikeStableSort<std::uint64_t>(~std::uint64_t{0});
  ExpectLikeStableSort<std::uint64_t>(0x0000000F00000F00);
  // A zero mask makes all 5500 keys equal, so the result must be the input order unchanged.
  ExpectLikeStableSort<std::uint64_t>(0);
}

TEST(RadixSort, OrderedKeysOfDoublesFollowLessThan) {
  const double values[] = {-1e308,
                           -3.5,
                           -1,
                           -std::numeric_limits<double>::denorm_min(),
                           -0.0,
                           0.0,
                           std::numeric_limits<double>::denorm_min(),
                           1e-300,
                           1,
                           1 + 1e-16,
                           2.5,
                           1e308};
  for (const double a : values) {
    for (const double b : values) {
      EXPECT_EQ(OrderedKey(a) < OrderedKey(b), a < b) << a << " " << b;
      // Since -0.0 == 0.0 holds, both zeros must map to the same key.
      EXPECT_EQ(OrderedKey(a) == OrderedKey(b), a == b) << a << " " << b;
    }
  }
}

// Column bits at the even places, row bits at the odd ones; only 16 bits of each count.
TEST(MortonKey, InterleavesColumnAndRow) {
  struct Case {
    std::uint32_t column, row, key;
  };
  // For 3 and 5, the column bits land at places 0 and 2 and the row bits at places 1 and 5, giving
  // 0b100111; bit 16 of either input is dropped.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 2}, Case{3, 5, 0b100111}, Case{0xFFFF, 0, 0x55555555},
                        Case{0, 0xFFFF, 0xAAAAAAAA}, Case{0x1FFFF, 0x10000, 0x55555555}})
    EXPECT_EQ(MortonKey(c.column, c.row), c.key) << c.column << " " << c.row;
}

}  // namespace
}  // namespace zelm
