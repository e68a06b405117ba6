#pragma once
// From the loose heap of segments in LineEnts to a clean planar graph in WorkLines:
// overlapping collinear segments merged, every segment split where others cross it,
// duplicates and dangling pieces removed. All tests are in the plane.
//
// Two forms with the same results to the bit: `literal` does each step as plainly as it
// is described, pair by pair; `fast` finds the same pairs through spatial indexes and keeps
// every order-dependent rule of the literal form.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <vector>

#include "commands/outline/outline_records.h"

namespace zelm {

// MergeOverlaps' frame, which both forms share: the segments of LineEnts in order, each
// dropped when it is not longer than tol, or when `mergeInto(a, e)` (e its length) finds
// the later segment it merges into and widens that one; the last stays whatever its length.
void MergeOverlapsFrame(OutlineLists& lists, double tol, const std::function<bool(std::size_t a, double e)>& mergeInto);

// RemoveDuplicates' frame, likewise: WorkLines without the segments for which
// `hasLaterTwin(a)` finds a later equal one; the last stays; LineEnts ends empty.
void RemoveDuplicatesFrame(OutlineLists& lists, const std::function<bool(std::size_t a)>& hasLaterTwin);

// SplitAtCrossings' pieces that both forms share: the segments' ends alone (SegmentEndsOf);
// every segment lengthened at both ends by tol, or by more on a long segment, so that its
// own ends lie past the crossing test's threshold at its start (ExtendedCopies; without that
// a segment ending on one longer than tol / kCrossingStart would not be seen to touch it);
// and the cutting of one segment i (CutAtCrossings): its start, its crossings with the
// segments `candidates` lists in ascending order (all, or a superset of those it crosses)
// and its end into `points`, ordered by the form's SortByDistance from the start, and a
// piece appended to `pieces` between every two points that are not near each other. The
// pieces run in the direction of their segment. SetWorkLines makes the pieces WorkLines.
// The cutting throws TooManySegments as soon as the pieces pass kMaxSegments
// (memory_budget.h).
using SortTempPoints = std::function<void(std::vector<TTempPoint>& points, const TAcadPoint& p)>;
std::vector<SegmentEnds> SegmentEndsOf(const std::vector<TLineEnt>& lines);
std::vector<SegmentEnds> ExtendedCopies(const std::vector<SegmentEnds>& segments, double tol);
void CutAtCrossings(std::size_t i, const std::vector<SegmentEnds>& segments, const std::vector<SegmentEnds>& extended,
                    const std::vector<std::uint32_t>& candidates, double tol, std::vector<TTempPoint>& points,
                    const SortTempPoints& sortByDistance, std::vector<SegmentEnds>& pieces);
void SetWorkLines(OutlineLists& lists, const std::vector<SegmentEnds>& pieces);

namespace literal {

// Drops segments not longer than tol; a segment that overlaps a later collinear one (which
// has an end on it) along more than tol is dropped too, the later one widened to span both.
// Segments that only share an end stay apart.
void MergeOverlaps(OutlineLists& lists, double tol);
// The largest distance between end points of two different segments of LineEnts.
double MaxSpan(const OutlineLists& lists);
// Every segment of LineEnts cut at its crossings with the others (each lengthened as in
// ExtendedCopies, so that touching counts) into WorkLines, in the source's direction.
void SplitAtCrossings(OutlineLists& lists, double tol);
// TempPoints by distance from p, ascending, by selection sort.
void SortByDistance(OutlineLists& lists, const TAcadPoint& p);
void SortByDistance(std::vector<TTempPoint>& points, const TAcadPoint& p);
// Of every group of equal WorkLines segments (either direction) the last one stays;
// LineEnts ends empty.
void RemoveDuplicates(OutlineLists& lists, double tol);
// Removes every WorkLines segment with an end that touches no other segment.
void PruneDangling(OutlineLists& lists, double tol);

}  // namespace literal

namespace fast {

void MergeOverlaps(OutlineLists& lists, double tol);
double MaxSpan(const OutlineLists& lists);
// Leaves LineEnts empty (RemoveDuplicates would), so that its memory is free for the pieces.
void SplitAtCrossings(OutlineLists& lists, double tol);
void SortByDistance(OutlineLists& lists, const TAcadPoint& p);
void SortByDistance(std::vector<TTempPoint>& points, const TAcadPoint& p);
void RemoveDuplicates(OutlineLists& lists, double tol);
// One round; the contour loop prunes through WorkGraph (contour_tracing.h) instead.
void PruneDangling(OutlineLists& lists, double tol);

// The pieces of SplitAtCrossings as the fast form keeps them: in the order of their
// segments' midpoints along a space-filling curve, so that pieces near in the plane lie
// near in memory, each with its place in the list the literal form makes.
struct CutPieces {
  std::vector<SegmentEnds> ends;
  std::vector<std::uint32_t> places;
};
// SplitAtCrossings without WorkLines: the segments of LineEnts cut, band by band of the
// curve on OutlineThreads() threads. LineEnts is emptied (the ends alone go on, in a little
// over half the room of the full records). Leaves in TempPoints what the literal form leaves
// there (the last segment's points), and throws TooManySegments with the count the literal
// form would give.
CutPieces CutAtAllCrossings(OutlineLists& lists, double tol);

}  // namespace fast
}  // namespace zelm
