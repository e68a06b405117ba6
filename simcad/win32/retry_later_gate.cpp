/*
 * Wraps an application object's IDispatch so that name lookups and invocations fail with
 * RPC_E_SERVERCALL_RETRYLATER for a window that opens at the first such call. Type information and
 * any interface the gate does not answer itself go straight to the wrapped object.
 */
#include "simcad/win32/retry_later_gate.h"

namespace zelm::simcad {

IDispatch* RetryLaterGate::Create(IDispatch* inner, DWORD busyMs) { return new RetryLaterGate(inner, busyMs); }

RetryLaterGate::RetryLaterGate(IDispatch* inner, DWORD busyMs) : inner_(inner), busyMs_(busyMs) { inner_->AddRef(); }

RetryLaterGate::~RetryLaterGate() { inner_->Release(); }

HRESULT STDMETHODCALLTYPE RetryLaterGate::QueryInterface(REFIID iid, void** out) {
  const HRESULT own = ComObject::QueryInterface(iid, out);
  // When the gate does not answer an interface, the inner object's answer is returned, so `out`
  // then points at the inner object and not at the gate.
  return own == E_NOINTERFACE ? inner_->QueryInterface(iid, out) : own;
}

// Type information is not gated and does not start the busy clock.
HRESULT STDMETHODCALLTYPE RetryLaterGate::GetTypeInfoCount(UINT* count) { return inner_->GetTypeInfoCount(count); }

HRESULT STDMETHODCALLTYPE RetryLaterGate::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  return inner_->GetTypeInfo(index, locale, info);
}

bool RetryLaterGate::Busy() {
  const ULONGLONG now = GetTickCount64();
  // The clock starts at the first gated call, not at creation. With busyMs 2000 and a first call
  // at tick 5000, calls are rejected until tick 7000. With busyMs 0, busyUntil_ equals now and
  // nothing is rejected.
  if (busyUntil_ == 0) busyUntil_ = now + busyMs_;
  return now < busyUntil_;
}

HRESULT STDMETHODCALLTYPE RetryLaterGate::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                                        DISPID* ids) {
  if (Busy()) return RPC_E_SERVERCALL_RETRYLATER;
  return inner_->GetIDsOfNames(iid, names, count, locale, ids);
}

HRESULT STDMETHODCALLTYPE RetryLaterGate::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (Busy()) return RPC_E_SERVERCALL_RETRYLATER;
  return inner_->Invoke(id, iid, locale, flags, params, result, exception, argError);
}

}  // namespace zelm::simcad
