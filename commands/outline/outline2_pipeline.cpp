/*
 * Turns the read entities into a graph of line segments and traces its outer contours, over either
 * step set. BuildSegmentGraph tessellates, merges, cuts and prunes, leaving the clean segments in
 * WorkLines; TraceOutlines then takes them into a graph and traces contour after contour until too
 * few remain.
 */
#include "commands/outline/outline2_pipeline.h"

#include <utility>

namespace zelm {

FastSteps::Graph::Graph(OutlineLists& lists, double tol) : lists_(lists), graph_(std::move(lists.WorkLines), tol) {}

FastSteps::Graph::Graph(OutlineLists& lists, fast::CutPieces pieces, double tol)
    : lists_(lists), graph_(std::move(pieces), tol) {}

// Runs on every exit, a throw included, so WorkLines gets back whatever the graph still holds.
FastSteps::Graph::~Graph() { lists_.WorkLines = graph_.TakeLines(); }

FastSteps::Graph FastSteps::CutAtCrossings(OutlineLists& lists, double tol) {
  return Graph(lists, fast::CutAtAllCrossings(lists, tol), tol);
}

template <class Steps>
double BuildSegmentGraph(OutlineLists& lists, double deg, double tol) {
  ExtrudeLines(lists);
  Steps::ExplodePolylines(lists);
  ArcsToLines(lists, deg);
  CirclesToLines(lists, deg);
  EllipsesToLines(lists, deg, tol);
  ClearEntityLists(lists);
  Steps::MergeOverlaps(lists, tol);
  const double span = Steps::MaxSpan(lists) * kSpanFactor;
  // The graph's destructor at the end of the block refills WorkLines with the cut, deduplicated,
  // pruned segments.
  lists.WorkLines.clear();
  {
    typename Steps::Graph graph = Steps::CutAtCrossings(lists, tol);
    Steps::RemoveDuplicates(graph, tol);
    std::size_t n = 0;
    // Removing a dangling segment can leave its neighbour dangling, so pruning repeats until the
    // count stops falling.
    do {
      n = graph.Count();
      Steps::PruneDangling(graph, tol);
    } while (graph.Count() != n);
  }
  return span;
}

template <class Steps>
bool TraceOutlines(OutlineLists& lists, double span, const DrawContour& draw, double tol) {
  typename Steps::Graph graph(lists, tol);
  while (true) {
    SeedTrace<Steps>(lists, graph, tol);
    if (!Steps::TraceContour(lists, graph, tol)) return true;
    draw(lists.LineEnts);
    Steps::RemoveEnclosed(lists, graph, span, tol);
    Steps::PruneDangling(graph, tol);
    std::size_t h = graph.Count();
    // With three segments or fewer, pruning stops; exactly three go on to another trace, while
    // fewer end the loop.
    while (h > 3) {
      Steps::PruneDangling(graph, tol);
      if (graph.Count() == h) break;
      h = graph.Count();
    }
    if (graph.Count() < 3) return false;
  }
}

template double BuildSegmentGraph<LiteralSteps>(OutlineLists&, double, double);
template double BuildSegmentGraph<FastSteps>(OutlineLists&, double, double);
template bool TraceOutlines<LiteralSteps>(OutlineLists&, double, const DrawContour&, double);
template bool TraceOutlines<FastSteps>(OutlineLists&, double, const DrawContour&, double);

}  // namespace zelm
