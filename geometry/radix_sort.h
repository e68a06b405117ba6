#pragma once
// Ids in the order of unsigned integer keys, stable: a least-significant-digit radix sort,
// for the large sorts of the spatial indexes (a few passes over the items instead of n log n
// comparisons). Byte positions in which all keys agree cost no pass.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelm {

template <class Key>
struct KeyedId {
  Key key;
  std::uint32_t id;
};

// Sorts by key; items with equal keys keep their order.
template <class Key>
void RadixSort(std::vector<KeyedId<Key>>& items) {
  constexpr std::size_t kBytes = sizeof(Key);
  std::vector<std::array<std::size_t, 256>> counts(kBytes);
  for (auto& c : counts) c.fill(0);
  for (const KeyedId<Key>& item : items)
    for (std::size_t b = 0; b < kBytes; ++b) ++counts[b][(item.key >> (8 * b)) & 0xFF];
  std::vector<KeyedId<Key>> other;
  for (std::size_t b = 0; b < kBytes; ++b) {
    std::array<std::size_t, 256>& c = counts[b];
    // One value of this byte holds every item: nothing moves.
    if (c[(items.empty() ? 0 : items[0].key >> (8 * b)) & 0xFF] == items.size()) continue;
    std::size_t next = 0;
    for (std::size_t& n : c) {
      const std::size_t here = n;
      n = next;
      next += here;
    }
    other.resize(items.size());
    for (const KeyedId<Key>& item : items) other[c[(item.key >> (8 * b)) & 0xFF]++] = item;
    items.swap(other);
  }
}

// A key that orders doubles as < does (with -0 as 0), for finite values.
inline std::uint64_t OrderedKey(double v) {
  if (v == 0) v = 0;  // -0 compares equal to 0: one key for both
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// A key that orders the cells of a grid up to 2^16 on a side along a Morton (Z-order) curve:
// the bits of column and row interleaved, so that cells near in the plane mostly sort near.
inline std::uint32_t MortonKey(std::uint32_t column, std::uint32_t row) {
  const auto spread = [](std::uint32_t v) {
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    return (v | (v << 1)) & 0x55555555;
  };
  return spread(column) | spread(row) << 1;
}

}  // namespace zelm
