// The fast form of the graph preparation: the pairs the literal form would accept are
// found through indexes, then tested by the very same predicates in the same order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "commands/outline/acad_point_ops.h"
#include "commands/outline/graph_preparation.h"
#include "commands/outline/memory_budget.h"
#include "commands/outline/parallel_work.h"
#include "commands/outline/spatial_index.h"
#include "commands/worker_threads.h"
#include "geometry/box_tree.h"
#include "geometry/point_clusters.h"
#include "geometry/primitives.h"
#include "geometry/radix_sort.h"

namespace zelm::fast {
namespace {

using outline_index::EndsOf;
using outline_index::SortUnique;

// How far from segment a the end of another may lie and still pass the on-segment test of
// MergeOverlaps, |d(a.st, p) + d(a.ed, p) - e| < tol: the test's ellipse about a, widened for
// the rounding of the three distances.
double OnSegmentReach(double e, double tol) {
  const double excess = tol + 64 * DBL_EPSILON * (e + tol);
  return (std::sqrt(excess * (2 * e + excess)) / 2 + excess) * 1.01;
}

// Segments whose carrying lines almost coincide. For such pairs the crossing test divides
// rounding noise by rounding noise and may report a crossing anywhere along them, so they
// are candidates of each other however far apart they lie. The buckets are far wider than
// that noise (a direction within about 4e-11 rad, an offset within about 4e-11 of the
// lengths and the extent). Two segments that both run exactly along the x axis (their ends'
// y differences are exactly zero), or both exactly along y, give the test a denominator of
// exactly zero and never cross: they are not each other's candidates, so that the many
// pieces of one wall line in a plan do not all meet each other.
class LineBuckets {
 public:
  LineBuckets(const std::vector<SegmentEnds>& segments, const std::vector<bool>& indexed, const Box& box) {
    double longest = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (!indexed[i]) continue;
      longest = std::max(longest, PlaneDistance(segments[i].st, segments[i].ed));
      ++count;
    }
    centreX_ = (box.minX + box.maxX) / 2;
    centreY_ = (box.minY + box.maxY) / 2;
    const double extent = std::hypot(box.maxX - box.minX, box.maxY - box.minY);
    offsetBin_ = 1e-9 * (extent + longest) + 1e-300;
    buckets_.reserve(count);
    std::size_t bits = 64;
    while (bits < 8 * count) bits *= 2;
    present_.assign(bits / 64, 0);
    mask_ = bits - 1;
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
      if (!indexed[i]) continue;
      const Line l = LineOf(segments[i]);
      if (!l.valid) continue;
      const std::uint64_t key = KeyOf(AngleBin(l.angle), OffsetBin(l.offset), l.axis);
      buckets_.push_back({key, i});
      const std::uint64_t bit = (key >> 2) & mask_;
      present_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    std::sort(buckets_.begin(), buckets_.end());
  }

  // The partners of an indexed segment, given again (its line is worked out anew rather
  // than kept for every segment).
  void Collect(const SegmentEnds& segment, std::vector<std::uint32_t>& out) const {
    const Line l = LineOf(segment);
    if (!l.valid) return;
    // Partners differ by less than these (with room to spare): mostly one bucket to look in.
    const double angleReach = 1e-10, offsetReach = offsetBin_ / 10;
    Look(l.angle - angleReach, l.angle + angleReach, l.offset, offsetReach, l.axis, out);
    // Directions just above 0 meet those just below pi with their normals turned round.
    if (l.angle - angleReach < 0) Look(l.angle - angleReach + kPi, kPi, -l.offset, offsetReach, l.axis, out);
    if (l.angle + angleReach >= kPi) Look(0, l.angle + angleReach - kPi, -l.offset, offsetReach, l.axis, out);
  }

