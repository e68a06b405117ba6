#pragma once
// The planar arrangement of edges: every crossing, touching and overlap made a shared vertex,
// duplicates merged, and the faces traced as cycles of half-edges. Node runs it in four stages:
// find the splits, cluster the points into vertices, cut the edges into links, merge duplicate
// links; Faces then traces the cycles.
//
// Memory peaks at about 140 bytes per crossing: a crossing is one point shared by the
// two edges it splits, a link names the edge it was cut from instead of copying its curve, each
// half-edge keeps only its successor round its face and its face, and the directions at a vertex
// are worked out when they are needed.

#include <cstdint>
#include <vector>

#include "simcad/boundary/edges.h"

namespace zelm::simcad::boundary {

// A point met inside an edge, at `param` along it (ParamRange's measure).
struct Split {
  std::uint32_t edge = 0;
  std::uint32_t point = 0;
  double param = 0.0;
};

// Points 2i and 2i + 1 are the ends of edge i; the points after them were met inside edges.
struct SplitPoints {
  std::vector<Vec2> points;
  std::vector<Split> splits;
};

// Where the edges must be cut: at every point where two cross, touch or overlap and at every end
// that lies within eps of another edge. Candidate pairs come from a box tree, so the work is
// O(n log n) plus the crossings found.
SplitPoints FindSplits(const std::vector<Edge>& edges, double eps);

// An edge of the arrangement between two vertices (from < to), the part of edge `edge` from
// parameter t0 at `from` to t1 at `to` (t1 < t0 when it runs against the edge). Half-edge 2i runs
// from `from` to `to`, half-edge 2i + 1 back.
struct Link {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t edge = 0;
  double t0 = 0.0;
  double t1 = 0.0;
};

struct Noded {
  std::vector<Edge> edges;
  std::vector<Vec2> vertices;
  std::vector<Link> links;
};

// The edges cut at their splits into links between vertices (`vertex_of` per point); pieces
// whose ends fell into one vertex are dropped. The splits are sorted along their edges.
std::vector<Link> CutIntoLinks(const std::vector<Edge>& edges, std::vector<Split>& splits,
                               const std::vector<std::uint32_t>& vertex_of);

// The curve of a link, from its `from` vertex to its `to` vertex: an arc keeps the centre and
// radius of the edge it was cut from.
Edge CurveOf(const Link& link, const std::vector<Edge>& edges, const std::vector<Vec2>& vertices);

// Links that join the same vertices along the same curve (their middles within eps) kept once.
void MergeDuplicateLinks(std::vector<Link>& links, const std::vector<Edge>& edges, const std::vector<Vec2>& vertices,
                         double eps);

// The four stages: points within eps of each other become one vertex (at the first of them),
// edges that then join the same vertices along the same curve (within eps) are kept once.
Noded Node(std::vector<Edge> edges, double eps);

// The faces of a noded arrangement without its bridges (edges with one face on both sides:
// dangling lines and lines that only connect two figures). Each cycle walks a face's boundary
// with the face on its left: counter-clockwise (positive area) around a bounded face's outside,
// clockwise around the outline of a connected component as seen from the face that holds it.
class Faces {
 public:
  // eps: the distance within which Node merged points.
  Faces(Noded noded, double eps);

  struct Cycle {
    double area = 0.0;        // signed
    std::uint32_t first = 0;  // a half-edge on it
    std::uint32_t component = 0;
  };

  const std::vector<Vec2>& vertices() const { return vertices_; }
  const std::vector<Link>& links() const { return links_; }
  const std::vector<Cycle>& cycles() const { return cycles_; }
  // The forward curve of link i.
  Edge Curve(std::uint32_t link) const { return CurveOf(links_[link], edges_, vertices_); }
  std::uint32_t CycleOf(std::uint32_t half_edge) const { return cycle_of_[half_edge]; }
  std::uint32_t Next(std::uint32_t half_edge) const { return next_[half_edge]; }
  std::uint32_t Origin(std::uint32_t half_edge) const;
  double Bulge(std::uint32_t half_edge) const;
  Edge Geometry(std::uint32_t half_edge) const;
  Box2 BoxOfCycle(std::uint32_t cycle) const;

  // The half-edges leaving vertex v, counter-clockwise by direction; edges that leave in one
  // direction by where they run just beyond the vertex.
  std::vector<std::uint32_t> Outgoing(std::uint32_t v) const;

  // The half-edge leaving v whose left side holds the direction `angle`: a probe that lies
  // apart from the edges' directions, as the direction to a point off them does.
  std::uint32_t WedgeAt(std::uint32_t v, double angle) const;

  // The component's outline cycle (clockwise), as seen from outside.
  std::uint32_t OutlineOf(std::uint32_t component) const { return outline_of_[component]; }
  std::uint32_t ComponentCount() const { return static_cast<std::uint32_t>(outline_of_.size()); }

 private:
  // How a half-edge leaves its vertex.
  struct Leaving {
    std::uint32_t half_edge = 0;
    double angle = 0.0;      // of its tangent, in (wrap - 2π, wrap] once the vertex's wrap is known
    double curvature = 0.0;  // signed: positive turning left
    double length = 0.0;
    double doubt = 0.0;  // how far the direction may be from the true one
  };
  Leaving LeavingOf(std::uint32_t half_edge, double merge_reach) const;

  // The largest doubt of the directions leaving v: directions above π less twice that count
  // from -π, so that directions just below π and just above -π stay neighbours.
  double WrapFrom(std::uint32_t v) const;

  void Build(double eps);
  // Sorts the half-edges leaving v (their slice of `out`) counter-clockwise and marks the runs.
  void SortAround(std::uint32_t* first, std::uint32_t* last, std::vector<Leaving>& around, double merge_reach);
  void TraceCycles(std::uint32_t components, const std::vector<std::uint32_t>& component_of);

  double eps_;
  std::vector<Edge> edges_;
  std::vector<Vec2> vertices_;
  std::vector<Link> links_;
  std::vector<std::uint32_t> next_;       // per half-edge: the next one round its cycle
  std::vector<std::uint32_t> first_out_;  // per vertex: its first outgoing half-edge, or none
  std::vector<bool> run_start_;           // per half-edge: the first of a run of one direction
  std::vector<std::uint32_t> cycle_of_;
  std::vector<Cycle> cycles_;
  std::vector<std::uint32_t> outline_of_;
};

}  // namespace zelm::simcad::boundary
