// The automation server the cross-process tests start: a Probe in the running object table
// under the CLSID given on the command line, served until a client calls Quit (and lets go of
// it) or a minute passes, so that a failed test never leaves it behind for long.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <memory>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/tests/probe.h"

namespace {

constexpr ULONGLONG kLifetimeMs = 60000;
constexpr DWORD kLetGoMs = 5000;

// Incoming COM calls reach a single-threaded apartment as window messages.
void PumpUntil(const zelm::test::Probe& probe, ULONGLONG deadline) {
  while (!probe.quitRequested()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

int Serve(const char* clsidText) {
  try {
    const CLSID clsid = zelm::ClsidFromString(clsidText);
    const auto probe = std::make_shared<zelm::test::Probe>("server");
    const zelm::ComRef<IDispatch> adapter(zelm::DispatchAdapter::Create(probe));
    {
      const zelm::ActiveObjectRegistration registration(clsid, adapter.get());
      PumpUntil(*probe, GetTickCount64() + kLifetimeMs);
    }
    if (!probe->quitRequested()) {
      std::fprintf(stderr, "test server: no Quit within %llu ms\n", kLifetimeMs);
      return 4;
    }
    // The client that called Quit lets go once it has the answer.
    if (!zelm::WaitUntilOthersRelease(adapter.get(), 1, kLetGoMs))
      std::fprintf(stderr, "test server: still held %lu ms after Quit\n", kLetGoMs);
    return 0;
  } catch (const zelm::AutomationError& e) {
    std::fprintf(stderr, "test server: %s (0x%08lX)\n", e.what(), static_cast<unsigned long>(e.code()));
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelm_com_test_server {CLSID}\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  // Ends without CoUninitialize, like simcad.exe: a call still on its way could keep it waiting.
  return Serve(argv[1]);
}
