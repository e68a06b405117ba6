#include "commands/outline/outline2_pipeline.h"

#include "commands/outline/contour_tracing.h"
#include "commands/outline/graph_preparation.h"
#include "commands/outline/tessellation.h"

namespace zelm {
namespace {

void Tessellate(OutlineLists& lists, double deg, void (*explode)(OutlineLists&)) {
  ExtrudeLines(lists);
  explode(lists);
  ArcsToLines(lists, deg);
  CirclesToLines(lists, deg);
  EllipsesToLines(lists, deg, kOutlineTolerance);
  ClearEntityLists(lists);
}

}  // namespace

namespace literal {

double BuildSegmentGraph(OutlineLists& lists, double deg) {
  constexpr double tol = kOutlineTolerance;
  Tessellate(lists, deg, &ExplodePolylines);
  MergeOverlaps(lists, tol);
  const double span = MaxSpan(lists) * 1000;
  lists.WorkLines.clear();
  SplitAtCrossings(lists, tol);
  RemoveDuplicates(lists, tol);
  std::size_t n = 0;
  do {
    n = lists.WorkLines.size();
    PruneDangling(lists, tol);
  } while (lists.WorkLines.size() != n);
  return span;
}

bool TraceOutlines(OutlineLists& lists, double span, const DrawContour& draw) {
  constexpr double tol = kOutlineTolerance;
  while (true) {
    LowerLeftCorner(lists);
    lists.SeedPt = lists.CornerPt;
    lists.StartPt = FindStartPoint(lists, tol);
    lists.LineEnts.clear();
    if (!TraceContour(lists, tol)) return true;
    draw(lists.LineEnts);
    RemoveEnclosed(lists, span, tol);
    PruneDangling(lists, tol);
    std::size_t h = lists.WorkLines.size();
    while (h > 3) {
      PruneDangling(lists, tol);
      if (lists.WorkLines.size() == h) break;
      h = lists.WorkLines.size();
    }
    if (lists.WorkLines.size() < 3) return false;
  }
}

}  // namespace literal

namespace fast {

double BuildSegmentGraph(OutlineLists& lists, double deg) {
  constexpr double tol = kOutlineTolerance;
  Tessellate(lists, deg, &ExplodePolylines);
  MergeOverlaps(lists, tol);
  const double span = MaxSpan(lists) * 1000;
  lists.WorkLines.clear();
  SplitAtCrossings(lists, tol);
  RemoveDuplicates(lists, tol);
  // The first round on the lists themselves: it leaves only finite ends, as the graph
  // needs; the rounds after it go on from the graph's link counts.
  const std::size_t before = lists.WorkLines.size();
  PruneDangling(lists, tol);
  if (lists.WorkLines.size() != before) {
    WorkGraph graph(std::move(lists.WorkLines), tol);
    std::size_t n = 0;
    do {
      n = graph.Count();
      PruneDangling(graph);
    } while (graph.Count() != n);
    lists.WorkLines = graph.Lines();
  }
  return span;
}

bool TraceOutlines(OutlineLists& lists, double span, const DrawContour& draw) {
  constexpr double tol = kOutlineTolerance;
  WorkGraph graph(std::move(lists.WorkLines), tol);
  // WorkLines holds what is left whichever way the loop ends, a drawing error included.
  struct WriteBack {
    OutlineLists& lists;
    WorkGraph& graph;
    ~WriteBack() { lists.WorkLines = graph.Lines(); }
  } writeBack{lists, graph};
  while (true) {
    LowerLeftCorner(lists, graph);
    lists.SeedPt = lists.CornerPt;
    lists.StartPt = FindStartPoint(lists, graph, tol);
    lists.LineEnts.clear();
    if (!TraceContour(lists, graph, tol)) return true;
    draw(lists.LineEnts);
    RemoveEnclosed(lists, graph, span, tol);
    PruneDangling(graph);
    std::size_t h = graph.Count();
    while (h > 3) {
      PruneDangling(graph);
      if (graph.Count() == h) break;
      h = graph.Count();
    }
    if (graph.Count() < 3) return false;
  }
}

}  // namespace fast
}  // namespace zelm
