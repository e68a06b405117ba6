#pragma once
// The utility object: the user's answers to prompts for points and entities.

#include <memory>

#include "cadlink/variant.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {

Variant MakeUtilityObject(std::shared_ptr<Session> session, std::shared_ptr<SimDocument> doc);

}  // namespace zelm::simcad
