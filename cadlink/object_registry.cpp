/*
 * Keeps two maps: ProgID, lower-cased through LowerAscii, to class id, and class id to running
 * object. IsRunning and GetActiveObject both resolve the ProgID first, so an unregistered one
 * raises kInvalidClassString before the running table is looked at.
 */
#include "cadlink/object_registry.h"

#include "cadlink/member_table.h"

namespace zelm {

void InProcessRegistry::RegisterProgId(const std::string& progId, const std::string& classId) {
  classes_[LowerAscii(progId)] = classId;
}

void InProcessRegistry::RegisterRunning(const std::string& classId, Variant object) {
  // Registering again for a class replaces its object; ProgIDs that share a class id share that
  // one running object.
  running_[classId] = std::move(object);
}

void InProcessRegistry::RevokeRunning(const std::string& classId) { running_.erase(classId); }

const std::string& InProcessRegistry::ClassOf(const std::string& progId) const {
  const auto it = classes_.find(LowerAscii(progId));
  if (it == classes_.end()) throw AutomationError(hresult::kInvalidClassString, "Invalid class string: " + progId);
  return it->second;
}

bool InProcessRegistry::IsRunning(const std::string& progId) { return running_.count(ClassOf(progId)) != 0; }

Variant InProcessRegistry::GetActiveObject(const std::string& progId) {
  const auto it = running_.find(ClassOf(progId));
  if (it == running_.end())
    throw AutomationError(hresult::kUnavailable, "Operation unavailable: " + progId + " is not running");
  return it->second;
}

}  // namespace zelm
