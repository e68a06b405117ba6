// The fast form against the literal one on random heaps: every step and the whole
// pipeline must agree to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "commands/outline/contour_tracing.h"
#include "commands/outline/graph_preparation.h"
#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/reference_frame.h"
#include "commands/outline/tessellation.h"
#include "commands/outline/tests/random_heap.h"
#include "commands/outline/tests/test_support.h"

namespace zelm {
namespace {

using outline_test::RandomHeap;
using outline_test::SameBits;

struct Outcome {
  double span = 0;
  std::vector<TLineEnt> graph;
  std::vector<std::vector<TLineEnt>> contours;
  bool traceFailed = false;
  std::vector<TLineEnt> left;
};

template <class Steps>
Outcome RunPipeline(OutlineLists lists, double deg, double tol = 1e-9) {
  Outcome o;
  o.span = BuildSegmentGraph<Steps>(lists, deg, tol);
  o.graph = lists.WorkLines;
  o.traceFailed = TraceOutlines<Steps>(
      lists, o.span, [&](const std::vector<TLineEnt>& c) { o.contours.push_back(c); }, tol);
  o.left = lists.WorkLines;
  return o;
}

void ExpectSame(const Outcome& lit, const Outcome& fst, const std::string& what) {
  EXPECT_TRUE(outline_test::SameBits(lit.span, fst.span)) << what << ": span " << lit.span << " " << fst.span;
  EXPECT_TRUE(SameBits(lit.graph, fst.graph)) << what << ": graph";
  ASSERT_EQ(lit.contours.size(), fst.contours.size()) << what;
  for (std::size_t i = 0; i < lit.contours.size(); ++i)
    EXPECT_TRUE(SameBits(lit.contours[i], fst.contours[i])) << what << ": contour " << i;
  EXPECT_EQ(lit.traceFailed, fst.traceFailed) << what;
  EXPECT_TRUE(SameBits(lit.left, fst.left)) << what << ": left over";
}

TEST(OutlineDifferential, WholePipelineOnRandomHeaps) {
  const double angles[] = {10, 15, 30, 45, 7.5};
  int contours = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    RandomHeap heap(seed);
    const OutlineLists lists = heap.Make(1 + static_cast<int>(seed % 7));
    const double deg = angles[seed % 5];
    const Outcome lit = RunPipeline<LiteralSteps>(lists, deg);
    const Outcome fst = RunPipeline<FastSteps>(lists, deg);
    ExpectSame(lit, fst, "seed " + std::to_string(seed));
    contours += static_cast<int>(lit.contours.size());
  }
  // The heaps are meant to give contours to compare, not only empty graphs.
  EXPECT_GT(contours, 300);
}

// As the command runs it: the heaps moved into their reference frame first, from a
// thousandth to a hundred thousand times their size and up to ten million units from the
// origin, where the frame's tolerance grows with the rounding of the coordinates.
TEST(OutlineDifferential, WholePipelineInTheReferenceFrame) {
  const double scales[] = {1e-3, 1, 1e3, 1e5};
  const double moves[] = {0, -2e4, 1e7};
  int coarser = 0, contours = 0;
  for (std::uint32_t seed = 5000; seed < 5120; ++seed) {
    RandomHeap heap(seed);
    OutlineLists lists = outline_test::Transformed(heap.Make(1 + static_cast<int>(seed % 6)), scales[seed % 4],
                                                   moves[seed % 3]);
    const ReferenceFrame frame = MoveToReference(lists);
    const double deg = seed % 2 ? 10 : 7.5;
    const Outcome lit = RunPipeline<LiteralSteps>(lists, deg, frame.tolerance);
    const Outcome fst = RunPipeline<FastSteps>(lists, deg, frame.tolerance);
    ExpectSame(lit, fst, "seed " + std::to_string(seed));
    coarser += frame.tolerance > kOutlineTolerance;
    contours += static_cast<int>(lit.contours.size());
  }
  // Both kinds of frame were tried, and there were contours to compare.
  EXPECT_GT(coarser, 10);
  EXPECT_GT(contours, 100);
}

// Each step alone, on the same random input, so that a disagreement names its step.
TEST(OutlineDifferential, EachGraphStepOnRandomHeaps) {
  for (std::uint32_t seed = 1000; seed < 1150; ++seed) {
    RandomHeap heap(seed);
    OutlineLists lists = heap.Make(2 + static_cast<int>(seed % 5));
    const double deg = 10 + seed % 20;
    ExtrudeLines(lists);
    fast::ExplodePolylines(lists);
    ArcsToLines(lists, deg);
    CirclesToLines(lists, deg);
    EllipsesToLines(lists, deg, 1e-9);
    ClearEntityLists(lists);
    const std::string what = "seed " + std::to_string(seed);

    OutlineLists a = lists, b = lists;
    literal::MergeOverlaps(a, 1e-9);
    fast::MergeOverlaps(b, 1e-9);
    ASSERT_TRUE(SameBits(a.LineEnts, b.LineEnts)) << what << ": MergeOverlaps";
    EXPECT_TRUE(outline_test::SameBits(literal::MaxSpan(a), fast::MaxSpan(b))) << what << ": MaxSpan";
    literal::SplitAtCrossings(a, 1e-9);
    fast::SplitAtCrossings(b, 1e-9);
    ASSERT_TRUE(SameBits(a.WorkLines, b.WorkLines)) << what << ": SplitAtCrossings";
    literal::RemoveDuplicates(a, 1e-9);
    fast::RemoveDuplicates(b, 1e-9);
    ASSERT_TRUE(SameBits(a.WorkLines, b.WorkLines)) << what << ": RemoveDuplicates";
    literal::PruneDangling(a, 1e-9);
    fast::PruneDangling(b, 1e-9);
    ASSERT_TRUE(SameBits(a.WorkLines, b.WorkLines)) << what << ": PruneDangling";
  }
}

// Long chains of collinear pieces that overlap, touch or repeat, in either direction and in
// shuffled runs: the merges widen segments step by step, and the fast form must follow
// every widening.
TEST(OutlineDifferential, MergeOverlapsOnOverlappingChains) {
  for (std::uint32_t seed = 3000; seed < 3012; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    OutlineLists lists;
    for (int chain = 0; chain < 6; ++chain) {
      const double angle = unit(rng) * 6.283185307179586, x0 = unit(rng) * 100, y0 = unit(rng) * 100;
      const double length = 0.5 + unit(rng) * 3;
      const double dx = std::cos(angle), dy = std::sin(angle);
      double t = 0;
      std::vector<TLineEnt> pieces;
      for (int k = 0; k < 150; ++k) {
        // Overlapping, touching end to end, or repeating the piece before.
        const double kind = unit(rng);
        const double t0 = kind < 0.6 ? t - unit(rng) * length * 0.9 : t;
        const double t1 = t0 + length * (0.5 + unit(rng));
        TLineEnt s = outline_test::Seg(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy);
        if (unit(rng) < 0.5) std::swap(s.st, s.ed);
        pieces.push_back(s);
        if (kind > 0.9) pieces.push_back(s);
        t = t1;
      }
      // Runs of the chain out of order.
      for (std::size_t k = 0; k + 8 < pieces.size(); k += 8)
        if (unit(rng) < 0.3)
          std::reverse(pieces.begin() + static_cast<std::ptrdiff_t>(k),
                       pieces.begin() + static_cast<std::ptrdiff_t>(k + 8));
      lists.LineEnts.insert(lists.LineEnts.end(), pieces.begin(), pieces.end());
    }
    OutlineLists a = lists, b = lists;
    literal::MergeOverlaps(a, 1e-9);
    fast::MergeOverlaps(b, 1e-9);
    EXPECT_LT(a.LineEnts.size(), lists.LineEnts.size() / 2) << "seed " << seed;  // merges did happen
    EXPECT_TRUE(SameBits(a.LineEnts, b.LineEnts)) << "seed " << seed;
  }
}

// Drawings whose segments crowd in a small part of their extent, as the chords of small
// arcs do in a plan: the fast form searches them another way than spread-out ones.
TEST(OutlineDifferential, WholePipelineOnCrowdedDrawings) {
  for (std::uint32_t seed = 4000; seed < 4006; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    OutlineLists lists;
    for (int k = 0; k < 30; ++k)
      lists.CircleEnts.push_back({{unit(rng) * 6, unit(rng) * 6, 0}, 0.5 + unit(rng), 0, {0, 0, 1}});
    // Walls through the crowd and far from it, one of them in overlapping pieces.
    lists.LineEnts.push_back(outline_test::Seg(-500, 3, 500, 3.5));
    lists.LineEnts.push_back(outline_test::Seg(2, -400, 2, 600));
    lists.LineEnts.push_back(outline_test::Seg(-500, 3, -400, 3.05));
    for (int k = 0; k < 4; ++k) lists.LineEnts.push_back(outline_test::Seg(900, 100.0 * k, 900, 100.0 * k + 150));
    lists.LineEnts.push_back(outline_test::Seg(-500, -400, 900, 600));
    const std::string what = "seed " + std::to_string(seed);
    const Outcome lit = RunPipeline<LiteralSteps>(lists, 10);
    const Outcome fst = RunPipeline<FastSteps>(lists, 10);
    ExpectSame(lit, fst, what);
    EXPECT_GT(lit.graph.size(), 1000u) << what;  // the circles were cut where they cross
  }
}

// Points anywhere, on vertices, on edges and beside them, against traced contours.
TEST(OutlineDifferential, PointInContourOnRandomContours) {
  std::mt19937 rng(77);
  int tested = 0;
  for (std::uint32_t seed = 2000; seed < 2060; ++seed) {
    RandomHeap heap(seed);
    OutlineLists lists = heap.Make(3);
    const double span = BuildSegmentGraph<LiteralSteps>(lists, 10, 1e-9);
    LiteralSteps::Graph graph(lists, 1e-9);
    SeedTrace<LiteralSteps>(lists, graph);
    if (!literal::TraceContour(lists, 1e-9)) continue;
    const fast::ContourIndex index(lists.LineEnts, 1e6, 1e-9);
    std::vector<TAcadPoint> points;
    for (const TLineEnt& s : lists.WorkLines) points.push_back(s.st);
    for (const TLineEnt& s : lists.LineEnts) {
      const double t = std::uniform_real_distribution<double>(0, 1)(rng);
      points.push_back(s.st);
      points.push_back({s.st.x + t * (s.ed.x - s.st.x), s.st.y + t * (s.ed.y - s.st.y), 0});
      points.push_back({s.st.x + t * (s.ed.x - s.st.x) + 1e-6, s.st.y + t * (s.ed.y - s.st.y) - 1e-6, 0});
    }
    for (const TAcadPoint& p : points) {
      ASSERT_EQ(literal::PointInContour(lists, p, span, 1e-9), fast::PointInContour(index, p, span))
          << "seed " << seed << " at " << p.x << "," << p.y;
      ++tested;
    }
  }
  EXPECT_GT(tested, 1000);
}

}  // namespace
}  // namespace zelm
