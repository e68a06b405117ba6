// The literal form of the graph preparation: every pair is looked at.
#include "commands/outline/graph_preparation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "commands/outline/acad_point_ops.h"
#include "commands/outline/memory_budget.h"
#include "commands/outline/outline_tolerances.h"
#include "geometry/primitives.h"

namespace zelm {

// Segment a is dropped if its plane length is at most tol or if mergeInto absorbs it into a later
// one. Survivors keep their order, and the last segment is kept without either test.
void MergeOverlapsFrame(OutlineLists& lists, double tol,
                        const std::function<bool(std::size_t a, double e)>& mergeInto) {
  std::vector<TLineEnt>& lines = lists.LineEnts;
  if (lines.empty()) return;
  const std::size_t count = lines.size();
  // Kept segments move to the front in place: a step reads only its own segment and later
  // ones, never a place already written.
  std::size_t kept = 0;
  for (std::size_t a = 0; a + 1 < count; ++a) {
    const double e = PlaneDistance(lines[a].st, lines[a].ed);
    if (e <= tol || mergeInto(a, e)) continue;
    lines[kept++] = lines[a];
  }
  lines[kept++] = lines[count - 1];
  lines.resize(kept);
}

// work[a] is kept only when no later segment is its twin, so of a duplicate group only the last
// survives.
void RemoveDuplicatesFrame(OutlineLists& lists, const std::function<bool(std::size_t a)>& hasLaterTwin) {
  std::vector<TLineEnt>& work = lists.WorkLines;
  if (work.empty()) return;
  const std::size_t count = work.size();
  // In place, as MergeOverlapsFrame: a step looks only at later segments.
  std::size_t kept = 0;
  for (std::size_t a = 0; a + 1 < count; ++a)
    if (!hasLaterTwin(a)) work[kept++] = work[a];
  work[kept++] = work[count - 1];
  work.resize(kept);
  // Assigning a fresh vector releases LineEnts' storage, which clear alone would keep; later steps
  // read WorkLines.
  lists.LineEnts = std::vector<TLineEnt>();
}

std::vector<SegmentEnds> SegmentEndsOf(const std::vector<TLineEnt>& lines) {
  std::vector<SegmentEnds> ends(lines.size());
  for (std::size_t a = 0; a < lines.size(); ++a) ends[a] = {lines[a].st, lines[a].ed};
  return ends;
}

// Each segment is lengthened at both ends along its own direction. The amount is tol or
// kStartClearance·kCrossingStart times its length, whichever is larger, so crossings just past an
// end are still found.
std::vector<SegmentEnds> ExtendedCopies(const std::vector<SegmentEnds>& segments, double tol) {
  std::vector<SegmentEnds> extended(segments.size());
  for (std::size_t a = 0; a < segments.size(); ++a) {
    const double alpha = DirectionAngle(segments[a].st, segments[a].ed);
    const double by = std::max(tol, kStartClearance * kCrossingStart * PlaneDistance(segments[a].st, segments[a].ed));
    extended[a].st = PolarPoint(segments[a].st, alpha, -by);
    extended[a].ed = PolarPoint(segments[a].ed, alpha, by);
  }
  return extended;
}

// Segment i is cut at every crossing of its extended copy with each candidate's extended copy.
void CutAtCrossings(std::size_t i, const std::vector<SegmentEnds>& segments, const std::vector<SegmentEnds>& extended,
                    const std::vector<std::uint32_t>& candidates, double tol, std::vector<TTempPoint>& points,
                    const SortTempPoints& sortByDistance, std::vector<SegmentEnds>& pieces) {
  // points is a buffer reused across calls; assign resets it to one entry, the start.
  points.assign(1, TTempPoint{});
  points[0].pt = segments[i].st;
  for (const std::uint32_t k : candidates) {
    if (k == i) continue;
    TAcadPoint crossing;
    if (LineIntersection(extended[i].st, extended[i].ed, extended[k].st, extended[k].ed, true, crossing))
      points.emplace_back().pt = crossing;
  }
  points.emplace_back().pt = segments[i].ed;
  sortByDistance(points, segments[i].st);
  // With start (0,0), a crossing at (5,0) and end (10,0), the pieces are (0,0)-(5,0) and
  // (5,0)-(10,0). A crossing within tol of a neighbour adds no piece.
  for (std::size_t p = 0; p + 1 < points.size(); ++p)
    if (!IsNear(points[p].pt, points[p + 1].pt, tol)) pieces.push_back({points[p].pt, points[p + 1].pt});
}

void SetWorkLines(OutlineLists& lists, const std::vector<SegmentEnds>& pieces) {
  lists.WorkLines.clear();
  lists.WorkLines.shrink_to_fit();
  // Only st and ed are copied; the other fields of each record come from resize.
  lists.WorkLines.resize(pieces.size());
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    lists.WorkLines[p].st = pieces[p].st;
    lists.WorkLines[p].ed = pieces[p].ed;
  }
}

