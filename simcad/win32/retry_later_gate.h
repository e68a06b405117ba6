#pragma once
// For tests of clients: an application object that answers "retry later", as a CAD busy
// with a command does. From the first automation call on, GetIDsOfNames and Invoke return
// RPC_E_SERVERCALL_RETRYLATER for the time given, then pass everything on.
//
// The code comes back as the call's own result rather than through a message filter's
// SERVERCALL_RETRYLATER, which Wine accepts but ignores (it runs the call anyway); a client
// sees the same HRESULT either way.

#include <windows.h>
#include <oleauto.h>

#include "cadlink/win32/com_object.h"

namespace zelm::simcad {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RetryLaterGate final : public ComObject<RetryLaterGate, IDispatch, IID_IDispatch> {
 public:
  // A new gate holding one reference, which the caller owns; it keeps its own reference to
  // `inner`. Interfaces other than IUnknown and IDispatch are the inner object's, so the
  // bridge still recognises its own object behind the gate.
  static IDispatch* Create(IDispatch* inner, DWORD busyMs);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

 private:
  friend class ComObject<RetryLaterGate, IDispatch, IID_IDispatch>;
  RetryLaterGate(IDispatch* inner, DWORD busyMs);
  ~RetryLaterGate();
  bool Busy();

  IDispatch* inner_;
  DWORD busyMs_;
  ULONGLONG busyUntil_ = 0;  // 0: no automation call has come yet
};
#pragma GCC diagnostic pop

}  // namespace zelm::simcad
