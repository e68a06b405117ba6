#pragma once
// Exposes any object of the layer to COM as an IDispatch, so that COM clients (the tests,
// and the stand-in CAD's automation server) can call it late-bound. An object that tells its
// interface (Dispatch::Members) is answered as a type library would: its type information,
// and the member ids that interface fixes.

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "cadlink/member_table.h"
#include "cadlink/variant.h"
#include "cadlink/win32/com_object.h"

namespace zelm {

// Answered only by DispatchAdapter. It has no proxy, so only objects in the caller's own
// apartment answer it: a proxy of another process's adapter does not.
// {7C1A5E3D-2B94-4F60-9A8E-5D3C1F0B7A26}
inline constexpr IID kDispatchAdapterIid = {
    0x7c1a5e3d, 0x2b94, 0x4f60, {0x9a, 0x8e, 0x5d, 0x3c, 0x1f, 0x0b, 0x7a, 0x26}};

// COM interfaces have no virtual destructor by design: an object deletes itself in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class DispatchAdapter final : public ComObject<DispatchAdapter, IDispatch, IID_IDispatch, kDispatchAdapterIid> {
 public:
  // A new adapter holding one reference, which the caller owns.
  static IDispatch* Create(DispatchPtr inner);
  // The wrapped object when `object` is one of this apartment's adapters, else null.
  static DispatchPtr InnerOf(IUnknown* object);

  // One for an object that tells its interface, else none.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  // The interface's ids, and DISP_E_UNKNOWNNAME for a name it lacks; an object that does not
  // tell its interface gives every name an id, and a member it lacks fails only when invoked.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

 private:
  friend class ComObject<DispatchAdapter, IDispatch, IID_IDispatch, kDispatchAdapterIid>;
  explicit DispatchAdapter(DispatchPtr inner);
  ~DispatchAdapter() = default;

  DISPID IdOf(const std::string& name);
  // The member of an id given out, or null.
  const std::string* NameOf(DISPID id) const;

  DispatchPtr inner_;
  const InterfaceMembers* interface_;            // none: ids as names are first asked
  std::unordered_map<std::string, DISPID> ids_;  // by lower-case name
  std::vector<std::string> names_;               // names_[id - 1] as first asked
};
#pragma GCC diagnostic pop

}  // namespace zelm
