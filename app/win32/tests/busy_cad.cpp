// A CAD for the test of one that dies during a command: the stand-in CAD's application in
// the running object table under the CLSID given (and nowhere else, so that killing it leaves
// no registration behind but that table's entry), answering "retry later" for BUSY_MS from the
// first automation call on, with scripted answers. It serves until killed or two minutes pass.
//
//   zelm_busy_cad.exe {CLSID} BUSY_MS DRAWING [INPUT]...
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/running_object.h"
#include "simcad/application.h"
#include "simcad/win32/retry_later_gate.h"

namespace {

constexpr ULONGLONG kLifetimeMs = 120000;

int Serve(int argc, char** argv) {
  const CLSID clsid = zelm::ClsidFromString(argv[1]);
  const auto cad = zelm::simcad::SimCadApplication::Create();
  cad->ActiveDocument().Open(argv[3]);
  for (int i = 4; i < argc; ++i) cad->Script().Push(argv[i]);
  zelm::ComRef<IDispatch> application(zelm::DispatchAdapter::Create(cad));
  const DWORD busyMs = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  if (busyMs > 0)
    application = zelm::ComRef<IDispatch>(zelm::simcad::RetryLaterGate::Create(application.get(), busyMs));
  const zelm::ActiveObjectRegistration registration(clsid, application.get());
  const ULONGLONG end = GetTickCount64() + kLifetimeMs;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zelm_busy_cad {CLSID} BUSY_MS DRAWING [INPUT]...\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int result = 1;
  try {
    result = Serve(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelm_busy_cad: %s\n", e.what());
  }
  // Ends without CoUninitialize, like simcad.exe: a call still on its way could keep it waiting.
  return result;
}
