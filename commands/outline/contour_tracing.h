#pragma once
// Outer contours of the segment graph in WorkLines, one at a time: start at the lowest of
// the leftmost vertices, take the sharpest right turn at every vertex until the walk is
// back, and leave the closed chain in LineEnts. RemoveEnclosed then takes away what the
// contour encloses or touches, so that the next trace finds the next separate outline.
//
// As with the graph preparation, `literal` scans everything at every step and `fast` gives
// the same results through indexes that the contour loop keeps from one contour to the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "commands/outline/graph_preparation.h"
#include "commands/outline/outline_records.h"
#include "commands/outline/spatial_index.h"
#include "geometry/point_clusters.h"

namespace zelm {

// The inside test's pieces that both forms share.
// Whether the end E keeps the ray from P at angle theta: it lies in that direction within tol.
bool BlocksRay(double theta, const TAcadPoint& P, const TAcadPoint& E, double tol);
// Whether P lies on segment s by the inside test's rules: near an end, or at the foot of the
// perpendicular from P and on the segment.
bool OnContourSegment(const TAcadPoint& P, const TLineEnt& s, double tol);
// The inside test's verdict once its ray from P to `far` is chosen: P lies on a segment, or
// the ray crosses the segments at an odd number of distinct points. Looks at the contour's
// segments in the order of `ids`, or at all of them in their order when ids is null.
bool RayVerdict(const std::vector<TLineEnt>& contour, const std::vector<std::uint32_t>* ids, const TAcadPoint& P,
                const TAcadPoint& far, double tol);

// TraceContour's walk from StartPt, SeedPt playing the previous vertex, over `segments`:
// `candidates(cur, curEnd, ids)` lists the segments to look at from the vertex cur (all, or
// any superset of those with an end near cur), in list order: among equal turns the first
// listed wins. curEnd names the end of a segment that cur is (end 2j is the start of segment
// j, 2j + 1 its end; startEnd for StartPt), or is kNoEnd when cur is no end the walk knows
// (SeedPt, where a dead end at the start turns the walk back). At most `limit` steps. Leaves
// the walk in LineEnts; true when it closed into a contour of at least three segments.
inline constexpr std::uint32_t kNoEnd = 0xFFFFFFFFu;
template <class Segment>
bool WalkContour(
    OutlineLists& lists, const std::vector<Segment>& segments, std::size_t limit, std::uint32_t startEnd,
    const std::function<void(const TAcadPoint& cur, std::uint32_t curEnd, std::vector<std::uint32_t>& ids)>& candidates,
    double tol);

namespace literal {

// CornerPt: the smallest x and the smallest y of all ends (not necessarily one vertex).
void LowerLeftCorner(OutlineLists& lists);
// The end nearest CornerPt among those on its vertical line (within tol in x); (0, 0, 0)
// when there is none.
TAcadPoint FindStartPoint(const OutlineLists& lists, double tol);
// Walks from StartPt, SeedPt playing the previous vertex, into LineEnts; true when a
// closed contour of at least three segments is there.
bool TraceContour(OutlineLists& lists, double tol);
// Whether P lies inside the contour in LineEnts or on it; span fixes the ray's reach.
bool PointInContour(const OutlineLists& lists, const TAcadPoint& P, double span, double tol);
// Removes every WorkLines segment with an end inside the contour or on it.
void RemoveEnclosed(OutlineLists& lists, double span, double tol);

}  // namespace literal

namespace fast {

// The graph of the pruning rounds and the contour loop: the segments, in the order of a
// space-filling curve, each with its place in WorkLines; removed ones are marked, not moved,
// so that the clusters of their ends (found once, when the graph is made) serve every step:
// the removal of duplicates, the link counts of the pruning, the tracing's next edges and
// the updates when the inside test removes segments. An end that is not finite is near
// nothing and never survives a pruning round; the orders and the grid that tracing needs
// are made on first use, over the ends then remaining, which must be finite (tracing works
// on a pruned graph).
class WorkGraph {
 public:
  // The pieces of the cutting at crossings, as CutAtAllCrossings leaves them.
  WorkGraph(CutPieces pieces, double tol);
  // WorkLines as they are: a segment's place is its index.
  WorkGraph(std::vector<TLineEnt> lines, double tol);
  ~WorkGraph();
  WorkGraph(const WorkGraph&) = delete;
  WorkGraph& operator=(const WorkGraph&) = delete;
  WorkGraph& operator=(WorkGraph&&) noexcept;

  std::size_t Count() const { return aliveCount_; }
  // The diagonal of the box of all finite ends the graph started with.
  double Diagonal() const { return diagonal_; }
  // The remaining segments in their places' order, as WorkLines holds them (marks 0), the
  // graph left empty.
  std::vector<TLineEnt> TakeLines();

  // Removes every segment for which one later in place order has the same ends, in either
  // direction, as RemoveDuplicates does.
  void RemoveDuplicates();