 private:
  void Look(double angleLo, double angleHi, double offset, double offsetReach, int axis,
            std::vector<std::uint32_t>& out) const {
    const std::int64_t a0 = AngleBin(std::max(angleLo, 0.0)), a1 = AngleBin(std::min(angleHi, kPi));
    const std::int64_t o0 = OffsetBin(offset - offsetReach), o1 = OffsetBin(offset + offsetReach);
    for (std::int64_t a = a0; a <= a1; ++a) {
      for (std::int64_t o = o0; o <= o1; ++o) {
        const std::uint64_t key = KeyOf(a, o, 0);
        // Most segments have no partner: a bit per hash, far fewer than the buckets,
        // answers that without a search.
        const std::uint64_t bit = (key >> 2) & mask_;
        if ((present_[bit / 64] >> (bit % 64) & 1) == 0) continue;
        auto it = std::lower_bound(buckets_.begin(), buckets_.end(), std::pair<std::uint64_t, std::uint32_t>{key, 0});
        for (; it != buckets_.end() && (it->first & ~kAxisBits) == key; ++it) {
          const int other = static_cast<int>(it->first & kAxisBits);
          if (axis == kSlanted || other != axis) out.push_back(it->second);
        }
      }
    }
  }

  static constexpr double kAngleBin = 1e-9;
  static constexpr std::int64_t kAngleBins = 3141592654;  // ceil(pi / kAngleBin)
  static constexpr int kSlanted = 0, kAlongX = 1, kAlongY = 2;
  struct Line {
    bool valid = false;
    int axis = kSlanted;
    double angle = 0;   // direction modulo pi, in [0, pi)
    double offset = 0;  // signed distance of the line from the centre
  };

  // A bucket by a hash of its angle bin and offset bin, with the axis kind in the lowest
  // bits so that one search finds all three kinds: buckets that share a hash only add
  // candidates, which the crossing test then rejects.
  static constexpr std::uint64_t kAxisBits = 3;
  static std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  }
  static std::uint64_t KeyOf(std::int64_t a, std::int64_t o, int axis) {
    return (Mix(Mix(static_cast<std::uint64_t>(a)) ^ static_cast<std::uint64_t>(o)) & ~kAxisBits) |
           static_cast<std::uint64_t>(axis);
  }

  Line LineOf(const SegmentEnds& s) const {
    const double dx = s.ed.x - s.st.x, dy = s.ed.y - s.st.y;
    Line l;
    if (!(dx != 0 || dy != 0)) return l;
    l.axis = dy == 0 ? kAlongX : (dx == 0 ? kAlongY : kSlanted);
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += kPi;
    if (angle >= kPi) angle -= kPi;
    if (!(angle >= 0 && angle < kPi)) angle = 0;
    const double nx = -std::sin(angle), ny = std::cos(angle);
    l.offset = nx * ((s.st.x + s.ed.x) / 2 - centreX_) + ny * ((s.st.y + s.ed.y) / 2 - centreY_);
    l.angle = angle;
    l.valid = std::isfinite(l.offset);
    return l;
  }
  static std::int64_t AngleBin(double angle) {
    return std::min<std::int64_t>(static_cast<std::int64_t>(angle / kAngleBin), kAngleBins - 1);
  }
  std::int64_t OffsetBin(double offset) const {
    const double b = std::floor(offset / offsetBin_);
    return static_cast<std::int64_t>(std::clamp(b, -0x1p60, 0x1p60));
  }

  double centreX_ = 0, centreY_ = 0, offsetBin_ = 1;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> buckets_;  // sorted by key
  std::vector<std::uint64_t> present_;                            // bits of the keys' hashes
  std::uint64_t mask_ = 0;
};

constexpr std::uint32_t kNoSegment = 0xFFFFFFFFu;

// The box of a segment widened by a margin on every side.
Box BandOf(const SegmentEnds& s, double margin) {
  return {std::min(s.st.x, s.ed.x) - margin, std::min(s.st.y, s.ed.y) - margin, std::max(s.st.x, s.ed.x) + margin,
          std::max(s.st.y, s.ed.y) + margin};
}

// Beyond this many segments per occupied cell on average, a grid sized to the count
// serves a search worse than a tree.
constexpr double kCrowdedCell = 16;

