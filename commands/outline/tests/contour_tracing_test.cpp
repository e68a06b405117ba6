#include "commands/outline/contour_tracing.h"

#include <gtest/gtest.h>

#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/tests/test_support.h"

namespace zelm {
namespace {

using outline_test::SameBits;
using outline_test::Seg;

constexpr double kTol = 1e-9;
constexpr double kSpan = 1e6;

struct Traced {
  bool ok = false;
  std::vector<TLineEnt> contour, left;
  TAcadPoint corner, start;
};

// One pass of the contour loop's first half, and RemoveEnclosed.
template <class Steps>
Traced Pass(std::vector<TLineEnt> work) {
  OutlineLists l;
  l.WorkLines = std::move(work);
  Traced t;
  {
    typename Steps::Graph graph(l, 1e-9);
    SeedTrace<Steps>(l, graph);
    t = {Steps::TraceContour(l, graph, kTol), l.LineEnts, {}, l.CornerPt, l.StartPt};
    if (t.ok) Steps::RemoveEnclosed(l, graph, kSpan, kTol);
  }
  t.left = l.WorkLines;
  return t;
}

TEST(OutlineContourTracing, TracesTheOuterContourCounterClockwiseAndRemovesWhatItEncloses) {
  const TLineEnt bottom = Seg(0, 0, 1, 0), right = Seg(1, 0, 1, 1), top = Seg(1, 1, 0, 1), left = Seg(0, 1, 0, 0);
  // clang-format off
  struct Case {
    const char* name;
    std::vector<TLineEnt> work;
    bool ok;
    std::vector<TLineEnt> contour, left;
  } cases[] = {
      {"unit square", {bottom, right, top, left}, true, {bottom, right, top, left}, {}},
      {"square given reversed, from the far corner",
       {Seg(1, 1, 1, 0), Seg(0, 1, 1, 1), Seg(0, 0, 0, 1), Seg(1, 0, 0, 0)}, true, {bottom, right, top, left}, {}},
      {"two squares sharing an edge",
       {bottom, right, top, left, Seg(1, 0, 2, 0), Seg(2, 0, 2, 1), Seg(2, 1, 1, 1)}, true,
       {bottom, Seg(1, 0, 2, 0), Seg(2, 0, 2, 1), Seg(2, 1, 1, 1), top, left}, {}},
      {"a square with a diagonal", {bottom, right, top, left, Seg(0, 0, 1, 1)}, true, {bottom, right, top, left}, {}},
      {"a triangle", {Seg(0, 0, 4, 0), Seg(4, 0, 2, 3), Seg(2, 3, 0, 0)}, true,
       {Seg(0, 0, 4, 0), Seg(4, 0, 2, 3), Seg(2, 3, 0, 0)}, {}},
      {"a square beside another one stays",
       {bottom, right, top, left, Seg(5, 0, 6, 0), Seg(6, 0, 6, 1), Seg(6, 1, 5, 1), Seg(5, 1, 5, 0)}, true,
       {bottom, right, top, left}, {Seg(5, 0, 6, 0), Seg(6, 0, 6, 1), Seg(6, 1, 5, 1), Seg(5, 1, 5, 0)}},
      {"a piece no longer than the tolerance at a corner is no way on",
       {bottom, Seg(1, 0, 1 + 0.5e-9, 0), right, top, left}, true, {bottom, right, top, left}, {}},
      // Where a nearly collinear segment crosses a side twice, the pieces of either are
      // too short for DirectionAngle to tell apart. The walk takes the outer way past the
      // sliver between them; taking the inner one, it once went round the sliver for ever.
      {"a sliver along a side, its inner way listed first",
       {bottom, right, top, Seg(0, 1, 0, 0.6), Seg(0, 0.6, 2e-6, 0.59), Seg(2e-6, 0.59, 2e-6, 0.41),
        Seg(2e-6, 0.41, 0, 0.4), Seg(0, 0.6, 0, 0.4), Seg(0, 0.4, 0, 0)}, true,
       {bottom, right, top, Seg(0, 1, 0, 0.6), Seg(0, 0.6, 0, 0.4), Seg(0, 0.4, 0, 0)}, {}},
      {"a lone segment: the walk turns back and closes on nothing", {Seg(0, 0, 3, 0)}, false, {}, {Seg(0, 0, 3, 0)}},
      {"nothing at all", {}, false, {}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Traced lit = Pass<LiteralSteps>(c.work);
    const Traced fst = Pass<FastSteps>(c.work);
    EXPECT_EQ(lit.ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_TRUE(SameBits(lit.contour, c.contour)) << c.name;
      EXPECT_TRUE(SameBits(lit.left, c.left)) << c.name;
    }
    EXPECT_EQ(fst.ok, lit.ok) << c.name;
    EXPECT_TRUE(SameBits(fst.contour, lit.contour)) << c.name;
    EXPECT_TRUE(SameBits(fst.left, lit.left)) << c.name;
    EXPECT_TRUE(outline_test::SameBits(fst.corner, lit.corner)) << c.name;
    EXPECT_TRUE(outline_test::SameBits(fst.start, lit.start)) << c.name;
  }
}

TEST(OutlineContourTracing, LowerLeftCornerNeedNotBeAVertex) {
  const std::vector<TLineEnt> work = {Seg(2, 0, 4, 2), Seg(4, 2, 0, 3), Seg(0, 3, 2, 0)};
  const Traced t = Pass<LiteralSteps>(work);
  EXPECT_EQ(t.corner, (TAcadPoint{0, 0, 0}));
  EXPECT_EQ(t.start, (TAcadPoint{0, 3, 0}));  // the only end on the leftmost vertical line
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(Pass<FastSteps>(work).start, t.start);
}

TEST(OutlineContourTracing, PointInContour) {
  OutlineLists l;
  l.LineEnts = {Seg(0, 0, 1, 0), Seg(1, 0, 1, 1), Seg(1, 1, 0, 1), Seg(0, 1, 0, 0)};
  const fast::ContourIndex index(l.LineEnts, 100, kTol);
  // clang-format off
  struct Case {
    TAcadPoint p;
    bool inside;
  } cases[] = {
      {{1, 1, 0}, true},        // a vertex: on the boundary
      {{0.5, 0, 0}, true},      // the middle of an edge
      {{0.5, 0.5, 0}, true},
      {{2, 0.5, 0}, false},     // to the right
      {{-1, 0.5, 0}, false},    // to the left: the ray crosses twice
      {{0.5, 1, 0}, true},
      {{0.5, 0.5 + 1e-12, 0}, true},
      {{0, 0.5, 0}, true},
      {{0.5, -0.2, 0}, false},
      {{1e-7, 1e-7, 0}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(literal::PointInContour(l, c.p, kSpan, kTol), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(fast::PointInContour(index, c.p, kSpan), c.inside) << c.p.x << "," << c.p.y;
  }
}

TEST(OutlineContourTracing, PruningRoundsFollowTheLinkCounts) {
  // A square with a chain of three hanging from a corner: the rounds remove the chain from
  // its free end, one segment a round, and never the square.
  fast::WorkGraph graph({Seg(0, 0, 1, 0), Seg(1, 0, 1, 1), Seg(1, 1, 0, 1), Seg(0, 1, 0, 0), Seg(1, 1, 2, 2),
                         Seg(2, 2, 3, 3), Seg(3, 3, 4, 4)},
                        kTol);
  std::vector<std::size_t> counts;
  for (int round = 0; round < 4; ++round) {
    fast::PruneDangling(graph);
    counts.push_back(graph.Count());
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{6, 5, 4, 4}));
}

}  // namespace
}  // namespace zelm
