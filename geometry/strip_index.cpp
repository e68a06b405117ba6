#include "geometry/strip_index.h"

#include <algorithm>
#include <cmath>

namespace zelm {
namespace {

// Strips with more boxes than this are searched through their two orders.
constexpr std::int32_t kCrowded = 8;

}  // namespace

StripIndex::StripIndex(std::vector<Box> boxes, Across across) : boxes_(std::move(boxes)), across_(across) {
  if (boxes_.empty()) {
    firstEntry_.assign(2, 0);
    return;
  }
  double low = Low(boxes_.front());
  double high = High(boxes_.front());
  double spans = 0;
  for (const Box& b : boxes_) {
    low = std::min(low, Low(b));
    high = std::max(high, High(b));
    spans += High(b) - Low(b);
  }
  const double extent = high - low;
  const double count = static_cast<double>(boxes_.size());
  // About one strip per box when the boxes are short, fewer when they are long: the number
  // of entries then stays near twice the number of boxes.
  const double stripCount = std::clamp(spans > 0 ? std::floor(count * extent / spans) : count, 1.0, count);
  origin_ = low;
  width_ = extent / stripCount;
  strips_ = static_cast<std::int32_t>(stripCount);
  if (!(width_ > 0) || !std::isfinite(width_)) {
    width_ = 1;
    strips_ = 1;
  }

  // Counting sort of (strip, box) pairs: one run of entries per strip. A box is entered as
  // itself in its first strip and as its complement (negative) in the strips it continues
  // into, so that a search reports it once without working out its strips again.
  const auto strips = static_cast<std::size_t>(strips_);
  std::vector<std::int32_t> firstStrip(boxes_.size());
  std::vector<std::int32_t> lastStrip(boxes_.size());
  firstEntry_.assign(strips + 1, 0);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    firstStrip[i] = StripOf(Low(boxes_[i]));
    lastStrip[i] = StripOf(High(boxes_[i]));
    for (std::int32_t s = firstStrip[i]; s <= lastStrip[i]; ++s) ++firstEntry_[static_cast<std::size_t>(s) + 1];
  }
  for (std::size_t s = 0; s < strips; ++s) firstEntry_[s + 1] += firstEntry_[s];
  entries_.resize(static_cast<std::size_t>(firstEntry_.back()));
  std::vector<std::int32_t> next(firstEntry_.begin(), firstEntry_.end() - 1);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const auto box = static_cast<std::int32_t>(i);
    entries_[static_cast<std::size_t>(next[static_cast<std::size_t>(firstStrip[i])]++)] = box;
    for (std::int32_t s = firstStrip[i] + 1; s <= lastStrip[i]; ++s)
      entries_[static_cast<std::size_t>(next[static_cast<std::size_t>(s)]++)] = ~box;
  }
  SortCrowdedStrips();
}

void StripIndex::SortCrowdedStrips() {
  const auto byLow = [this](std::int32_t a, std::int32_t b) { return Low(BoxOf(a)) < Low(BoxOf(b)); };
  const auto byHigh = [this](std::int32_t a, std::int32_t b) { return High(BoxOf(a)) > High(BoxOf(b)); };
  for (std::size_t s = 0; s + 1 < firstEntry_.size(); ++s) {
    if (firstEntry_[s + 1] - firstEntry_[s] <= kCrowded) continue;
    if (byHigh_.empty()) byHigh_.resize(entries_.size());
    const auto begin = entries_.begin() + firstEntry_[s];
    const auto end = entries_.begin() + firstEntry_[s + 1];
    std::sort(begin, end, byLow);
    const auto high = byHigh_.begin() + firstEntry_[s];
    std::copy(begin, end, high);
    std::sort(high, high + (end - begin), byHigh);
  }
}

std::int32_t StripIndex::StripOf(double value) const {
  const double s = std::floor((value - origin_) / width_);
  if (!(s >= 0)) return 0;
  if (s >= strips_ - 1) return strips_ - 1;
  return static_cast<std::int32_t>(s);
}

void StripIndex::Find(const Box& query, std::vector<std::int32_t>& found) const {
  found.clear();
  const double low = Low(query);
  const double high = High(query);
  const std::int32_t first = StripOf(low);
  const std::int32_t last = StripOf(high);
  for (std::int32_t s = first; s <= last; ++s) {
    const auto strip = static_cast<std::size_t>(s);
    const std::int32_t* begin = entries_.data() + firstEntry_[strip];
    const std::int32_t* end = entries_.data() + firstEntry_[strip + 1];
    if (end - begin > kCrowded) {
      // Only boxes that begin below the query's high end and end above its low end can
      // overlap it: the shorter of the two runs holds them all.
      const std::int32_t* beginsBelow =
          std::upper_bound(begin, end, high, [this](double v, std::int32_t e) { return v < Low(BoxOf(e)); });
      const std::int32_t* byHigh = byHigh_.data() + firstEntry_[strip];
      const std::int32_t* endsAbove = std::partition_point(byHigh, byHigh + (end - begin), [this, low](std::int32_t e) {
        return High(BoxOf(e)) >= low;
      });
      if (endsAbove - byHigh < beginsBelow - begin) {
        end = endsAbove;
        begin = byHigh;
      } else {
        end = beginsBelow;
      }
    }
    for (const std::int32_t* e = begin; e != end; ++e) {
      // A box in several of the strips searched is reported from the first of them only.
      if (*e < 0 && s != first) continue;
      const std::int32_t i = *e < 0 ? ~*e : *e;
      if (Overlaps(boxes_[static_cast<std::size_t>(i)], query)) found.push_back(i);
    }
  }
}

}  // namespace zelm