  // Segments by their index in the graph, not by place.
  const std::vector<SegmentEnds>& all() const { return segments_; }
  bool alive(std::size_t i) const { return alive_[i] != 0; }
  std::uint32_t place(std::size_t i) const { return place_[i]; }
  double tol() const { return tol_; }
  // Remaining segments with an end that may be near the end e (as WalkContour numbers
  // them), or near p where e is kNoEnd, in place order, each once.
  void SegmentsNear(const TAcadPoint& p, std::uint32_t e, std::vector<std::uint32_t>& out);
  // Remaining segments with an end in the box, each once, ascending.
  void SegmentsWithEndIn(const Box& box, std::vector<std::uint32_t>& out);
  // The remaining end with the smallest x, the first in place order among equals; the same
  // for y; the remaining segment first in place order.
  std::uint32_t LeftmostEnd();
  std::uint32_t LowestEnd();
  std::uint32_t FirstSegment();
  // Remaining ends in ascending x from the leftmost (place order among equals), until `more`
  // says no.
  template <class More>
  void ForEndsByX(More more);
  // The end FindStartPoint chose, for the walk; kNoEnd when unknown.
  std::uint32_t startEnd = kNoEnd;

  void Remove(const std::vector<std::uint32_t>& segments);
  // One round of dangling-end removal, from link counts kept up to date.
  void PruneRound();

 private:
  struct EndGrid;
  const TAcadPoint& End(std::uint32_t e) const { return e % 2 == 0 ? segments_[e / 2].st : segments_[e / 2].ed; }
  void Link();
  void Unlink(std::uint32_t segment);
  void Order();

  std::vector<SegmentEnds> segments_;
  std::vector<std::uint32_t> place_;    // per segment: its index in WorkLines
  std::vector<std::uint32_t> byPlace_;  // per place: the segment there
  std::vector<TLineEnt> rows_;          // WorkLines as given, when the graph was made from them
  std::vector<char> alive_;
  std::size_t aliveCount_ = 0;
  double tol_;
  double diagonal_ = 0;
  PointClusters clusters_;               // of the ends, end e as WalkContour numbers them
  std::vector<std::uint32_t> links_;     // per end: ends of other remaining segments near it
  std::vector<std::uint32_t> suspects_;  // segments whose links fell since the last round
  bool ordered_ = false;
  std::vector<std::uint32_t> byX_, byY_;  // ends by coordinate, place order among equals
  std::size_t xFront_ = 0, yFront_ = 0, firstPlace_ = 0;
  std::unique_ptr<EndGrid> grid_;
};

template <class More>
void WorkGraph::ForEndsByX(More more) {
  Order();
  for (std::size_t k = xFront_; k < byX_.size(); ++k) {
    if (!alive(byX_[k] / 2)) continue;
    if (!more(byX_[k])) return;
  }
}

// The inside test's view of one contour. The ray's direction is chosen with the contour's
// vertices by their projection across each direction tried (built per direction, for all
// the points that still look for one); its crossings are found at angle 0 by segments
// binned across the horizontal, otherwise in a tree of the segments' boxes. Points farther
// than `reach` from the contour's box are tested against the whole contour.
class ContourIndex {
 public:
  ContourIndex(const std::vector<TLineEnt>& contour, double reach, double tol);
  ~ContourIndex();
  ContourIndex(const ContourIndex&) = delete;
  ContourIndex& operator=(const ContourIndex&) = delete;

  // No point outside this box is inside the contour or on it.
  const Box& Region() const { return region_; }
  bool PointInContour(const TAcadPoint& P, double span) const;

  // The same test in steps, so that many points can go through one direction at a time.
  // Points out of reach take PointInContour instead.
  struct Vertices;
  bool WithinReach(const TAcadPoint& P) const;
  // P lies on the contour: the test holds whatever the ray.
  bool OnContour(const TAcadPoint& P) const;
  // The contour's vertices across the ray direction k, for Blocked.
  std::unique_ptr<Vertices> VerticesAcross(std::size_t k) const;
  // A vertex lies in the direction k from P (within the tolerance): the ray turns on.
  bool Blocked(const Vertices& across, const TAcadPoint& P) const;
  // The same without the index, looking at every vertex: cheaper for a point or two.
  bool BlockedAt(std::size_t k, const TAcadPoint& P) const;
  // The verdict with the ray from P in the direction k, for P not on the contour.
  bool RayVerdictAt(std::size_t k, const TAcadPoint& P, double span) const;

 private:
  struct Slabs;
  void NearHorizontal(const TAcadPoint& P, std::vector<std::uint32_t>& out) const;
  double BlockerPadAt(const TAcadPoint& P) const;
  void Parallels(std::size_t k, std::vector<std::uint32_t>& out) const;

  const std::vector<TLineEnt>& contour_;
  double tol_;
  Box box_, region_;
  double reach_ = 0, crossingPad_ = 0, largest_ = 0;
  std::vector<TAcadPoint> vertices_;  // every end once, where a segment ends where the next starts
  std::unique_ptr<Slabs> horizontal_;
  mutable std::unique_ptr<LiveBoxTree> segments_;
  // Segments by direction modulo pi, in bins of a millionth of a radian, sorted by bin.
  std::vector<std::pair<std::int64_t, std::uint32_t>> directions_;
  std::int64_t directionBins_ = 1;
  mutable std::vector<std::uint32_t> scratch_;
};

void LowerLeftCorner(OutlineLists& lists, WorkGraph& graph);
TAcadPoint FindStartPoint(const OutlineLists& lists, WorkGraph& graph, double tol);
bool TraceContour(OutlineLists& lists, WorkGraph& graph, double tol);
// The index was built with the tolerance of the test.
bool PointInContour(const ContourIndex& index, const TAcadPoint& P, double span);
void RemoveEnclosed(OutlineLists& lists, WorkGraph& graph, double span, double tol);
void PruneDangling(WorkGraph& graph);

}  // namespace fast
}  // namespace zelm
