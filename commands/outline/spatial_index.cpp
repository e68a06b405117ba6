/*
 * Builds the flat lists and box trees of segment ends and whole segments that the fast forms
 * query. They keep the numbering of the segment lists, so a candidate id maps straight back to its
 * segment or end.
 */
#include "commands/outline/spatial_index.h"

#include <algorithm>
#include <utility>

namespace zelm::outline_index {
namespace {

template <class Segment>
std::vector<TAcadPoint> BothEnds(const std::vector<Segment>& segments) {
  std::vector<TAcadPoint> ends;
  ends.reserve(2 * segments.size());
  for (const Segment& s : segments) {
    ends.push_back(s.st);
    ends.push_back(s.ed);
  }
  return ends;
}

}  // namespace

std::vector<TAcadPoint> EndsOf(const std::vector<TLineEnt>& lines) { return BothEnds(lines); }

std::vector<TAcadPoint> EndsOf(const std::vector<SegmentEnds>& segments) { return BothEnds(segments); }

LiveBoxTree TreeOfEnds(const std::vector<TLineEnt>& segments) {
  std::vector<Box> boxes;
  boxes.reserve(2 * segments.size());
  for (const TLineEnt& s : segments) {
    // Each end is a box of one point, in the same 2i, 2i + 1 order as EndsOf.
    boxes.push_back(BoxOf(s.st, s.st));
    boxes.push_back(BoxOf(s.ed, s.ed));
  }
  return LiveBoxTree(std::move(boxes));
}

LiveBoxTree TreeOfSegments(const std::vector<TLineEnt>& segments) {
  std::vector<Box> boxes;
  boxes.reserve(segments.size());
  // Each segment is indexed by the box of its two ends.
  for (const TLineEnt& s : segments) boxes.push_back(BoxOf(s.st, s.ed));
  return LiveBoxTree(std::move(boxes));
}

void SortUnique(std::vector<std::uint32_t>& ids) {
  // Sorting comes first because std::unique drops only adjacent repeats, and a segment found
  // through both of its ends comes twice.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace zelm::outline_index
