#pragma once
// OUTLINE-2's geometry from the read entities to the traced contours, written once over two
// step sets with results identical to the bit: `LiteralSteps` does every step as plainly as
// it is described, pair by pair (the reference), and `FastSteps` finds the same pairs
// through indexes. Callers name the form: BuildSegmentGraph<FastSteps>(lists, deg).

#include <cstddef>
#include <functional>
#include <vector>

#include "commands/outline/contour_tracing.h"
#include "commands/outline/graph_preparation.h"
#include "commands/outline/outline_records.h"
#include "commands/outline/outline_tolerances.h"
#include "commands/outline/tessellation.h"

namespace zelm {

using DrawContour = std::function<void(const std::vector<TLineEnt>& contour)>;

struct LiteralSteps {
  // The graph of the contour loop is WorkLines itself.
  class Graph {
   public:
    Graph(OutlineLists& lists, double) : lists_(lists) {}
    std::size_t Count() const { return lists_.WorkLines.size(); }
    OutlineLists& lists() { return lists_; }

   private:
    OutlineLists& lists_;
  };

  static void ExplodePolylines(OutlineLists& l) { literal::ExplodePolylines(l); }
  static void MergeOverlaps(OutlineLists& l, double tol) { literal::MergeOverlaps(l, tol); }
  static double MaxSpan(const OutlineLists& l) { return literal::MaxSpan(l); }
  static void SplitAtCrossings(OutlineLists& l, double tol) { literal::SplitAtCrossings(l, tol); }
  static void RemoveDuplicates(OutlineLists& l, double tol) { literal::RemoveDuplicates(l, tol); }
  static void PruneDangling(Graph& g, double tol) { literal::PruneDangling(g.lists(), tol); }
  static void LowerLeftCorner(OutlineLists& l, Graph&) { literal::LowerLeftCorner(l); }
  static TAcadPoint FindStartPoint(OutlineLists& l, Graph&, double tol) { return literal::FindStartPoint(l, tol); }
  static bool TraceContour(OutlineLists& l, Graph&, double tol) { return literal::TraceContour(l, tol); }
  static void RemoveEnclosed(OutlineLists& l, Graph&, double span, double tol) {
    literal::RemoveEnclosed(l, span, tol);
  }
};

struct FastSteps {
  // WorkLines taken into a WorkGraph, whose indexes serve every step of the loop; WorkLines
  // gets what is left when the graph goes, whichever way the loop ends.
  class Graph {
   public:
    Graph(OutlineLists& lists, double tol);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    std::size_t Count() const { return graph_.Count(); }
    fast::WorkGraph& work() { return graph_; }

   private:
    OutlineLists& lists_;
    fast::WorkGraph graph_;
  };

  static void ExplodePolylines(OutlineLists& l) { fast::ExplodePolylines(l); }
  static void MergeOverlaps(OutlineLists& l, double tol) { fast::MergeOverlaps(l, tol); }
  static double MaxSpan(const OutlineLists& l) { return fast::MaxSpan(l); }
  static void SplitAtCrossings(OutlineLists& l, double tol) { fast::SplitAtCrossings(l, tol); }
  static void RemoveDuplicates(OutlineLists& l, double tol) { fast::RemoveDuplicates(l, tol); }
  static void PruneDangling(Graph& g, double) { fast::PruneDangling(g.work()); }
  static void LowerLeftCorner(OutlineLists& l, Graph& g) { fast::LowerLeftCorner(l, g.work()); }
  static TAcadPoint FindStartPoint(OutlineLists& l, Graph& g, double tol) {
    return fast::FindStartPoint(l, g.work(), tol);
  }
  static bool TraceContour(OutlineLists& l, Graph& g, double tol) { return fast::TraceContour(l, g.work(), tol); }
  static void RemoveEnclosed(OutlineLists& l, Graph& g, double span, double tol) {
    fast::RemoveEnclosed(l, g.work(), span, tol);
  }
};

// Tessellates at `deg` degrees and builds the clean graph in WorkLines; returns the span
// that the inside test reaches with (MaxSpan times kSpanFactor). `tol` is the tolerance of
// every step (a frame's, reference_frame.h).
template <class Steps>
double BuildSegmentGraph(OutlineLists& lists, double deg, double tol = kOutlineTolerance);

// The start of one trace: CornerPt, SeedPt and StartPt set, LineEnts empty.
template <class Steps>
void SeedTrace(OutlineLists& lists, typename Steps::Graph& graph, double tol = kOutlineTolerance) {
  Steps::LowerLeftCorner(lists, graph);
  lists.SeedPt = lists.CornerPt;
  lists.StartPt = Steps::FindStartPoint(lists, graph, tol);
  lists.LineEnts.clear();
}

// Traces one outer contour after the other from the graph that BuildSegmentGraph left,
// hands each to `draw` (LineEnts), and removes what it encloses. Returns true when the
// loop ended on a trace that failed, false when fewer than three segments were left.
template <class Steps>
bool TraceOutlines(OutlineLists& lists, double span, const DrawContour& draw, double tol = kOutlineTolerance);

extern template double BuildSegmentGraph<LiteralSteps>(OutlineLists&, double, double);
extern template double BuildSegmentGraph<FastSteps>(OutlineLists&, double, double);
extern template bool TraceOutlines<LiteralSteps>(OutlineLists&, double, const DrawContour&, double);
extern template bool TraceOutlines<FastSteps>(OutlineLists&, double, const DrawContour&, double);

}  // namespace zelm
