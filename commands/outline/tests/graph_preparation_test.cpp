/*
 * Tests the graph preparation steps on small hand-made segment lists. Each step comes in a literal
 * and a fast form; every case runs both, checks the literal result against its expectation and
 * requires the fast one to match it to the bit. The cases pin down edge behaviour: tolerance
 * limits, which of several equal segments is kept, and the order and direction of the pieces
 * produced.
 */
#include "commands/outline/graph_preparation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "commands/outline/tessellation.h"
#include "commands/outline/tests/test_support.h"

namespace zelm {
namespace {

using outline_test::SameBits;
using outline_test::Seg;

// Every case runs through both forms; they must agree with the expectation and to the bit
// with each other.
template <class Op>
void BothForms(const OutlineLists& input, Op op, const std::vector<TLineEnt>& expected,
               std::vector<TLineEnt> OutlineLists::*list, const char* name) {
  // Two copies, so that both forms start from the same lists; the bool tells op which form to run,
  // true for the literal one.
  OutlineLists a = input, b = input;
  op(a, true);
  op(b, false);
  EXPECT_TRUE(SameBits(a.*list, expected)) << name << " (literal)";
  // The fast result is compared with the literal one rather than with the expectation, so a
  // failure shows whether the forms disagree or both are wrong.
  EXPECT_TRUE(SameBits(b.*list, a.*list)) << name << " (fast)";
}

// Merging is one-sided: a later segment is widened when one of its ends lies on an earlier one,
// while an earlier segment lying wholly inside a later one stays. A zero-length segment is dropped
// unless it is the last.
TEST(OutlineGraphPreparation, MergeOverlaps) {
  // clang-format off
  struct Case {
    const char* name;
    std::vector<TLineEnt> in, out;
  } cases[] = {
      {"a zero-length segment in the middle is dropped",
       {Seg(0, 0, 1, 0), Seg(5, 5, 5, 5), Seg(0, 3, 1, 3)}, {Seg(0, 0, 1, 0), Seg(0, 3, 1, 3)}},
      {"as the last segment it remains", {Seg(0, 0, 1, 0), Seg(5, 5, 5, 5)}, {Seg(0, 0, 1, 0), Seg(5, 5, 5, 5)}},
      {"an end on the earlier segment widens the later one",
       {Seg(0, 0, 10, 0), Seg(5, 0, 15, 0)}, {Seg(0, 0, 15, 0)}},
      {"a later segment covering the earlier one beyond both ends is not merged",
       {Seg(2, 0, 8, 0), Seg(0, 0, 10, 0)}, {Seg(2, 0, 8, 0), Seg(0, 0, 10, 0)}},
      {"merging chains through widened segments",
       {Seg(0, 0, 4, 4), Seg(3, 3, 6, 6), Seg(5, 5, 9, 9)}, {Seg(0, 0, 9, 9)}},
      {"parallel but apart", {Seg(0, 0, 10, 0), Seg(5, 0.02, 15, 0.02)}, {Seg(0, 0, 10, 0), Seg(5, 0.02, 15, 0.02)}},
      {"a line drawn twice", {Seg(0, 0, 10, 5), Seg(0, 0, 10, 5)}, {Seg(0, 0, 10, 5)}},
      {"a line drawn twice the other way", {Seg(0, 0, 10, 5), Seg(10, 5, 0, 0)}, {Seg(0, 0, 10, 5)}},
      {"a line on top of a polyline edge", {Seg(0, 0, 0, 3), Seg(0, 3, 10, 3), Seg(10, 3, 10, 0), Seg(2, 3, 7, 3)},
       {Seg(0, 0, 0, 3), Seg(10, 3, 10, 0), Seg(0, 3, 10, 3)}},
      {"a line half on a polyline edge", {Seg(0, 3, 10, 3), Seg(10, 3, 10, 0), Seg(5, 3, 15, 3)},
       {Seg(10, 3, 10, 0), Seg(0, 3, 15, 3)}},
      {"collinear neighbours that only share an end stay apart",
       {Seg(0, 0, 1, 0), Seg(1, 0, 2, 0), Seg(3, 3, 2, 2), Seg(3, 3, 4, 4)},
       {Seg(0, 0, 1, 0), Seg(1, 0, 2, 0), Seg(3, 3, 2, 2), Seg(3, 3, 4, 4)}},
      {"an overlap no longer than the tolerance is no overlap",
       {Seg(0, 0, 1, 0), Seg(1 - 0.5e-9, 0, 2, 0)}, {Seg(0, 0, 1, 0), Seg(1 - 0.5e-9, 0, 2, 0)}},
      {"an overlap just longer than the tolerance merges", {Seg(0, 0, 1, 0), Seg(1 - 4e-9, 0, 2, 0)}, {Seg(0, 0, 2, 0)}},
      // Merged, the fold would leave out the end where the polyline goes on, off to the side.
      {"a polyline folding back a little along a nearly collinear piece keeps the fold",
       {Seg(10, 1, 0, 0), Seg(0, 0, 0.004, 0), Seg(0.004, 0, -5, 8)},
       {Seg(10, 1, 0, 0), Seg(0, 0, 0.004, 0), Seg(0.004, 0, -5, 8)}},
      {"folding back exactly along itself it merges", {Seg(10, 0, 0, 0), Seg(0, 0, 4, 0)}, {Seg(10, 0, 0, 0)}},
      // Nor may a merge leave out an end of two segments that share none: the short chord of
      // an arc touching a line, merged into the line, would leave the next chord loose.
      {"nearly collinear overlapping lines stay two",
       {Seg(0, 0, 10, 0), Seg(5, 0, 15, 0.005)}, {Seg(0, 0, 10, 0), Seg(5, 0, 15, 0.005)}},
      {"an arc's chord along a line it touches stays apart from it",
       {Seg(0, 0, 10, 0), Seg(4, 0, 4.02, 0.0002)}, {Seg(0, 0, 10, 0), Seg(4, 0, 4.02, 0.0002)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    OutlineLists in;
    in.LineEnts = c.in;
    BothForms(
        in, [](OutlineLists& l, bool lit) { lit ? literal::MergeOverlaps(l, 1e-9) : fast::MergeOverlaps(l, 1e-9); },
        c.out, &OutlineLists::LineEnts, c.name);
  }
}

// Neighbouring chords of a fine circle are collinear within 0.01 but only share their
// ends: none is merged away, at any radius.
TEST(OutlineGraphPreparation, MergeOverlapsKeepsEveryChordOfAFineCircle) {
  // The expected chord counts, 359 at 1 degree and 719 at 0.5, are one fewer than 360 / deg.
  for (const double radius : {0.1, 2.0, 50.0, 1e3, 1e6}) {
    for (const double deg : {1.0, 0.5}) {
      OutlineLists lists;
      lists.CircleEnts.push_back({{radius / 3, -radius, 0}, radius, 0, {0, 0, 1}});
      CirclesToLines(lists, deg);
      const std::size_t chords = lists.LineEnts.size();
      // The circle's own chords are the expectation: MergeOverlaps must leave the list unchanged.
      BothForms(
          lists,
          [](OutlineLists& l, bool lit) { lit ? literal::MergeOverlaps(l, 1e-9) : fast::MergeOverlaps(l, 1e-9); },
          lists.LineEnts, &OutlineLists::LineEnts, "circle");
      EXPECT_EQ(chords, deg == 1.0 ? 359u : 719u) << radius;
    }
  }
}

// Only ends of two different segments are paired, so a lone segment or an empty list gives 0. For
// (0,0)-(100,0) and (50,1)-(50,2), (0,0) to (50,2) gives 50² + 2² = 2504, which is the square of
// the longest span.
TEST(OutlineGraphPreparation, MaxSpanPairsOnlyEndsOfDifferentSegments) {
  struct Case {
    std::vector<TLineEnt> in;
    double span;
  } cases[] = {
      {{Seg(0, 0, 100, 0)}, 0},
      {{Seg(0, 0, 100, 0), Seg(50, 1, 50, 2)}, std::sqrt(2504.0)},
      {{Seg(0, 0, 3, 4), Seg(3, 4, 0, 0)}, 5},
      {{}, 0},
  };
  for (const Case& c : cases) {
    OutlineLists in;
    in.LineEnts = c.in;
    EXPECT_EQ(literal::MaxSpan(in), c.span);
    EXPECT_EQ(fast::MaxSpan(in), c.span);
  }
}

// Crossings land on computed points, so coordinates are compared within a small tolerance, while
// the two forms must still agree to the bit.
TEST(OutlineGraphPreparation, SplitAtCrossings) {
  // clang-format off
  struct Case {
    const char* name;
    std::vector<TLineEnt> in, out;
  } cases[] = {
      {"a cross gives four pieces in the directions of their sources",
       {Seg(0, 0, 10, 10), Seg(0, 10, 10, 0)},
       {Seg(0, 0, 5, 5), Seg(5, 5, 10, 10), Seg(0, 10, 5, 5), Seg(5, 5, 10, 0)}},
      {"a T-junction splits only the crossed segment",
       {Seg(0, 0, 10, 0), Seg(5, 0, 5, 5)}, {Seg(0, 0, 5, 0), Seg(5, 0, 10, 0), Seg(5, 0, 5, 5)}},
      {"apart", {Seg(0, 0, 1, 0), Seg(0, 1, 1, 1)}, {Seg(0, 0, 1, 0), Seg(0, 1, 1, 1)}},
      // Lengthened by the tolerance alone, a segment this long would start too near its own
      // start for the crossing test, and not be seen to touch.
      {"a T-junction of a long segment that starts on the other",
       {Seg(0, 500, 1500, 500), Seg(1000, 500, 1000, 1700)},
       {Seg(0, 500, 1000, 500), Seg(1000, 500, 1500, 500), Seg(1000, 500, 1000, 1700)}},
      {"the same a thousand times larger",
       {Seg(0, 5e5, 1.5e6, 5e5), Seg(1e6, 5e5, 1e6, 1.7e6)},
       {Seg(0, 5e5, 1e6, 5e5), Seg(1e6, 5e5, 1.5e6, 5e5), Seg(1e6, 5e5, 1e6, 1.7e6)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    OutlineLists in;
    in.LineEnts = c.in;
    OutlineLists a = in, b = in;
    literal::SplitAtCrossings(a, 1e-9);
    fast::SplitAtCrossings(b, 1e-9);
    ASSERT_EQ(a.WorkLines.size(), c.out.size()) << c.name;
    // The bound is 1e-12 times 1 + |want|: absolute near zero, relative for the cases a million
    // units in size.
    const auto near = [&](double got, double want) { EXPECT_NEAR(got, want, 1e-12 * (1 + std::abs(want))) << c.name; };
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      near(a.WorkLines[i].st.x, c.out[i].st.x);
      near(a.WorkLines[i].st.y, c.out[i].st.y);
      near(a.WorkLines[i].ed.x, c.out[i].ed.x);
      near(a.WorkLines[i].ed.y, c.out[i].ed.y);
    }
    EXPECT_TRUE(SameBits(a.WorkLines, b.WorkLines)) << c.name;
  }
}

TEST(OutlineGraphPreparation, SortByDistanceKeepsTheSelectionSortsOrderOfTies) {
  OutlineLists a;
  // (1,0) and (-1,0) lie equally far from the origin; the selection sort's swaps put
  // them in an order a stable sort would not.
  for (const TAcadPoint& p :
       {TAcadPoint{3, 0, 0}, TAcadPoint{1, 0, 0}, TAcadPoint{2, 0, 0}, TAcadPoint{-1, 0, 0}, TAcadPoint{0.5, 0, 0}})
    a.TempPoints.emplace_back().pt = p;
  OutlineLists b = a;
  literal::SortByDistance(a, {0, 0, 0});
  fast::SortByDistance(b, {0, 0, 0});
  std::vector<double> xs;
  for (const TTempPoint& t : a.TempPoints) xs.push_back(t.pt.x);
  // A stable sort by distance would give 0.5, 1, -1, 2, 3, since 1 comes before -1 in the input;
  // here -1 comes first.
  EXPECT_EQ(xs, (std::vector<double>{0.5, -1, 1, 2, 3}));
  EXPECT_EQ(a.TempPoints, b.TempPoints);
}

// Segments equal within 1e-9 in either direction form a group and only its last member stays: of
// (0,0)-(1,0), its reverse and (0,0)-(1,1e-10), only the last remains.
TEST(OutlineGraphPreparation, RemoveDuplicatesKeepsTheLastOfEachGroup) {
  OutlineLists in;
  in.WorkLines = {Seg(0, 0, 1, 0), Seg(5, 5, 6, 6), Seg(1, 0, 0, 0), Seg(0, 0, 1, 1e-10), Seg(7, 7, 8, 8)};
  in.LineEnts = {Seg(9, 9, 9, 9)};
  BothForms(
      in, [](OutlineLists& l, bool lit) { lit ? literal::RemoveDuplicates(l, 1e-9) : fast::RemoveDuplicates(l, 1e-9); },
      {Seg(5, 5, 6, 6), Seg(0, 0, 1, 1e-10), Seg(7, 7, 8, 8)}, &OutlineLists::WorkLines, "duplicates");
  // Checked apart on the fast form, since BothForms compares only WorkLines: RemoveDuplicates also
  // empties LineEnts.
  OutlineLists after = in;
  fast::RemoveDuplicates(after, 1e-9);
  EXPECT_TRUE(after.LineEnts.empty());
}

// One call removes only the segments that have a free end at that moment: a chain of three loses
// both end pieces and keeps the middle one, which the next call removes. Ends 5e-10 apart link
// within 1e-9, so that two-segment loop stays.
TEST(OutlineGraphPreparation, PruneDanglingRemovesFreeEndsOneRoundAtATime) {
  const std::vector<TLineEnt> square = {Seg(0, 0, 1, 0), Seg(1, 0, 1, 1), Seg(1, 1, 0, 1), Seg(0, 1, 0, 0)};
  // clang-format off
  struct Case {
    const char* name;
    std::vector<TLineEnt> in, out;
  } cases[] = {
      {"a square with a spur at a corner", {square[0], square[1], Seg(1, 1, 3, 3), square[2], square[3]}, square},
      {"a straight chain: first round", {Seg(0, 0, 1, 0), Seg(1, 0, 2, 0), Seg(2, 0, 3, 0)}, {Seg(1, 0, 2, 0)}},
      {"a straight chain: second round", {Seg(1, 0, 2, 0)}, {}},
      {"ends within the tolerance link", {Seg(0, 0, 1, 0), Seg(1 + 5e-10, 0, 0, 5e-10)},
       {Seg(0, 0, 1, 0), Seg(1 + 5e-10, 0, 0, 5e-10)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    OutlineLists in;
    in.WorkLines = c.in;
    BothForms(
        in, [](OutlineLists& l, bool lit) { lit ? literal::PruneDangling(l, 1e-9) : fast::PruneDangling(l, 1e-9); },
        c.out, &OutlineLists::WorkLines, c.name);
  }
}

}  // namespace
}  // namespace zelm
