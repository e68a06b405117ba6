/*
 * Decides for each call COM delivers to the thread whether it runs: IDispatch calls are told to
 * retry later while busy reports true, and are otherwise delayed, announced and accepted. The
 * registration swaps the filter in for the thread and puts the earlier one back on destruction.
 */
#include "simcad/win32/message_filter.h"

#include "cadlink/automation_error.h"

namespace zelm::simcad {

ServerMessageFilter::ServerMessageFilter(std::function<void()> onCall, DWORD delayMs, std::function<bool()> busy)
    : onCall_(std::move(onCall)), delayMs_(delayMs), busy_(std::move(busy)) {}

DWORD STDMETHODCALLTYPE ServerMessageFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO info) {
  const bool automation = info && info->iid == IID_IDispatch;
  // A refused call returns before onCall, so a call that never runs does not start a refresh.
  if (automation && busy_ && busy_()) return SERVERCALL_RETRYLATER;
  if (automation && delayMs_ > 0) Sleep(delayMs_);
  if (onCall_) onCall_();
  return SERVERCALL_ISHANDLED;
}

DWORD STDMETHODCALLTYPE ServerMessageFilter::RetryRejectedCall(HTASK, DWORD, DWORD) { return static_cast<DWORD>(-1); }

DWORD STDMETHODCALLTYPE ServerMessageFilter::MessagePending(HTASK, DWORD, DWORD) { return PENDINGMSG_WAITDEFPROCESS; }

MessageFilterRegistration::MessageFilterRegistration(IMessageFilter* filter) {
  const HRESULT hr = CoRegisterMessageFilter(filter, previous_.put());
  if (FAILED(hr)) throw AutomationError(hr, "Cannot register the message filter");
}

MessageFilterRegistration::~MessageFilterRegistration() {
  // Putting the earlier filter back hands the thread's reference to ours out into mine, and
  // releasing mine balances it.
  ComRef<IMessageFilter> mine;  // the reference the thread held on the filter
  CoRegisterMessageFilter(previous_.get(), mine.put());
}

}  // namespace zelm::simcad