// How many segments a segment finds in its own cell, on average, in a grid of as many
// cells as segments over the box (by their midpoints).
double Crowding(const std::vector<SegmentEnds>& segments, const std::vector<bool>& indexed, const Box& box) {
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  const double target = static_cast<double>(std::max<std::size_t>(segments.size(), 1));
  if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h)) return 0;
  const double side = std::sqrt(w * h / target);
  const std::size_t nx = static_cast<std::size_t>(std::clamp(std::ceil(w / side), 1.0, 4096.0));
  const std::size_t ny = static_cast<std::size_t>(std::clamp(std::ceil(h / side), 1.0, 4096.0));
  std::vector<std::uint32_t> counts(nx * ny, 0);
  const auto cell = [](double v, double lo, double span, std::size_t n) {
    const double c = std::floor((v - lo) / span * static_cast<double>(n));
    return c > 0 ? std::min(static_cast<std::size_t>(c), n - 1) : std::size_t{0};
  };
  double indexedCount = 0, pairs = 0;
  for (std::size_t a = 0; a < segments.size(); ++a) {
    if (!indexed[a]) continue;
    const SegmentEnds& x = segments[a];
    const std::size_t c = cell((x.st.y + x.ed.y) / 2, box.minY, h, ny) * nx +
                          cell((x.st.x + x.ed.x) / 2, box.minX, w, nx);
    pairs += counts[c]++;
    ++indexedCount;
  }
  return indexedCount > 0 ? 2 * pairs / indexedCount : 0;
}

// A max-distance search over the end points, pruned by the largest distance two boxes of
// points can have. The bound uses the same operations, in the same order, as
// PlaneDistance on the points, so by monotone rounding no pair inside beats it.
class FarthestEnds {
 public:
  explicit FarthestEnds(std::vector<std::pair<TAcadPoint, std::uint32_t>> points) : points_(std::move(points)) {
    if (!points_.empty()) Build(0, points_.size());
  }

  void Search(double& result) {
    if (!nodes_.empty()) Visit(0, 0, result);
  }

 private:
  struct Node {
    std::size_t begin, end;
    Box box;
    std::size_t left = 0, right = 0;  // 0: a leaf
  };
  static constexpr std::size_t kLeaf = 16;

  std::size_t Build(std::size_t begin, std::size_t end) {
    const std::size_t id = nodes_.size();
    Node n{begin, end, {}};
    for (std::size_t i = begin; i < end; ++i) n.box.Add(points_[i].first);
    nodes_.push_back(n);
    if (end - begin <= kLeaf) return id;
    const bool byX = n.box.Width() >= n.box.Height();
    const std::size_t mid = begin + (end - begin) / 2;
    std::nth_element(points_.begin() + static_cast<std::ptrdiff_t>(begin),
                     points_.begin() + static_cast<std::ptrdiff_t>(mid),
                     points_.begin() + static_cast<std::ptrdiff_t>(end), [byX](const auto& a, const auto& b) {
                       return byX ? a.first.x < b.first.x : a.first.y < b.first.y;
                     });
    const std::size_t left = Build(begin, mid);
    const std::size_t right = Build(mid, end);
    nodes_[id].left = left;
    nodes_[id].right = right;
    return id;
  }

  double Bound(const Node& a, const Node& b) const {
    const double gx = std::max(a.box.maxX - b.box.minX, b.box.maxX - a.box.minX);
    const double gy = std::max(a.box.maxY - b.box.minY, b.box.maxY - a.box.minY);
    return std::sqrt(gx * gx + gy * gy);
  }

  void Visit(std::size_t ai, std::size_t bi, double& result) {
    const Node& a = nodes_[ai];
    const Node& b = nodes_[bi];
    if (!(Bound(a, b) > result)) return;
    const bool aLeaf = a.left == 0, bLeaf = b.left == 0;
    if (aLeaf && bLeaf) {
      for (std::size_t i = a.begin; i < a.end; ++i) {
        for (std::size_t j = (ai == bi ? i + 1 : b.begin); j < b.end; ++j) {
          if (points_[i].second == points_[j].second) continue;  // the two ends of one segment
          const double d = PlaneDistance(points_[i].first, points_[j].first);
          if (d > result) result = d;
        }
      }
      return;
    }
    std::pair<std::size_t, std::size_t> pairs[3];
    std::size_t count = 0;
    if (ai == bi) {
      pairs[count++] = {a.left, a.left};
      pairs[count++] = {a.left, a.right};
      pairs[count++] = {a.right, a.right};
    } else if (!aLeaf && (bLeaf || a.end - a.begin >= b.end - b.begin)) {
      pairs[count++] = {a.left, bi};
      pairs[count++] = {a.right, bi};
    } else {
      pairs[count++] = {ai, b.left};
      pairs[count++] = {ai, b.right};
    }
    // The most promising first, so that the bound prunes early.
    std::sort(pairs, pairs + count, [&](const auto& x, const auto& y) {
      return Bound(nodes_[x.first], nodes_[x.second]) > Bound(nodes_[y.first], nodes_[y.second]);
    });
    for (std::size_t k = 0; k < count; ++k) Visit(pairs[k].first, pairs[k].second, result);
  }

