#pragma once
// The two curves the arrangement is made of, straight segments and circular arcs, and the
// distance and crossing computations between them.

#include <vector>

#include "simcad/shapes/pieces.h"

namespace zelm::simcad::boundary {

// A segment from start to end, or an arc about center turning from start_angle by sweep
// (counter-clockwise when positive). Arcs never turn more than half a circle, so that no edge
// closes on itself and every arc is one bulge.
struct Edge {
  Vec2 start;
  Vec2 end;
  bool arc = false;
  Vec2 center;
  double radius = 0.0;
  double start_angle = 0.0;
  double sweep = 0.0;
};

// The pieces as edges: points dropped, circular arcs split into halves or less, ellipses and
// elliptical arcs replaced by chords that stay within `chord_tolerance` of the curve. Pieces
// with coordinates that are not finite, or a sweep that is not positive, are dropped too.
std::vector<Edge> EdgesOf(const std::vector<Piece2>& pieces, double chord_tolerance);

// The edge from a to b with the given bulge (tan of a quarter of the signed turn).
Edge EdgeFromBulge(Vec2 a, Vec2 b, double bulge);

// The same curve travelled the other way.
Edge Reversed(const Edge& edge);

// Exact, for arcs of at most half a circle (as every edge here is).
Box2 BoxOf(const Edge& edge);

// Length of a segment, absolute turn of an arc: the range of the edge's parameter.
double ParamRange(const Edge& edge);

Vec2 PointAtParam(const Edge& edge, double param);

// Unit direction of travel at a parameter.
Vec2 TangentAt(const Edge& edge, double param);

struct Foot {
  double param = 0.0;
  Vec2 point;
  double distance = 0.0;
};

// The point of the edge nearest to p.
Foot NearestOn(const Edge& edge, Vec2 p);

// Its distance alone, without trigonometry (an arc of at most half a circle).
double DistanceTo(const Edge& edge, Vec2 p);

// Where the curves of a and b cross or touch, away from nothing: each point lies within eps of
// both edges. Overlapping collinear or co-circular edges give no points here (their ends do the
// splitting). A tangency within eps gives its one touching point. A crossing from which both
// curves run within eps of each other to an end where they meet is left to that end.
void Crossings(const Edge& a, const Edge& b, double eps, std::vector<Vec2>& out);

// The signed area between an edge from a to b with this bulge and its chord: positive when the
// arc lies right of the chord (a bulge that turns counter-clockwise).
double BulgeSegmentArea(Vec2 a, Vec2 b, double bulge);

}  // namespace zelm::simcad::boundary
