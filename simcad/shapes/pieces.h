#pragma once
// The curve pieces every entity resolves to: lone points, straight segments and conic arcs.
// A conic arc c + u·cos t + v·sin t covers circles, arcs, bulges and ellipses alike, and stays
// one under any affine map, so block references with any scale keep their curves exact.

#include <optional>
#include <variant>
#include <vector>

#include "simcad/shapes/shape_types.h"
#include "simcad/shapes/transform.h"

namespace zelm::simcad {

struct Segment3 {
  Vec3 start;
  Vec3 end;
};

// t runs from start to start + sweep; 0 < sweep <= 2π. The direction of travel lives in u and v.
// A nearly straight bulge has its centre very far away, where c + u·cos t + v·sin t loses
// every digit of the small distances that matter; such a conic carries anchor, its exact
// point at start, and its points and extents are taken from there.
struct Conic3 {
  Vec3 center;
  Vec3 u;
  Vec3 v;
  double start = 0.0;
  double sweep = 0.0;
  std::optional<Vec3> anchor = std::nullopt;
};

using Piece = std::variant<Vec3, Segment3, Conic3>;

// Pieces that follow one another: a polyline, a curve, a single point.
struct Path {
  std::vector<Piece> pieces;
};

// The same pieces seen from above, in world XY.
struct Segment2 {
  Vec2 start;
  Vec2 end;
};

struct Conic2 {
  Vec2 center;
  Vec2 u;
  Vec2 v;
  double start = 0.0;
  double sweep = 0.0;
  std::optional<Vec2> anchor = std::nullopt;  // as for Conic3
};

using Piece2 = std::variant<Vec2, Segment2, Conic2>;

// The counter-clockwise sweep from start to end, in (0, 2π]: equal angles make a full turn,
// and so does an end a rounding (1e-6) past a whole turn from the start.
double SweepBetween(double start, double end);

// Whether angle lies on the sweep from start, whatever turn it is given in.
bool InSweep(double angle, double start, double sweep);

Vec3 PointAt(const Conic3& conic, double t);
Vec2 PointAt(const Conic2& conic, double t);
Vec2 StartOf(const Piece2& piece);
Vec2 EndOf(const Piece2& piece);

Piece Mapped(const Piece& piece, const Affine& map);
Piece2 ProjectXy(const Piece& piece);

// Exact: a conic's extreme along an axis k lies at t = atan2(v_k, u_k) and at that plus π.
Box3 PieceExtents(const Piece& piece);
Box3 Union(const Box3& a, const Box3& b);

// The piece's reach along a direction: the largest d·p over its points, as exact as
// PieceExtents (which is the reach along the axes).
double PieceReach(const Piece& piece, Vec3 direction);

// The parameters t where a·cos t + b·sin t = k: none, or two (equal at a tangent).
std::vector<double> CosSinSolutions(double a, double b, double k);

// Ends of neighbouring pieces computed two ways (a bulge arc's end, the next vertex) differ
// only by rounding: they are one vertex.
bool SameVertex(Vec2 a, Vec2 b);

// The largest distance from the centre of a plane conic: its semi-major axis.
double SemiMajor(const Conic2& conic);

// A circle or circular arc in the plane: equal, perpendicular u and v.
bool IsCircular(const Conic2& conic);

}  // namespace zelm::simcad
