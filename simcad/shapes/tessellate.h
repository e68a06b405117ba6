#pragma once
// Chords in world XY standing in for an entity's curves.

#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/pieces.h"
#include "simcad/shapes/shape_types.h"

namespace zelm::simcad {

inline constexpr int kMaxChordsPerCurve = 4096;
inline constexpr int kMinChordsPerTurn = 8;

// Chords for a conic so that none strays more than chordTolerance from the curve, at least
// kMinChordsPerTurn per full turn (at least one), at most kMaxChordsPerCurve. A tolerance that
// is not positive asks for the most.
int ChordCount(const Conic2& conic, double chordTolerance);

// The conic's chord ends from its start to its end; a full turn ends exactly where it starts.
std::vector<Vec2> ConicPoints(const Conic2& conic, double chordTolerance);

// One polyline per path (a lone point gives a single vertex). Vertices closer than rounding
// are merged; a path that returns to its start ends exactly there.
std::vector<Vec2> TessellatePath(const Path& path, double chordTolerance);

// Block references expanded in full (ExpansionLimit past kMaxExpandedPieces); texts as their
// outline (see TextOutline).
std::vector<std::vector<Vec2>> Tessellate(const Entity& entity, const Drawing& drawing, double chordTolerance);

}  // namespace zelm::simcad
