#pragma once
// The user's input to a window while one of its commands runs. A command runs inside the
// window's click handler, and messages still flow meanwhile: Wine's COM dispatches them while
// a call into the CAD waits, and so does the wait before a busy CAD is asked again. A click
// or key meant for the window must neither act then nor be replayed once the command is
// over; ESC among them, or closing the window, asks to stop waiting for a busy CAD.

#include <windows.h>

#include <functional>

namespace zelm {

class CommandInputGate {
 public:
  // From now on this thread drops the mouse and key input meant for `window` and its
  // controls. Window-frame input (moving, minimising, closing the window) goes through.
  explicit CommandInputGate(HWND window);
  // Drops what is still queued for the window, then lets input through again.
  ~CommandInputGate();
  CommandInputGate(const CommandInputGate&) = delete;
  CommandInputGate& operator=(const CommandInputGate&) = delete;

  // Stops the waits for a busy CAD: the call waiting raises, which ends the command.
  void GiveUp() { givenUp_ = true; }
  bool GivenUp() const { return givenUp_; }

  // Told true when a call first meets a busy CAD and false once the CAD has taken it, so
  // that the window can say what it waits for.
  void OnBusyCad(std::function<void(bool waiting)> notice) { busyNotice_ = std::move(notice); }
  void NoticeBusyCad(bool waiting) {
    if (busyNotice_) busyNotice_(waiting);
  }

  // Drops the key and mouse input queued for the window now, noting ESC among it.
  void DropQueuedInput();

  // The gate of the command running on this thread, if any.
  static CommandInputGate* Current();

 private:
  static LRESULT CALLBACK OnGetMessage(int code, WPARAM wParam, LPARAM lParam);
  // Whether the message is input to drop; notes ESC.
  bool Drops(const MSG& message);

  HWND window_;
  HHOOK hook_ = nullptr;
  bool givenUp_ = false;
  std::function<void(bool)> busyNotice_;
};

// Waits `milliseconds` before a call that the CAD answered "retry later" goes out again.
// While a command's gate is up, the thread's windows are painted meanwhile, and a user who
// has given up ends the wait with an error; without one the thread just sleeps.
void WaitBeforeRetry(DWORD milliseconds);

// Around the retries of one call: tells the gate that the CAD is busy when the first retry
// is due, and that it is not once the call is over.
class BusyCadNotice {
 public:
  BusyCadNotice() = default;
  ~BusyCadNotice();
  BusyCadNotice(const BusyCadNotice&) = delete;
  BusyCadNotice& operator=(const BusyCadNotice&) = delete;
  // Waits before the next retry, see WaitBeforeRetry.
  void Wait(DWORD milliseconds);

 private:
  bool told_ = false;
};

}  // namespace zelm
