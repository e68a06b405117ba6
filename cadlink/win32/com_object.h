#pragma once
// The IUnknown that every COM object of the programs shares: one reference count, the object
// deleted with the last reference, and QueryInterface answering IUnknown and the interfaces
// named, all with the one interface the object implements.

#include <windows.h>
#include <objbase.h>

namespace zelm {

// Derived derives from ComObject<Derived, Interface, kIids...>, implements Interface's own
// methods and starts with one reference, held by its creator. A private destructor needs
// ComObject as a friend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // released through IUnknown only
template <class Derived, class Interface, const IID&... kIids>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || ((iid == kIids) || ...)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(left);
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  LONG refs_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace zelm
