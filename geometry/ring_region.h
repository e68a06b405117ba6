#pragma once
// Where points, boxes and paths lie against the region that one closed ring of straight and
// arc pieces encloses (a closed polyline's vertices with their bulges): inside it, on the ring
// within a tolerance, or outside. The region is everything the ring surrounds, by the even-odd
// rule; what lies in a hole that other rings would cut out of it is inside.
//
// Points within the tolerance of the ring are on it; every other point is decided by the
// crossings of one axis-parallel ray, counted half-open at the pieces' ends, so that a ray
// through a vertex or along an arc's top is neither lost nor counted twice. Rays run across the
// ring's shorter side and meet only the pieces of their own strip of an index, so that long
// or crowded rings cost little per query.

#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "geometry/points.h"
#include "geometry/strip_index.h"

namespace zelm {

// A ring vertex and the bulge of the piece from it to the next one: the tangent of a quarter of
// the arc's sweep, positive counter-clockwise, 0 for a straight piece.
struct BulgeVertex {
  FPoint2d point{};
  double bulge = 0;
};

// A piece of a ring: straight, or an arc about `centre` from the direction `start` (radians) by
// `sweep`, counter-clockwise when positive.
struct RingPiece {
  FPoint2d from{}, to{};
  bool straight = true;
  FPoint2d centre{};
  double radius = 0, start = 0, sweep = 0;
};

enum class RingPlace { Outside, On, Inside };

class RingRegion {
 public:
  // The last vertex joins the first. tol is the width of "on" and must lie well above the
  // rounding of the coordinates; an arc that strays less than tol from its chord is taken as
  // its chord. Vertices with a coordinate that is not finite are left out, and a bulge that is
  // not finite counts as straight.
  RingRegion(const std::vector<BulgeVertex>& ring, double tol);

  RingPlace Locate(const FPoint2d& p) const;
  RingPlace Locate(const TAcadPoint& p) const { return Locate(FPoint2d{p.x, p.y}); }
  // Of a box that is not empty. Inside: every point of the box is inside or within tol of the
  // region; Outside: none is more than tol inside it; On: the ring runs through the box more
  // than tol from its edges.
  RingPlace Locate(const Box& box) const;

  // Whether all of the path from `from` to `to`, straight or the arc of `bulge`, lies inside the
  // region or within tol of it. The path is cut where it meets the ring, and every stretch
  // between two meetings lies wholly on one side: its middle decides.
  bool Covers(const FPoint2d& from, const FPoint2d& to, double bulge) const;

 private:
  // Rays run along x of the stored pieces: when the ring is wider than high, x and y are
  // swapped (and the bulges negated, the mirror turning arcs the other way).
  FPoint2d Stored(const FPoint2d& p) const { return swapped_ ? FPoint2d{p[1], p[0]} : p; }
  bool Encloses(const FPoint2d& stored) const;
  RingPlace LocateStored(const FPoint2d& stored) const;

  double tol_;
  bool swapped_ = false;
  double reach_ = 0;  // the stored pieces' greatest x
  std::vector<RingPiece> pieces_;
  StripIndex rows_;
};

}  // namespace zelm
