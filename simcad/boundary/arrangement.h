#pragma once
// The planar arrangement of edges: every crossing, touching and overlap made a shared vertex,
// duplicates merged, and the faces traced as cycles of half-edges.

#include <cstdint>
#include <vector>

#include "simcad/boundary/edges.h"

namespace zelm::simcad::boundary {

// An edge of the arrangement between two vertices. Half-edge 2i runs from `from` to `to` with
// `bulge`, half-edge 2i + 1 runs back with -bulge. `curve` is the forward edge: its ends are the
// vertices, an arc keeps the centre and radius of the curve it was cut from.
struct Link {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  double bulge = 0.0;
  Edge curve;
};

struct Noded {
  std::vector<Vec2> vertices;
  std::vector<Link> links;
};

// Splits the edges at every point where they cross, touch or overlap and at every end that lies
// within eps of another edge; points within eps of each other become one vertex; edges that then
// join the same vertices along the same curve (within eps) are kept once. Candidate pairs come from
// a box tree, so the work is O(n log n) plus the crossings found.
Noded Node(const std::vector<Edge>& edges, double eps);

// The faces of a noded arrangement without its bridges (edges with one face on both sides:
// dangling lines and lines that only connect two figures). Each cycle walks a face's boundary
// with the face on its left: counter-clockwise (positive area) around a bounded face's outside,
// clockwise around the outline of a connected component as seen from the face that holds it.
class Faces {
 public:
  // eps: the distance within which Node merged points.
  Faces(Noded noded, double eps);

  struct Cycle {
    std::uint32_t first = 0;  // a half-edge on it
    double area = 0.0;        // signed
    std::uint32_t component = 0;
  };

  const std::vector<Vec2>& vertices() const { return vertices_; }
  const std::vector<Link>& links() const { return links_; }
  const std::vector<Cycle>& cycles() const { return cycles_; }
  std::uint32_t CycleOf(std::uint32_t half_edge) const { return cycle_of_[half_edge]; }
  std::uint32_t Next(std::uint32_t half_edge) const;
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
  void Build(double eps);

  std::vector<Vec2> vertices_;
  std::vector<Link> links_;
  std::vector<std::uint32_t> out_start_;  // per vertex, into out_
  std::vector<std::uint32_t> out_;        // outgoing half-edges, sorted around each vertex
  std::vector<double> out_angle_;         // their directions, one per run of tangent edges
  std::vector<double> wrap_from_;         // per vertex: directions above this count from -π
  std::vector<std::uint32_t> slot_;       // position of each half-edge in out_
  std::vector<std::uint32_t> cycle_of_;
  std::vector<Cycle> cycles_;
  std::vector<std::uint32_t> outline_of_;
};

}  // namespace zelm::simcad::boundary
