/*
 * Tests LiveBoxTree, built once over a fixed list of boxes, in which each item can be switched on
 * or off with SetLive and searched with CollectNearSegment for items whose box lies within a reach
 * of a segment. The random test keeps its own live flags beside the tree's and checks each search
 * against a brute-force distance from BoxSegmentDistance; a second test covers an empty list and a
 * list whose boxes are all not finite.
 */
#include "geometry/live_box_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/tests/segment_distance.h"

namespace zelm {
namespace {

using index_test::BoxSegmentDistance;

// Points and segments by their boxes, some switched off and some on again: a search lists
// every live item whose box comes within reach of the segment, once, and never one that is
// off or not finite.
TEST(LiveBoxTree, CollectsEveryLiveItemWithinReach) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Box> boxes;
  for (int i = 0; i < 700; ++i) {
    const TAcadPoint p{unit(rng) * 100, unit(rng) * 100, 0};
    // Even items have zero length, so their box is a single point.
    const double length = i % 2 == 0 ? 0 : unit(rng) * 10;
    const TAcadPoint q{p.x + length * (unit(rng) - 0.5), p.y + length * (unit(rng) - 0.5), 0};
    boxes.push_back(BoxOf(p, q));
  }
  // These become items 700 and 701: one with a NaN bound, one with an infinite bound.
  boxes.push_back(Box{NAN, 0, 1, 1});
  boxes.push_back(Box{0, 0, HUGE_VAL, 1});
  LiveBoxTree tree(boxes);
  std::vector<bool> live(boxes.size(), true);
  // Every change goes through this lambda, so the tree and the expected flags cannot disagree.
  const auto setLive = [&](std::uint32_t id, bool on) {
    tree.SetLive(id, on);
    live[id] = on;
  };
  // Turns off every third item and all of 200..399; the next line turns 250..299 back on, covering
  // items switched off and then on again.
  for (std::uint32_t id = 0; id < boxes.size(); ++id)
    if (id % 3 == 0 || (id >= 200 && id < 400)) setLive(id, false);
  for (std::uint32_t id = 250; id < 300; ++id) setLive(id, true);
  setLive(600, false);
  setLive(600, false);  // twice off is once off
  // Item 700 is the box with a NaN bound.
  setLive(700, true);   // not finite: stays out

  std::vector<std::uint32_t> found;
  for (int q = 0; q < 200; ++q) {
    const TAcadPoint p{unit(rng) * 120 - 10, unit(rng) * 120 - 10, 0};
    const double length = q % 4 == 0 ? 0 : unit(rng) * 150;
    const double angle = unit(rng) * 6.283185307179586;
    const TAcadPoint r{p.x + length * std::cos(angle), p.y + length * std::sin(angle), 0};
    // A third of the queries have reach 0, where only boxes touching the segment itself must be
    // found.
    const double reach = q % 3 == 0 ? 0 : unit(rng) * 3;
    found.clear();
    tree.CollectNearSegment(p, r, reach, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "an item twice";
    for (std::uint32_t id = 0; id < boxes.size(); ++id) {
      const bool listed = std::binary_search(found.begin(), found.end(), id);
      if (!live[id] || !IsFinite(boxes[id])) {
        EXPECT_FALSE(listed) << id;
      } else if (BoxSegmentDistance(boxes[id], p, r) < reach * (1 - 1e-9)) {
        EXPECT_TRUE(listed) << "query " << q << " item " << id;
      }
    }
  }
}

TEST(LiveBoxTree, EmptyOrAllLeftOutFindsNothing) {
  std::vector<std::uint32_t> found;
  LiveBoxTree(std::vector<Box>{}).CollectNearSegment({0, 0, 0}, {1, 1, 0}, 10, found);
  // Each box has a NaN or infinite bound, so neither can be found; found is shared by both
  // searches and must stay empty.
  const LiveBoxTree leftOut(std::vector<Box>{{NAN, NAN, NAN, NAN}, {-HUGE_VAL, 0, 0, 0}});
  leftOut.CollectNearSegment({0, 0, 0}, {1, 1, 0}, 10, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace zelm
