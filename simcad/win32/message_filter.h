#pragma once
// The server's COM message filter: it tells the window that an automation call came in, so
// that the picture follows the drawing while clients change it, and turns automation calls
// away while a prompt waits for the user, as a CAD busy with its user does. For tests of
// clients it can also hold every automation call for a while before it runs, as a CAD waiting
// for a user at a prompt does, so that a test can end the server in the middle of a call.

#include <windows.h>
#include <objbase.h>

#include <functional>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_object.h"

namespace zelm::simcad {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ServerMessageFilter final : public ComObject<ServerMessageFilter, IMessageFilter, IID_IMessageFilter> {
 public:
  // Every incoming call is accepted, and `onCall` learns of it before it runs (it must not
  // change the drawing). Automation (IDispatch) calls first wait delayMs; while `busy` holds
  // (the user is answering a prompt) they are told to retry later instead.
  ServerMessageFilter(std::function<void()> onCall, DWORD delayMs, std::function<bool()> busy = {});

  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                             LPINTERFACEINFO info) override;
  // The server makes no outgoing calls of its own but the ones a client asks for while it
  // waits; those are never retried and wait in the default way.
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tickCount, DWORD rejectType) override;
  DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tickCount, DWORD pendingType) override;

 private:
  std::function<void()> onCall_;
  DWORD delayMs_;
  std::function<bool()> busy_;
};
#pragma GCC diagnostic pop

// Installs a filter for the calling thread while it lives, and puts the earlier one back.
class MessageFilterRegistration {
 public:
  explicit MessageFilterRegistration(IMessageFilter* filter);
  ~MessageFilterRegistration();
  MessageFilterRegistration(const MessageFilterRegistration&) = delete;
  MessageFilterRegistration& operator=(const MessageFilterRegistration&) = delete;

 private:
  ComRef<IMessageFilter> previous_;
};

}  // namespace zelm::simcad