namespace literal {

void MergeOverlaps(OutlineLists& lists, double tol) {
  std::vector<TLineEnt>& lines = lists.LineEnts;
  // The first later segment that a merges into has its ends overwritten by FarthestPair, so the
  // combined span lives on in g while a is dropped.
  MergeOverlapsFrame(lists, tol, [&](std::size_t a, double e) {
    const TLineEnt& seg = lines[a];
    for (std::size_t g = a + 1; g < lines.size(); ++g) {
      TLineEnt& other = lines[g];
      if (MergesInto(seg.st, seg.ed, e, other.st, other.ed, tol)) {
        FarthestPair(seg.st, seg.ed, other.st, other.ed, other.st, other.ed);
        return true;
      }
    }
    return false;
  });
}

// The result is the largest plane distance between an end of one segment and an end of a different
// segment. A segment's own length is never counted, and fewer than two lines give 0.
double MaxSpan(const OutlineLists& lists) {
  const std::vector<TLineEnt>& lines = lists.LineEnts;
  double result = 0;
  for (std::size_t a = 0; a < lines.size(); ++a) {
    for (std::size_t g = a + 1; g < lines.size(); ++g) {
      for (const double d : {PlaneDistance(lines[a].st, lines[g].ed), PlaneDistance(lines[a].st, lines[g].st),
                             PlaneDistance(lines[a].ed, lines[g].ed), PlaneDistance(lines[a].ed, lines[g].st)})
        if (d > result) result = d;
    }
  }
  return result;
}

void SplitAtCrossings(OutlineLists& lists, double tol) {
  const std::vector<SegmentEnds> segments = SegmentEndsOf(lists.LineEnts);
  const std::vector<SegmentEnds> extended = ExtendedCopies(segments, tol);
  std::vector<std::uint32_t> all(segments.size());
  std::iota(all.begin(), all.end(), 0u);
  std::vector<SegmentEnds> pieces;
  const SortTempPoints sort = [](std::vector<TTempPoint>& t, const TAcadPoint& p) { SortByDistance(t, p); };
  for (std::size_t i = 0; i < segments.size(); ++i) {
    CutAtCrossings(i, segments, extended, all, tol, lists.TempPoints, sort, pieces);
    // The check runs after each segment's pieces are added; a throw leaves WorkLines untouched.
    if (static_cast<double>(pieces.size()) > kMaxSegments) throw TooManySegments(pieces.size());
  }
  SetWorkLines(lists, pieces);
}

void SortByDistance(OutlineLists& lists, const TAcadPoint& p) { SortByDistance(lists.TempPoints, p); }

// A selection sort ascending by plane distance from p: each swap updates d, so t[r] ends up
// nearest among the rest. Equal distances may be reordered.
void SortByDistance(std::vector<TTempPoint>& t, const TAcadPoint& p) {
  for (std::size_t r = 0; r + 1 < t.size(); ++r) {
    double d = PlaneDistance(p, t[r].pt);
    for (std::size_t s = r + 1; s < t.size(); ++s) {
      const double ds = PlaneDistance(p, t[s].pt);
      if (d > ds) {
        std::swap(t[r], t[s]);
        d = ds;
      }
    }
  }
}

void RemoveDuplicates(OutlineLists& lists, double tol) {
  const std::vector<TLineEnt>& work = lists.WorkLines;
  RemoveDuplicatesFrame(lists, [&](std::size_t a) {
    for (std::size_t f = a + 1; f < work.size(); ++f)
      if (IsSameSegment(work[a].st, work[a].ed, work[f].st, work[f].ed, tol)) return true;
    return false;
  });
}

// A segment is kept only if both its start and its end lie within tol of an end of some other
// segment. This is a single pass: a kept segment may be linked only to one removed here.
void PruneDangling(OutlineLists& lists, double tol) {
  std::vector<TLineEnt>& work = lists.WorkLines;
  // -2 marks a segment as unlinked and 0 as linked; any earlier id is overwritten.
  for (TLineEnt& s : work) s.id = -2;
  for (std::size_t i = 0; i < work.size(); ++i) {
    bool startLinked = false, endLinked = false;
    for (std::size_t j = 0; j < work.size(); ++j) {
      if (j == i) continue;
      if (IsNear(work[i].st, work[j].st, tol) || IsNear(work[i].st, work[j].ed, tol)) startLinked = true;
      if (IsNear(work[i].ed, work[j].st, tol) || IsNear(work[i].ed, work[j].ed, tol)) endLinked = true;
      // The scan for segment i stops once both ends are linked.
      if (startLinked && endLinked) {
        work[i].id = 0;
        break;
      }
    }
  }
  std::vector<TLineEnt> kept;
  for (const TLineEnt& s : work)
    if (s.id >= 0) kept.push_back(s);
  work = std::move(kept);
}

}  // namespace literal
}  // namespace zelm
