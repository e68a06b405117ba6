#pragma once
// The records the Z_ELMAR stages hand on to one another. A digit suffix marks whose value a
// field holds: 0 the picked polyline's, 1 the offset segment's, 2 the working copy that the
// corners trim.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/points.h"
#include "geometry/primitives.h"

namespace zelm {

// One segment of the picked polyline, in vertex order; exactly one of arcindex and
// lineindex is -1.
struct FLWPIndex {
  std::int32_t index = 0;       // the segment's first vertex
  std::int32_t arcindex = -1;   // position in the arc list
  std::int32_t lineindex = -1;  // position in the line list
};

struct FLineEnt {
  std::int32_t index = 0;
  FPoint2d stpt0{};
  FPoint2d stpt1{};
  FPoint2d stpt2{};
  FPoint2d edpt0{};
  FPoint2d edpt1{};
  FPoint2d edpt2{};
  bool revFlag = false;
};

// Stored counter-clockwise from stang to edang, whichever way the polyline runs along it.
struct FArcEnt {
  std::int32_t index = 0;
  FPoint2d center{};
  double hankei0 = 0;
  double hankei1 = 0;
  double stang0 = 0;
  double edang0 = 0;
  FPoint2d stpt0{};
  FPoint2d edpt0{};
  double stang1 = 0;
  double edang1 = 0;
  FPoint2d stpt1{};
  FPoint2d edpt1{};
  double stang2 = 0;
  double edang2 = 0;
  FPoint2d stpt2{};
  FPoint2d edpt2{};
  double dist = 0;
};

// One vertex of the offset polyline in the making.
struct FLWPoint {
  FPoint2d pt{};
  FPoint2d kijun{};  // the picked vertex a line's point was offset from; (0, 0) on arcs
  bool arcFlag = false;
  double bulge = 0;  // of the polyline segment that starts here
};

// The directions of an arc's ends (stang0 and edang0), taken once for the ends of the picked
// arc and again for those of its offset.
struct ArcEndDirections {
  Direction start, end;
};

// The picked polyline as every stage after acquisition sees it.
struct PickedOutline {
  std::vector<FLWPIndex> segments;
  std::vector<FLineEnt> lines;
  std::vector<FArcEnt> arcs;
  std::vector<ArcEndDirections> arcEnds;  // per arc
  bool counterClockwise = false;
  double diagonal = 0;  // of the vertices' bounding box: the length scale of the test rays
};

// The development log (Memo1): one progress line per step.
using DevelopmentLog = std::vector<std::string>;

}  // namespace zelm
