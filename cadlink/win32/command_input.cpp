/*
 * Drops the user's clicks and keys aimed at a window while a command runs. The constructor
 * installs a thread hook on removed messages; the hook rewrites input for the window or its
 * children to WM_NULL and notes ESC as giving up. WaitBeforeRetry pumps messages between busy-CAD
 * retries and raises once the gate is given up, and BusyCadNotice tells the gate once per call.
 * All of them reach the gate through a per-thread pointer, so a gate must live on the thread it
 * guards.
 */
#include "cadlink/win32/command_input.h"

#include <string>

#include "cadlink/automation_error.h"
#include "cadlink/win32/com_errors.h"

namespace zelm {
namespace {

// Set by the constructor and cleared by the destructor; the static hook has no other way to reach
// its gate.
thread_local CommandInputGate* current = nullptr;

bool IsKey(UINT message) { return message >= WM_KEYDOWN && message <= WM_DEADCHAR; }  // not WM_SYSKEY*
bool IsMouse(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

}  // namespace

CommandInputGate::CommandInputGate(HWND window) : window_(window) {
  hook_ = SetWindowsHookExW(WH_GETMESSAGE, OnGetMessage, nullptr, GetCurrentThreadId());
  current = this;
}

CommandInputGate::~CommandInputGate() {
  // Runs before the unhook so that the drained messages still pass through Drops and an ESC among
  // them is noted.
  DropQueuedInput();
  if (hook_) UnhookWindowsHookEx(hook_);
  current = nullptr;
}

void CommandInputGate::DropQueuedInput() {
  // Taken through the hook, which notes ESC and empties them.
  MSG message;
  while (PeekMessageW(&message, window_, WM_KEYDOWN, WM_DEADCHAR, PM_REMOVE)) {
  }
  while (PeekMessageW(&message, window_, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

CommandInputGate* CommandInputGate::Current() { return current; }

bool CommandInputGate::Drops(const MSG& message) {
  if (!IsKey(message.message) && !IsMouse(message.message)) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  // ESC is noted yet still dropped, so it never reaches the window.
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) givenUp_ = true;
  return true;
}

// Sees every message that any loop of the thread takes from the queue, COM's and Wine's
// included, before it is dispatched; a dropped one becomes WM_NULL.
LRESULT CALLBACK CommandInputGate::OnGetMessage(int code, WPARAM wParam, LPARAM lParam) {
  // Only removals are judged, so a message that is merely peeked is left intact and judged once,
  // when it is taken.
  if (code == HC_ACTION && wParam == PM_REMOVE && current) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (current->Drops(*message)) message->message = WM_NULL;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WaitBeforeRetry(DWORD milliseconds) {
  CommandInputGate* gate = CommandInputGate::Current();
  if (!gate) {
    Sleep(milliseconds);
    return;
  }
  // For 1000 ms asked at tick 5000 the end is 6000; a message arriving at 5300 is pumped and the
  // wait resumes for the 700 ms left.
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    if (gate->GivenUp())
      throw AutomationError(RPC_E_SERVERCALL_RETRYLATER,
                            CallFailureText(RPC_E_SERVERCALL_RETRYLATER,
                                            "The user stopped waiting for the busy CAD (0x8001010A)"));
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // For the main loop; the wait goes on without the messages.
        PostQuitMessage(static_cast<int>(message.wParam));
        const ULONGLONG at = GetTickCount64();
        if (at < end) Sleep(static_cast<DWORD>(end - at));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

BusyCadNotice::~BusyCadNotice() {
  if (told_)
    if (CommandInputGate* gate = CommandInputGate::Current()) gate->NoticeBusyCad(false);
}

void BusyCadNotice::Wait(DWORD milliseconds) {
  if (!told_) {
    told_ = true;
    if (CommandInputGate* gate = CommandInputGate::Current()) gate->NoticeBusyCad(true);
  }
  WaitBeforeRetry(milliseconds);
}

}  // namespace zelm