  std::vector<std::pair<TAcadPoint, std::uint32_t>> points_;
  std::vector<Node> nodes_;
};

}  // namespace

void MergeOverlaps(OutlineLists& lists, double tol) {
  std::vector<TLineEnt>& lines = lists.LineEnts;
  // Point slots: at first slot 2i holds the start of segment i and 2i + 1 its end. A
  // segment widened by a merge takes over the slots of the ends it took; the slots of the
  // segments already passed are off, so a search finds later segments only.
  LiveBoxTree ends = outline_index::TreeOfEnds(lines);
  std::vector<std::uint32_t> owner(2 * lines.size()), slotOf(2 * lines.size());
  std::iota(slotOf.begin(), slotOf.end(), 0u);
  for (std::uint32_t k = 0; k < owner.size(); ++k) owner[k] = k / 2;
  std::size_t passed = 0;
  std::vector<std::uint32_t> candidates;
  MergeOverlapsFrame(lists, tol, [&](std::size_t a, double e) {
    for (; passed <= a; ++passed) {
      ends.SetLive(slotOf[2 * passed], false);
      ends.SetLive(slotOf[2 * passed + 1], false);
    }
    // A length that is not finite fails the on-segment test with every other segment.
    if (!std::isfinite(e)) return false;
    const TLineEnt& seg = lines[a];
    candidates.clear();
    ends.CollectNearSegment(seg.st, seg.ed, OnSegmentReach(e, tol), candidates);
    for (std::uint32_t& c : candidates) c = owner[c];
    SortUnique(candidates);
    for (const std::uint32_t g : candidates) {
      TLineEnt& other = lines[g];
      if (!MergesInto(seg.st, seg.ed, e, other.st, other.ed, tol)) continue;
      const std::array<int, 2> pair = FarthestPairOf(seg.st, seg.ed, other.st, other.ed);
      if (pair[0] >= 0) {
        const std::uint32_t slots[] = {slotOf[2 * a], slotOf[2 * a + 1], slotOf[2 * g], slotOf[2 * g + 1]};
        FarthestPair(seg.st, seg.ed, other.st, other.ed, other.st, other.ed);
        for (int k = 0; k < 4; ++k) ends.SetLive(slots[k], k == pair[0] || k == pair[1]);
        slotOf[2 * g] = slots[pair[0]];
        slotOf[2 * g + 1] = slots[pair[1]];
        owner[slots[pair[0]]] = owner[slots[pair[1]]] = g;
      }
      return true;
    }
    return false;
  });
}

double MaxSpan(const OutlineLists& lists) {
  const std::vector<TLineEnt>& lines = lists.LineEnts;
  std::size_t finiteCount = 0;
  for (const TLineEnt& s : lines) finiteCount += (IsFinite(s.st) ? 1 : 0) + (IsFinite(s.ed) ? 1 : 0);
  double result = 0;
  // Points beyond the doubles pair with everything the plain way; nothing beats infinity.
  if (finiteCount != 2 * lines.size()) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      for (const TAcadPoint& p : {lines[k].st, lines[k].ed}) {
        if (IsFinite(p)) continue;
        for (std::size_t j = 0; j < lines.size() && result != HUGE_VAL; ++j) {
          if (j == k) continue;
          for (const TAcadPoint& q : {lines[j].st, lines[j].ed}) {
            const double d = PlaneDistance(p, q);
            if (d > result) result = d;
          }
        }
      }
    }
  }
  if (result == HUGE_VAL) return result;
  if (finiteCount == 0) return result;
  // A first answer from the points farthest out in eight directions, of two different
  // segments; then only the points that could beat it go into the search. A point's
  // distance to any other is at most its bound to the far corners of the box of all,
  // worked out with the operations of PlaneDistance in their order (rounding is monotone),
  // so a point whose bound does not beat the first answer is in no pair that does.
  Box box;
  std::array<std::pair<TAcadPoint, std::uint32_t>, 8> extremes;
  std::array<double, 8> reach;
  reach.fill(-HUGE_VAL);
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    for (const TAcadPoint& p : {lines[i].st, lines[i].ed}) {
      if (!IsFinite(p)) continue;
      box.Add(p);
      const double along[8] = {p.x, -p.x, p.y, -p.y, p.x + p.y, -p.x - p.y, p.x - p.y, p.y - p.x};
      for (int k = 0; k < 8; ++k) {
        if (!(along[k] > reach[k])) continue;
        reach[k] = along[k];
        extremes[k] = {p, i};
      }
    }
  }
  for (const auto& [p, i] : extremes) {
    for (const auto& [q, j] : extremes) {
      if (i == j) continue;
      const double d = PlaneDistance(p, q);
      if (d > result) result = d;
    }
  }
  const auto mayBeat = [&](const TAcadPoint& p) {
    const double gx = std::max(p.x - box.minX, box.maxX - p.x);
    const double gy = std::max(p.y - box.minY, box.maxY - p.y);
    return std::sqrt(gx * gx + gy * gy) > result;
  };
  std::vector<std::pair<TAcadPoint, std::uint32_t>> finite;
  for (std::uint32_t i = 0; i < lines.size(); ++i)
    for (const TAcadPoint& p : {lines[i].st, lines[i].ed})
      if (IsFinite(p) && mayBeat(p)) finite.push_back({p, i});
  FarthestEnds(std::move(finite)).Search(result);
  return result;
}

