#pragma once
// Counts how many pieces of an outline cross a line v = const within a stretch of u, for many
// such lines one after another, in O(log^2 n) each. u runs along the rays, v across them.
//
// Every piece runs monotonically across v, so a line v = const meets it at most once. The
// pieces sit in a segment tree over the v-ranges between their ends: each node holds the
// pieces that span its whole slab, sorted by u. Pieces that do not cross one another inside a
// slab keep that order throughout it, so the pieces a line meets beyond a given u form the
// tail of each node on the way from the root to the line's slab, found by binary search. A
// node whose pieces cross inside its slab (a self-crossing outline) is marked and answered by
// trying its pieces one by one.
//
// The count is of the pieces as plane curves. Where a piece passes close to the end of the
// stretch, the sort may not tell its side; Count lists such pieces, and Counted tells for any
// piece whether the count took it, so that a caller can replace the verdict on it.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelm {

// A piece monotonic across v, between v0 <= v1: straight from (u0, v0) to (u1, v1), or a half
// of the circle about (cu, cv) with radius r, the one with u >= cu (side +1) or u <= cu (-1).
// The u at either end is kept as given, so that pieces ending on one point meet there exactly.
// A piece with v0 = v1 is met by no line but its ends are found by EndsNear. Its ends reach
// one of two distances (Reaches), so that a piece fills one cache line.
struct RayPiece {
  double v0 = 0, v1 = 0;
  double u0 = 0, u1 = 0;
  double cu = 0, cv = 0, r = 0;
  std::int32_t segment = 0;  // what the piece belongs to, for the caller
  bool circle = false;
  std::int8_t side = 1;
  bool far0 = false, far1 = false;  // whether v0 and v1 reach the far distance, not the near one
};

// How near an end of a piece a line must pass for EndsNear to list the piece.
struct Reaches {
  double near = 0, far = 0;
  double Of(bool isFar) const { return isFar ? far : near; }
};

// u where the piece crosses v, for v0 <= v <= v1.
double UAcross(const RayPiece& p, double v);

class CrossingCountTree {
 public:
  // `touch`: how far apart two pieces may be computed at a slab's end and still count as
  // meeting there rather than crossing; above the rounding of UAcross.
  CrossingCountTree(std::vector<RayPiece> pieces, const Reaches& reaches, double touch);

  // One line v = const and the stretch low < u <= high along it.
  struct Query {
    double v = 0, low = 0, high = 0;
    std::int32_t leaf = -1;                        // the slab the line lies in; -1 outside every piece
    std::array<std::int32_t, 40> first{}, last{};  // per depth, in an ordered node: the counted run
    int count = 0;
  };

  // Counts the pieces the line meets at low < u <= high. Appends to `near` every piece met
  // within `window` of low or high, and with `everyCountedCircle` every circle piece counted.
  // A piece is appended at most once per node; a caller removes repeats.
  Query Count(double v, double low, double high, double window, bool everyCountedCircle,
              std::vector<std::int32_t>& near) const;

  // Appends every piece with an end within that end's reach of v, once for each such end.
  void EndsNear(double v, std::vector<std::int32_t>& pieces) const;

  // Whether the query counted the piece.
  bool Counted(const Query& q, std::int32_t piece) const;

  const RayPiece& Piece(std::int32_t i) const { return pieces_[static_cast<std::size_t>(i)]; }

 private:
  struct Placement {
    std::int32_t node, position;
  };

  std::int32_t NodeOnPath(std::int32_t leaf, int depth) const { return (leaves_ + leaf) >> (depth_ - depth); }
  void ListNear(std::int32_t begin, std::int32_t end, std::int32_t at, double v, double x, double window,
                std::vector<std::int32_t>& near) const;

  std::vector<RayPiece> pieces_;
  std::vector<double> ends_;  // the pieces' v0 and v1, sorted, each once; slab i is [ends_[i], ends_[i+1])
  std::vector<std::pair<double, std::int32_t>> sortedEnds_;  // v, 2 * piece + (0 at v0, 1 at v1)
  Reaches reaches_;
  double farthestReach_ = 0;
  std::int32_t slabs_ = 0;
  std::int32_t leaves_ = 1;  // slabs rounded up to a power of two; node 1 is the root, node n has 2n and 2n+1
  int depth_ = 0;
  std::vector<std::int32_t> nodeStart_;       // node n holds entries_[nodeStart_[n], nodeStart_[n+1])
  std::vector<std::int32_t> entries_;         // piece numbers, by u within each node
  std::vector<char> ordered_;                 // per node
  std::vector<std::int32_t> placementStart_;  // piece p lies at placements_[placementStart_[p] ...]
  std::vector<Placement> placements_;
};

}  // namespace zelm
