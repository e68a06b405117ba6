#pragma once
// One open drawing: its model space, utility, selection sets, command line and file.

#include <memory>

#include "cadlink/variant.h"
#include "simcad/objects/session.h"

namespace zelm::simcad {

Variant MakeDocumentObject(const std::shared_ptr<Session>& session, const std::shared_ptr<OpenDocument>& document);

}  // namespace zelm::simcad
