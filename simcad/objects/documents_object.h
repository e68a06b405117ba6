#pragma once
// The open drawings of the application.

#include <memory>

#include "cadlink/variant.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {

Variant MakeDocumentsObject(const std::shared_ptr<Session>& session);

}  // namespace zelm::simcad
