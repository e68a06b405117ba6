#pragma once
// The program's COM message filter: incoming calls are accepted, a busy CAD's retry-later
// rejection is retried after a second without limit (until the user gives up, see
// command_input.h), every other rejection cancels the call, and the program's own window
// messages wait while a call into the CAD is under way; only its windows are painted.

#include <windows.h>
#include <objbase.h>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_object.h"

namespace zelm {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // released through IUnknown only
class TMessageFilter final : public ComObject<TMessageFilter, IMessageFilter, IID_IMessageFilter> {
 public:
  // Starts with one reference, held by its creator.
  TMessageFilter() = default;

  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                             LPINTERFACEINFO info) override;
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tickCount, DWORD rejectType) override;
  DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tickCount, DWORD pendingType) override;

  // Becomes the filter of the calling thread; keeps the one it replaces in FOldFilter.
  void RegisterFilter();
  // Puts FOldFilter back (none removes filtering).
  void RevokeFilter();

 private:
  friend class ComObject<TMessageFilter, IMessageFilter, IID_IMessageFilter>;
  ~TMessageFilter() = default;

  ComRef<IMessageFilter> FOldFilter;
};
#pragma GCC diagnostic pop

}  // namespace zelm
