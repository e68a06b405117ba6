#pragma once
// A CAD application busy with a command of its own answers calls with "retry later". The
// message filter asks COM to retry such a call after a second, but Wine's COM never asks
// the filter, so the bridge retries those calls itself, once a second and without limit,
// unless the user gives up waiting (see command_input.h).

#include <windows.h>

#include "cadlink/win32/command_input.h"

namespace zelm {

inline constexpr DWORD kRetryLaterIntervalMs = 1000;

inline bool IsRetryLater(HRESULT hr) { return hr == RPC_E_SERVERCALL_RETRYLATER; }

// Runs `call` until it answers anything but retry-later.
template <class Call>
HRESULT RetryWhileBusy(Call&& call) {
  BusyCadNotice notice;
  for (;;) {
    const HRESULT hr = call();
    if (!IsRetryLater(hr)) return hr;
    notice.Wait(kRetryLaterIntervalMs);
  }
}

}  // namespace zelm
