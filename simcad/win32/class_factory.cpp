/*
 * Hands the one application object to every CoCreateInstance. The factory holds a reference on it
 * for its own lifetime and answers each request by querying that object for the asked interface.
 * The registration publishes the factory to other processes from its construction until its
 * destruction.
 */
#include "simcad/win32/class_factory.h"

#include "cadlink/automation_error.h"

namespace zelm::simcad {

ApplicationFactory::ApplicationFactory(IUnknown* application) : application_(application) { application_->AddRef(); }

ApplicationFactory::~ApplicationFactory() { application_->Release(); }

HRESULT STDMETHODCALLTYPE ApplicationFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Aggregation is refused because the factory hands out an object that already exists, and that
  // object cannot take an outer unknown.
  if (outer) return CLASS_E_NOAGGREGATION;
  return application_->QueryInterface(iid, out);
}

// The server's life is its window's, not its clients'.
HRESULT STDMETHODCALLTYPE ApplicationFactory::LockServer(BOOL) { return S_OK; }

ClassObjectRegistration::ClassObjectRegistration(const CLSID& clsid, IUnknown* factory) {
  const HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  if (FAILED(hr)) throw AutomationError(hr, "Cannot register the class object");
}

ClassObjectRegistration::~ClassObjectRegistration() { CoRevokeClassObject(cookie_); }

}  // namespace zelm::simcad
