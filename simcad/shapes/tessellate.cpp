#include "simcad/shapes/tessellate.h"

#include <algorithm>
#include <cmath>

#include "simcad/shapes/vec_math.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

// Ends of segments and lone points are vertices as given; conic points are computed. Where
// they meet, the given vertex wins, and a path that returns to its start closes exactly.
class Chain {
 public:
  void Add(Vec2 point, bool given) {
    if (points_.empty() || !SameVertex(points_.back(), point)) {
      points_.push_back(point);
    } else if (given) {
      points_.back() = point;
    }
  }

  std::vector<Vec2> Take() {
    if (points_.size() > 2 && SameVertex(points_.front(), points_.back())) {
      points_.back() = points_.front();
    }
    return std::move(points_);
  }

 private:
  std::vector<Vec2> points_;
};

}  // namespace

int ChordCount(const Conic2& conic, double chordTolerance) {
  const double radius = SemiMajor(conic);
  if (!std::isfinite(conic.sweep) || !std::isfinite(radius)) return 1;  // a broken record
  const double turns = conic.sweep / kTwoPi;
  const int fewest = std::max(1, static_cast<int>(std::ceil(turns * kMinChordsPerTurn - 1e-9)));
  if (radius == 0.0) return fewest;
  if (!(chordTolerance > 0.0)) return kMaxChordsPerCurve;
  // A chord over the angle step strays radius·(1 - cos(step/2)) at most: an affine image of
  // a circle strays no more than the circle of its semi-major axis.
  const double step = 2.0 * std::acos(std::max(0.0, 1.0 - chordTolerance / radius));
  const double needed = std::ceil(conic.sweep / step);
  return std::clamp(static_cast<int>(std::min(needed, double{kMaxChordsPerCurve})), fewest, kMaxChordsPerCurve);
}

std::vector<Vec2> ConicPoints(const Conic2& conic, double chordTolerance) {
  const int chords = ChordCount(conic, chordTolerance);
  std::vector<Vec2> points;
  points.reserve(static_cast<std::size_t>(chords) + 1);
  for (int i = 0; i < chords; ++i) {
    points.push_back(PointAt(conic, conic.start + conic.sweep * i / chords));
  }
  points.push_back(conic.sweep >= kTwoPi ? points.front() : PointAt(conic, conic.start + conic.sweep));
  return points;
}

std::vector<Vec2> TessellatePath(const Path& path, double chordTolerance) {
  Chain chain;
  for (const Piece& piece : path.pieces) {
    const Piece2 flat = ProjectXy(piece);
    if (const auto* conic = std::get_if<Conic2>(&flat)) {
      for (const Vec2 point : ConicPoints(*conic, chordTolerance)) chain.Add(point, false);
    } else {
      chain.Add(StartOf(flat), true);
      chain.Add(EndOf(flat), true);
    }
  }
  return chain.Take();
}

std::vector<std::vector<Vec2>> Tessellate(const Entity& entity, const Drawing& drawing, double chordTolerance) {
  std::vector<std::vector<Vec2>> polylines;
  for (const Path& path : Outline(ToWorld(entity, drawing))) {
    polylines.push_back(TessellatePath(path, chordTolerance));
  }
  return polylines;
}

}  // namespace zelm::simcad