void SortByDistance(OutlineLists& lists, const TAcadPoint& p) { SortByDistance(lists.TempPoints, p); }

namespace {

// SortByDistance's lists, kept by a caller that sorts once per segment, so that sorting
// allocates nothing. (Each cutting thread keeps its own; thread_local lists would do, but
// MinGW's runtime frees those wrongly at a thread's end.)
struct SortScratch {
  std::vector<double> d;
  std::vector<std::uint32_t> order;
  std::vector<TTempPoint> sorted;
};

void SortByDistance(std::vector<TTempPoint>& t, const TAcadPoint& p, SortScratch& scratch) {
  std::vector<double>& d = scratch.d;
  std::vector<std::uint32_t>& order = scratch.order;
  std::vector<TTempPoint>& sorted = scratch.sorted;
  d.resize(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) d[i] = PlaneDistance(p, t[i].pt);
  order.resize(t.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return d[a] < d[b]; });
  bool distinct = true;
  for (std::size_t i = 0; i < d.size() && distinct; ++i) distinct = !std::isnan(d[i]);
  for (std::size_t i = 0; i + 1 < order.size() && distinct; ++i) distinct = d[order[i]] < d[order[i + 1]];
  if (!distinct) {
    // Ties: the selection sort's swaps decide their order, so do exactly those.
    literal::SortByDistance(t, p);
    return;
  }
  // Distinct keys have one ascending order, whichever sort finds it.
  bool inOrder = true;
  for (std::size_t i = 0; i < order.size() && inOrder; ++i) inOrder = order[i] == i;
  if (inOrder) return;
  sorted.clear();
  for (std::uint32_t i : order) sorted.push_back(std::move(t[i]));
  t.swap(sorted);
}

}  // namespace

void SortByDistance(std::vector<TTempPoint>& t, const TAcadPoint& p) {
  SortScratch scratch;
  SortByDistance(t, p, scratch);
}

namespace {

// The segments that may cross a segment, from indexes over all of them, which the threads
// of the cutting share; each thread keeps its own Scratch.
class CrossingCandidates {
 public:
  CrossingCandidates(const std::vector<SegmentEnds>& extended) : extended_(extended) {
    const std::size_t count = extended.size();
    indexed_.resize(count);
    Box box;
    for (std::uint32_t a = 0; a < count; ++a) {
      indexed_[a] = IsFinite(extended[a].st) && IsFinite(extended[a].ed) &&
                    std::isfinite(PlaneDistance(extended[a].st, extended[a].ed));
      if (indexed_[a]) {
        box.Add(extended[a].st);
        box.Add(extended[a].ed);
      } else {
        unindexed_.push_back(a);
      }
    }
    box_ = box;
    // A crossing that the test reports lies, for segments that are not almost parallel,
    // within a few ten-thousandths of their lengths of both; a band of a thousandth of its
    // own length about each segment catches every such pair.
    reach_.resize(count);
    for (std::uint32_t a = 0; a < count; ++a) {
      if (!indexed_[a]) continue;
      const SegmentEnds& x = extended[a];
      reach_[a] = 1e-3 * PlaneDistance(x.st, x.ed) + 1e-12 * (std::abs(x.st.x) + std::abs(x.st.y)) + 1e-300;
    }
    // Segments spread over the drawing share the cells of a grid sized to their count
    // with few others; where they crowd (the chords of small arcs in a plan), a tree of
    // their bands' boxes keeps each search to its neighbours.
    if (Crowding(extended, indexed_, box) <= kCrowdedCell) {
      grid_.emplace(box, count);
      grid_->AddBands(EndsOf(extended), reach_, indexed_);
    } else {
      std::vector<Box> bands(count);
      for (std::uint32_t a = 0; a < count; ++a)
        if (indexed_[a]) bands[a] = BandOf(extended[a], reach_[a]);
      tree_.emplace(bands);
    }
    parallels_.emplace(extended, indexed_, box);
  }

