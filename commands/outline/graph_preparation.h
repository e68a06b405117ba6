#pragma once
// From the loose heap of segments in LineEnts to a clean planar graph in WorkLines:
// overlapping collinear segments merged, every segment split where others cross it,
// duplicates and dangling pieces removed. All tests are in the plane.
//
// Two forms with the same results to the bit: `literal` does each step as plainly as it
// is described, pair by pair; `fast` finds the same pairs through spatial indexes and keeps
// every order-dependent rule of the literal form.

#include "commands/outline/outline_records.h"

namespace zelm {
namespace literal {

// Drops segments not longer than tol; a segment that overlaps a later collinear one (which
// has an end on it) along more than tol is dropped too, the later one widened to span both.
// Segments that only share an end stay apart.
void MergeOverlaps(OutlineLists& lists, double tol);
// The largest distance between end points of two different segments of LineEnts.
double MaxSpan(const OutlineLists& lists);
// Every segment of LineEnts cut at its crossings with the others (each lengthened by tol at
// both ends, so that touching counts) into WorkLines, in the source's direction.
void SplitAtCrossings(OutlineLists& lists, double tol);
// TempPoints by distance from p, ascending, by selection sort.
void SortByDistance(OutlineLists& lists, const TAcadPoint& p);
// Of every group of equal WorkLines segments (either direction) the last one stays;
// LineEnts ends empty.
void RemoveDuplicates(OutlineLists& lists, double tol);
// Removes every WorkLines segment with an end that touches no other segment.
void PruneDangling(OutlineLists& lists, double tol);

}  // namespace literal

namespace fast {

void MergeOverlaps(OutlineLists& lists, double tol);
double MaxSpan(const OutlineLists& lists);
void SplitAtCrossings(OutlineLists& lists, double tol);
void SortByDistance(OutlineLists& lists, const TAcadPoint& p);
void RemoveDuplicates(OutlineLists& lists, double tol);
// One round; the contour loop prunes through WorkGraph (contour_tracing.h) instead.
void PruneDangling(OutlineLists& lists, double tol);

}  // namespace fast
}  // namespace zelm
