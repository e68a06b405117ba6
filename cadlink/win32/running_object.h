#pragma once
// Reaching a running COM server by ProgID through the running object table, and the
// server's side of it: putting an object into that table.

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "cadlink/object_registry.h"
#include "cadlink/variant.h"

namespace zelm {

// The running object registered for the ProgID's CLSID, as an Object Variant. Raises
// AutomationError with CO_E_CLASSSTRING when the ProgID is not registered and
// MK_E_UNAVAILABLE when no such object is running.
Variant GetActiveObjectByProgId(const std::string& progId);

// Whether an object for the ProgID's CLSID is running: any failure of the running-object
// request counts as not running. Raises for an unregistered ProgID.
bool IsObjectRunning(const std::string& progId);

// The platform's registry for the CAD connection: ProgIDs from the Windows registry,
// objects from the running object table.
class ComObjectRegistry final : public ObjectRegistry {
 public:
  bool IsRunning(const std::string& progId) override { return IsObjectRunning(progId); }
  Variant GetActiveObject(const std::string& progId) override { return GetActiveObjectByProgId(progId); }
};

CLSID ClsidFromProgId(const std::string& progId);
CLSID ClsidFromString(const std::string& text);  // "{xxxxxxxx-...}"
std::string ClsidText(const CLSID& clsid);

// Registers `object` as the running object of a class (strongly: the table keeps it
// alive) for the lifetime of this registration.
class ActiveObjectRegistration {
 public:
  ActiveObjectRegistration(const CLSID& clsid, IUnknown* object);
  ~ActiveObjectRegistration();
  ActiveObjectRegistration(const ActiveObjectRegistration&) = delete;
  ActiveObjectRegistration& operator=(const ActiveObjectRegistration&) = delete;

 private:
  DWORD cookie_ = 0;
};

// For a server that ends on a client's call (Quit): waits, serving the apartment's calls, until
// no one but the server holds `object` any more (`own` references), or `timeoutMs` has passed;
// false then. Under Wine the answer to a call leaves through another thread after the call has
// returned in the apartment, and it is lost when the process ends first; a client lets go of the
// object only once it has the answer. `object` must be this process's own, whose Release tells
// the references left.
bool WaitUntilOthersRelease(IUnknown* object, ULONG own, DWORD timeoutMs);

// Maps a ProgID to a CLSID for the current user while it lives (tests register their own
// servers with it). Writes HKEY_CURRENT_USER\Software\Classes, and HKEY_CLASSES_ROOT as
// well when CLSIDFromProgID does not read the former, as under Wine.
class ProgIdRegistration {
 public:
  ProgIdRegistration(std::string progId, const CLSID& clsid);
  ~ProgIdRegistration();
  ProgIdRegistration(const ProgIdRegistration&) = delete;
  ProgIdRegistration& operator=(const ProgIdRegistration&) = delete;

 private:
  void RemoveKeys() const;

  std::string progId_;
  bool classesRoot_ = false;  // also written to HKEY_CLASSES_ROOT
};

}  // namespace zelm
