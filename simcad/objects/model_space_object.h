#pragma once
// The model space: its entities, and the methods that add lines, circles, arcs and polylines.

#include <memory>

#include "cadlink/variant.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {

Variant MakeModelSpaceObject(std::shared_ptr<SimDocument> doc);

}  // namespace zelm::simcad
