#pragma once
// The selection sets of one drawing, by name.

#include <memory>

#include "cadlink/variant.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {

Variant MakeSelectionSetsObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner);

}  // namespace zelm::simcad
