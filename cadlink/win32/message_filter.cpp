#include "cadlink/win32/message_filter.h"

#include "cadlink/automation_error.h"
#include "cadlink/cad_connection.h"

namespace zelm {

HRESULT STDMETHODCALLTYPE TMessageFilter::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
    *out = static_cast<IMessageFilter*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TMessageFilter::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE TMessageFilter::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

DWORD STDMETHODCALLTYPE TMessageFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) {
  return message_filter::HandleInComingCall();
}

DWORD STDMETHODCALLTYPE TMessageFilter::RetryRejectedCall(HTASK, DWORD, DWORD rejectType) {
  return static_cast<DWORD>(message_filter::RetryRejectedCall(rejectType));
}

DWORD STDMETHODCALLTYPE TMessageFilter::MessagePending(HTASK, DWORD, DWORD) { return message_filter::MessagePending(); }

void TMessageFilter::RegisterFilter() {
  IMessageFilter* old = nullptr;
  const HRESULT hr = CoRegisterMessageFilter(this, &old);
  if (FAILED(hr)) throw AutomationError(hr, "Cannot register the message filter");
  if (FOldFilter) FOldFilter->Release();
  FOldFilter = old;
}

void TMessageFilter::RevokeFilter() {
  IMessageFilter* mine = nullptr;
  CoRegisterMessageFilter(FOldFilter, &mine);
  if (mine) mine->Release();  // the reference COM held on this filter
  if (FOldFilter) FOldFilter->Release();
  FOldFilter = nullptr;
}

}  // namespace zelm
