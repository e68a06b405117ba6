#include "cadlink/win32/message_filter.h"

#include <utility>

#include "cadlink/automation_error.h"
#include "cadlink/cad_connection.h"
#include "cadlink/win32/command_input.h"

namespace zelm {

DWORD STDMETHODCALLTYPE TMessageFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) {
  return message_filter::HandleInComingCall();
}

DWORD STDMETHODCALLTYPE TMessageFilter::RetryRejectedCall(HTASK, DWORD, DWORD rejectType) {
  const CommandInputGate* gate = CommandInputGate::Current();
  if (gate && gate->GivenUp()) return static_cast<DWORD>(-1);  // cancelled: the call fails
  return static_cast<DWORD>(message_filter::RetryRejectedCall(rejectType));
}

DWORD STDMETHODCALLTYPE TMessageFilter::MessagePending(HTASK, DWORD, DWORD) {
  if (CommandInputGate* gate = CommandInputGate::Current()) {
    // The user's input to the window is dropped (ESC gives up waiting), and the windows
    // are painted; everything else waits for the call to end.
    gate->DropQueuedInput();
    MSG message;
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
      DispatchMessageW(&message);
  }
  return message_filter::MessagePending();
}

void TMessageFilter::RegisterFilter() {
  ComRef<IMessageFilter> old;
  const HRESULT hr = CoRegisterMessageFilter(this, old.put());
  if (FAILED(hr)) throw AutomationError(hr, "Cannot register the message filter");
  FOldFilter = std::move(old);
}

void TMessageFilter::RevokeFilter() {
  ComRef<IMessageFilter> mine;  // the reference COM held on this filter
  CoRegisterMessageFilter(FOldFilter.get(), mine.put());
  FOldFilter = {};
}

}  // namespace zelm