  const Box& box() const { return box_; }
  bool indexed(std::size_t i) const { return indexed_[i]; }

  struct Scratch {
    std::vector<std::uint32_t> seenBy, cells, treeStack;
    explicit Scratch(std::size_t count) : seenBy(count, kNoSegment) {}
  };

  // Ascending, each once.
  void Collect(std::size_t i, std::vector<std::uint32_t>& candidates, Scratch& scratch) const {
    const std::size_t count = extended_.size();
    candidates = unindexed_;
    if (!indexed_[i]) {
      // Beyond the index: look at everything, as the literal form does.
      candidates.resize(count);
      std::iota(candidates.begin(), candidates.end(), 0u);
      return;
    }
    // A grid lists a long segment in every cell it passes, so a segment meets the same
    // neighbours again and again, and many whose bands share a cell but not a point: each
    // is kept once, and only when the boxes of the two bands meet (a crossing lies in both).
    std::vector<std::uint32_t>& seenBy = scratch.seenBy;
    const SegmentEnds& x = extended_[i];
    const Box near = BandOf(x, reach_[i]);
    const std::uint32_t me = static_cast<std::uint32_t>(i);
    seenBy[i] = me;
    if (tree_) {
      tree_->Collect(near, candidates, scratch.treeStack);
    } else {
      scratch.cells.clear();
      grid_->CollectBand(x.st, x.ed, reach_[i], scratch.cells);
      for (const std::uint32_t k : scratch.cells) {
        if (seenBy[k] == me) continue;
        seenBy[k] = me;
        if (Overlaps(near, BandOf(extended_[k], reach_[k]))) candidates.push_back(k);
      }
    }
    // Almost parallel segments may cross anywhere along each other: all of them.
    const std::size_t banded = candidates.size();
    for (std::size_t c = unindexed_.size(); c < banded; ++c) seenBy[candidates[c]] = me;
    parallels_->Collect(x, candidates);
    std::size_t kept = banded;
    for (std::size_t c = banded; c < candidates.size(); ++c) {
      const std::uint32_t k = candidates[c];
      if (seenBy[k] == me) continue;
      seenBy[k] = me;
      candidates[kept++] = k;
    }
    candidates.resize(kept);
    std::sort(candidates.begin(), candidates.end());
  }

