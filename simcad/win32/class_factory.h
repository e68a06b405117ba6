#pragma once
// The class object of the stand-in CAD: CoCreateInstance of its CLSID hands out the one
// application object of this process, as a single-document CAD does.

#include <windows.h>
#include <objbase.h>

#include "cadlink/win32/com_object.h"

namespace zelm::simcad {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ApplicationFactory final : public ComObject<ApplicationFactory, IClassFactory, IID_IClassFactory> {
 public:
  // Keeps its own reference to `application`.
  explicit ApplicationFactory(IUnknown* application);

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  friend class ComObject<ApplicationFactory, IClassFactory, IID_IClassFactory>;
  ~ApplicationFactory();

  IUnknown* application_;
};
#pragma GCC diagnostic pop

// Makes the class object known to COM for other processes while it lives.
class ClassObjectRegistration {
 public:
  ClassObjectRegistration(const CLSID& clsid, IUnknown* factory);
  ~ClassObjectRegistration();
  ClassObjectRegistration(const ClassObjectRegistration&) = delete;
  ClassObjectRegistration& operator=(const ClassObjectRegistration&) = delete;

 private:
  DWORD cookie_ = 0;
};

}  // namespace zelm::simcad
