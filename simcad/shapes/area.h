#pragma once
// The Area property of curves, as the object model reports it.

#include <optional>

#include "simcad/drawing.h"

namespace zelm::simcad {

// Circle: πr². Arc: the segment between the arc and its chord. Ellipse: πab when full, else
// the part between the arc and its chord. Polylines (closed or not: an open one counts as
// closed by the chord from its last vertex to its first, whose bulge is then ignored): the
// absolute enclosed area with bulge segments; a 3-D polyline by the size of its vector area
// (exact when it is planar). nullopt for kinds without an Area property: lines, points,
// texts, block references and entities of other kinds.
std::optional<double> Area(const Entity& entity);

}  // namespace zelm::simcad
