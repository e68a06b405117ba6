#include "simcad/win32/message_filter.h"

#include "cadlink/automation_error.h"

namespace zelm::simcad {

ServerMessageFilter::ServerMessageFilter(HWND window, UINT notification, DWORD delayMs, std::function<bool()> busy)
    : window_(window), notification_(notification), delayMs_(delayMs), busy_(std::move(busy)) {}

HRESULT STDMETHODCALLTYPE ServerMessageFilter::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
    *out = static_cast<IMessageFilter*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ServerMessageFilter::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE ServerMessageFilter::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

DWORD STDMETHODCALLTYPE ServerMessageFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO info) {
  const bool automation = info && info->iid == IID_IDispatch;
  if (automation && busy_ && busy_()) return SERVERCALL_RETRYLATER;
  if (automation && delayMs_ > 0) Sleep(delayMs_);
  PostMessageW(window_, notification_, 0, 0);
  return SERVERCALL_ISHANDLED;
}

DWORD STDMETHODCALLTYPE ServerMessageFilter::RetryRejectedCall(HTASK, DWORD, DWORD) { return static_cast<DWORD>(-1); }

DWORD STDMETHODCALLTYPE ServerMessageFilter::MessagePending(HTASK, DWORD, DWORD) { return PENDINGMSG_WAITDEFPROCESS; }

MessageFilterRegistration::MessageFilterRegistration(IMessageFilter* filter) {
  const HRESULT hr = CoRegisterMessageFilter(filter, &previous_);
  if (FAILED(hr)) throw AutomationError(hr, "Cannot register the message filter");
}

MessageFilterRegistration::~MessageFilterRegistration() {
  IMessageFilter* mine = nullptr;
  CoRegisterMessageFilter(previous_, &mine);
  if (mine) mine->Release();
  if (previous_) previous_->Release();
}

}  // namespace zelm::simcad
