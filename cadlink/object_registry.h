#pragma once
// The platform's ProgID registry and table of running objects, as the CAD connection needs
// them: not registered (an error), not running (false), running (the application object).

#include <functional>
#include <map>
#include <string>

#include "cadlink/variant.h"

namespace zelm {

class ObjectRegistry {
 public:
  virtual ~ObjectRegistry() = default;
  // Raises CO_E_CLASSSTRING for a ProgID that is not registered.
  virtual bool IsRunning(const std::string& progId) = 0;
  // Raises for an unregistered ProgID, and MK_E_UNAVAILABLE when nothing of it runs.
  virtual Variant GetActiveObject(const std::string& progId) = 0;
};

// A registry inside the process: ProgIDs name classes, and a class may have one running
// instance, as a server registers it in the running-object table. ProgIDs are looked up
// without regard to letter case, as Windows does.
class InProcessRegistry : public ObjectRegistry {
 public:
  void RegisterProgId(const std::string& progId, const std::string& classId);
  void RegisterRunning(const std::string& classId, Variant object);
  void RevokeRunning(const std::string& classId);

  bool IsRunning(const std::string& progId) override;
  Variant GetActiveObject(const std::string& progId) override;

 private:
  const std::string& ClassOf(const std::string& progId) const;

  std::map<std::string, std::string> classes_;  // lower-cased ProgID -> class id
  std::map<std::string, Variant> running_;      // class id -> object
};

}  // namespace zelm
