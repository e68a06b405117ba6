#pragma once
// Boxes in a static tree split at the median of their centres, for many searches of the boxes
// that overlap a query box where the boxes crowd too unevenly for a grid.

#include <cstdint>
#include <vector>

#include "geometry/box.h"

namespace zelm {

class BoxTree {
 public:
  // Item i has boxes[i]; empty boxes are left out.
  explicit BoxTree(const std::vector<Box>& boxes);

  // Ids of the items whose boxes overlap `query`, appended in no particular order.
  void Collect(const Box& query, std::vector<std::uint32_t>& out) const { Collect(query, out, stack_); }
  // The same with the caller's scratch for the walk, for searches from several threads at once.
  void Collect(const Box& query, std::vector<std::uint32_t>& out, std::vector<std::uint32_t>& stack) const;

 private:
  struct Node {
    Box box;
    std::uint32_t begin, end;           // in ids_
    std::uint32_t left = 0, right = 0;  // 0: a leaf
  };
  std::uint32_t Build(const std::vector<Box>& boxes, std::uint32_t begin, std::uint32_t end);

  std::vector<Box> boxes_;  // in the order of ids_, so that a leaf's are read in one sweep
  std::vector<std::uint32_t> ids_;
  std::vector<Node> nodes_;
  mutable std::vector<std::uint32_t> stack_;
};

}  // namespace zelm