 private:
  const std::vector<SegmentEnds>& extended_;
  std::vector<bool> indexed_;
  std::vector<std::uint32_t> unindexed_;
  std::vector<double> reach_;
  Box box_;
  std::optional<BandGrid> grid_;
  std::optional<BoxTree> tree_;
  std::optional<LineBuckets> parallels_;
};

// Positions along a Morton curve over the box, for the order in which the segments are
// cut: by their midpoints, segments that are not indexed last.
std::vector<std::uint32_t> CurveOrder(const std::vector<SegmentEnds>& segments, const CrossingCandidates& index) {
  const Box& box = index.box();
  const double w = box.IsEmpty() ? 1 : std::max(box.Width(), 1e-300),
               h = box.IsEmpty() ? 1 : std::max(box.Height(), 1e-300);
  const auto cell = [](double t) { return t > 0 ? static_cast<std::uint32_t>(std::min(t, 1.0) * 65535) : 0u; };
  std::vector<KeyedId<std::uint64_t>> keyed(segments.size());
  for (std::uint32_t i = 0; i < segments.size(); ++i) {
    std::uint64_t key = std::uint64_t{1} << 32;
    if (index.indexed(i)) {
      const double mx = (segments[i].st.x + segments[i].ed.x) / 2, my = (segments[i].st.y + segments[i].ed.y) / 2;
      key = MortonKey(cell((mx - box.minX) / w), cell((my - box.minY) / h));
    }
    keyed[i] = {key, i};
  }
  RadixSort(keyed);
  std::vector<std::uint32_t> order(segments.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].id;
  return order;
}

// What every band of the curve reads while it cuts.
struct Cutting {
  const std::vector<SegmentEnds>& segments;
  const std::vector<SegmentEnds>& extended;
  const CrossingCandidates& index;
  const std::vector<std::uint32_t>& order;  // the segments in curve order
  double tol;
};

// Each band's pieces, and how many pieces each segment made, by curve position.
struct BandCuts {
  std::vector<std::vector<SegmentEnds>> bands;
  std::vector<std::uint32_t> made;
};

// The curve in as many bands as there are threads. Each band cuts its segments in curve
// order into pieces of its own and counts them by position; when the pieces pass the
// budget, the bands only count on, so that the literal form's count at its stop is known.
BandCuts CutInBands(const Cutting& c) {
  const std::size_t count = c.order.size();
  const std::size_t parts = PartsFor(count);
  BandCuts cuts{std::vector<std::vector<SegmentEnds>>(parts), std::vector<std::uint32_t>(count)};
  // The large lists of every band are made here, on the calling thread: a worker's own
  // allocations stay in a heap arena of its own, which keeps their memory after it ends.
  std::vector<CrossingCandidates::Scratch> scratches;
  for (std::size_t part = 0; part < parts; ++part) {
    const std::size_t size = count * (part + 1) / parts - count * part / parts;
    cuts.bands[part].reserve(size + size / 8);
    scratches.emplace_back(count);
  }
  std::atomic<std::size_t> total{0};
  std::atomic<bool> over{false};
  RunTasks(parts, static_cast<int>(parts), [&](std::size_t part) {
    const std::size_t begin = count * part / parts, end = count * (part + 1) / parts;
    std::vector<SegmentEnds>& pieces = cuts.bands[part];
    CrossingCandidates::Scratch& scratch = scratches[part];
    std::vector<std::uint32_t> candidates;
    std::vector<TTempPoint> points;
    SortScratch sortScratch;
    const SortTempPoints sort = [&](std::vector<TTempPoint>& t, const TAcadPoint& p) {
      SortByDistance(t, p, sortScratch);
    };
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t before = pieces.size();
      c.index.Collect(c.order[k], candidates, scratch);
      CutAtCrossings(c.order[k], c.segments, c.extended, candidates, c.tol, points, sort, pieces);
      cuts.made[k] = static_cast<std::uint32_t>(pieces.size() - before);
      if (static_cast<double>(total += cuts.made[k]) > kMaxSegments) over = true;
      if (over) pieces = {};
    }
  });
  return cuts;
}

// The pieces of segment i follow those of the segments before it in the list.
struct ListPlaces {
  std::vector<std::uint32_t> first;  // per segment, the place of its first piece
  std::optional<std::size_t> stop;   // the segment at which the literal form stops
  std::size_t piecesAtStop = 0;      // the pieces it counts there
};

ListPlaces PlacesInList(const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& made) {
  const std::size_t count = order.size();
  ListPlaces places;
  places.first.resize(count);
  for (std::size_t k = 0; k < count; ++k) places.first[order[k]] = made[k];
  std::size_t before = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t n = places.first[i];
    places.first[i] = static_cast<std::uint32_t>(before);
    before += n;
    if (!places.stop && static_cast<double>(before) > kMaxSegments) {
      places.stop = i;
      places.piecesAtStop = before;
    }
  }
  return places;
}

// Cuts segment i once more, for what the literal form leaves in TempPoints: the points of
// the segment it cut last.
void LeaveTheLastPoints(OutlineLists& lists, const Cutting& c, std::uint32_t i) {
  CrossingCandidates::Scratch scratch(c.segments.size());
  std::vector<std::uint32_t> candidates;
  std::vector<SegmentEnds> unused;
  c.index.Collect(i, candidates, scratch);
  SortScratch sortScratch;
  const SortTempPoints sort = [&](std::vector<TTempPoint>& t, const TAcadPoint& p) {
    SortByDistance(t, p, sortScratch);
  };
  CutAtCrossings(i, c.segments, c.extended, candidates, c.tol, lists.TempPoints, sort, unused);
}

