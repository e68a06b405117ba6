#pragma once
// The connection to the target CAD application as a whole: which application (by ProgID),
// whether it runs, attaching to it, bringing its window forward, cancelling its command
// line and waiting until it is idle.

#include <cstdint>
#include <string>
#include <string_view>

#include "cadlink/desktop.h"
#include "cadlink/object_registry.h"
#include "cadlink/variant.h"

namespace zelm {

inline constexpr const char* kDefaultTargetProgId = "BricscadApp.AcadApplication";

// The maker a ProgID names, found by substring in the upper-cased ProgID, first hit wins.
enum class TargetBrand { AutoCad, BricsCad, ZwCad, PCad, Other };
TargetBrand BrandOf(std::string_view progId);
// Only this decides how the command line is cancelled.
bool IsAutoCad(std::string_view progId);

// ESC as text typed into the command line.
std::string EscapeText(int count);

class CadConnection {
 public:
  CadConnection(ObjectRegistry& registry, Desktop& desktop) : registry_(registry), desktop_(desktop) {}

  std::string TargetProgId = kDefaultTargetProgId;

  // Raises for an unregistered ProgID; false when the target is not running.
  bool IsTargetRunning();
  // The running application object; raises when it cannot be had.
  Variant AttachTarget();
  // Restores the CAD window from an icon and brings it to the foreground; returns its handle.
  WindowHandle ActivateCadWindow(const Variant& application);

  // Cancels what the CAD command line holds: synthesised keystrokes for AutoCAD (only when
  // its window has the foreground), ESC characters through SendCommand for every other target.
  void SendEscapes(const Variant& document, WindowHandle cadWindow, int count, int finalWaitMs);
  void CancelPrefix(const Variant& document, WindowHandle cadWindow, int finalWaitMs = 500) {
    SendEscapes(document, cadWindow, 2, finalWaitMs);
  }
  void CancelSuffix(const Variant& document, WindowHandle cadWindow) { SendEscapes(document, cadWindow, 4, 0); }

  // Polls the application's state object until it reports idle; errors end the wait quietly.
  void WaitUntilQuiescent(const Variant& application, int intervalMs);

 private:
  bool PollUntilQuiescent(const Variant& application, const char* stateMember, int intervalMs);

  ObjectRegistry& registry_;
  Desktop& desktop_;
};

// The answers of the program's COM message filter, as plain functions.
namespace message_filter {
inline constexpr std::uint32_t kServerCallIsHandled = 0;
inline constexpr std::uint32_t kServerCallRetryLater = 2;
inline constexpr std::uint32_t kPendingMsgWaitNoProcess = 1;

// Every incoming call is accepted.
inline std::uint32_t HandleInComingCall() { return kServerCallIsHandled; }
// A busy CAD's retry-later rejection is retried after a second, without limit; any other
// rejection cancels the call, so that it fails with an error.
inline std::int32_t RetryRejectedCall(std::uint32_t rejectType) {
  return rejectType == kServerCallRetryLater ? 1000 : -1;
}
// The program's own window messages wait while a call into the CAD is under way.
inline std::uint32_t MessagePending() { return kPendingMsgWaitNoProcess; }
}  // namespace message_filter

}  // namespace zelm
