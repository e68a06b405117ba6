#pragma once
// The class object of the stand-in CAD: CoCreateInstance of its CLSID hands out the one
// application object of this process, as a single-document CAD does.

#include <windows.h>
#include <objbase.h>

namespace zelm::simcad {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ApplicationFactory final : public IClassFactory {
 public:
  // Keeps its own reference to `application`.
  explicit ApplicationFactory(IUnknown* application);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~ApplicationFactory();

  LONG refs_ = 1;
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