// The bands' pieces in one list, each with its place in the literal form's list.
CutPieces Joined(BandCuts cuts, const std::vector<std::uint32_t>& order, const ListPlaces& places) {
  CutPieces cut;
  cut.ends = std::move(cuts.bands[0]);
  for (std::size_t part = 1; part < cuts.bands.size(); ++part) {
    cut.ends.insert(cut.ends.end(), cuts.bands[part].begin(), cuts.bands[part].end());
    cuts.bands[part] = {};
  }
  cut.places.resize(cut.ends.size());
  std::size_t at = 0;
  for (std::size_t k = 0; k < order.size(); ++k)
    for (std::uint32_t j = 0; j < cuts.made[k]; ++j) cut.places[at++] = places.first[order[k]] + j;
  return cut;
}

}  // namespace

CutPieces CutAtAllCrossings(OutlineLists& lists, double tol) {
  const std::vector<SegmentEnds> segments = SegmentEndsOf(lists.LineEnts);
  lists.LineEnts = std::vector<TLineEnt>();
  const std::size_t count = segments.size();
  if (count == 0) return {};
  const std::vector<SegmentEnds> extended = ExtendedCopies(segments, tol);
  const CrossingCandidates index(extended);
  const std::vector<std::uint32_t> order = CurveOrder(segments, index);
  const Cutting cutting{segments, extended, index, order, tol};
  BandCuts cuts = CutInBands(cutting);
  const ListPlaces places = PlacesInList(order, cuts.made);
  LeaveTheLastPoints(lists, cutting, static_cast<std::uint32_t>(places.stop ? *places.stop : count - 1));
  if (places.stop) throw TooManySegments(places.piecesAtStop);
  return Joined(std::move(cuts), order, places);
}

void SplitAtCrossings(OutlineLists& lists, double tol) {
  const CutPieces cut = CutAtAllCrossings(lists, tol);
  std::vector<SegmentEnds> inList(cut.ends.size());
  for (std::size_t p = 0; p < cut.ends.size(); ++p) inList[cut.places[p]] = cut.ends[p];
  SetWorkLines(lists, inList);
}

namespace {

PointClusters ClustersOfEnds(const std::vector<TLineEnt>& work, double tol) {
  return PointClusters(
      2 * work.size(), [&](std::uint32_t e) { return e % 2 == 0 ? work[e / 2].st : work[e / 2].ed; }, tol);
}

}  // namespace

void RemoveDuplicates(OutlineLists& lists, double tol) {
  const std::vector<TLineEnt>& work = lists.WorkLines;
  const PointClusters clusters = ClustersOfEnds(work, tol);
  RemoveDuplicatesFrame(lists, [&](std::size_t a) {
    // A later equal segment has an end near this one's start.
    for (const std::uint32_t end : clusters.Around(static_cast<std::uint32_t>(2 * a))) {
      const std::size_t f = end / 2;
      if (f > a && IsSameSegment(work[a].st, work[a].ed, work[f].st, work[f].ed, tol)) return true;
    }
    return false;
  });
}

void PruneDangling(OutlineLists& lists, double tol) {
  std::vector<TLineEnt>& work = lists.WorkLines;
  const PointClusters clusters = ClustersOfEnds(work, tol);
  const auto linked = [&](std::uint32_t end) {
    const TAcadPoint& p = end % 2 == 0 ? work[end / 2].st : work[end / 2].ed;
    for (const std::uint32_t other : clusters.Around(end)) {
      if (other / 2 == end / 2) continue;
      if (IsNear(p, other % 2 == 0 ? work[other / 2].st : work[other / 2].ed, tol)) return true;
    }
    return false;
  };
  std::vector<TLineEnt> kept;
  for (std::uint32_t i = 0; i < work.size(); ++i) {
    if (linked(2 * i) && linked(2 * i + 1)) {
      kept.push_back(work[i]);
      kept.back().id = 0;
    }
  }
  work = std::move(kept);
}

}  // namespace zelm::fast
