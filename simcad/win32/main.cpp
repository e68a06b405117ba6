// simcad.exe: the stand-in CAD as a program of its own, serving its automation object model
// to other processes (see server_options.h for the command line).
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadlink/automation_error.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/running_object.h"
#include "simcad/application.h"
#include "simcad/dxf/utf8_path.h"
#include "simcad/win32/cad_window.h"
#include "simcad/win32/class_factory.h"
#include "simcad/win32/message_filter.h"
#include "simcad/win32/registration.h"
#include "simcad/win32/retry_later_gate.h"
#include "simcad/win32/server_application.h"
#include "simcad/win32/server_options.h"

namespace zelm::simcad {
namespace {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitBadDrawing = 3 };

// How long the closing program waits for its clients to let go of the application.
constexpr DWORD kLetGoMs = 3000;

std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; argv && i < count; ++i) args.push_back(Utf8FromWide(argv[i]));
  LocalFree(argv);
  return args;
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

void Complain(const std::string& text) { std::fprintf(stderr, "simcad: %s\n", text.c_str()); }

// Writes the drawing and the report the options ask for; returns the exit code.
int Finish(const ServerOptions& options, SimCadApplication& cad, const ServerApplication& server) {
  std::optional<std::string> error;
  if (options.saveOnExit) {
    try {
      cad.ActiveDocument().SaveAs(PathFromUtf8(*options.saveOnExit));
    } catch (const std::exception& e) {
      error = "cannot write " + *options.saveOnExit + ": " + e.what();
      Complain(*error);
    }
  }
  if (options.report) {
    std::ofstream file(PathFromUtf8(*options.report), std::ios::binary);
    server.WriteReport(file, error);
    file.close();
    if (!file) {
      Complain("cannot write " + *options.report);
      return kExitFailure;
    }
  }
  return error ? kExitFailure : kExitOk;
}

int Serve(const ServerOptions& options) {
  CadWindow window;
  const HWND hwnd = window.handle();
  const auto cad = SimCadApplication::Create(nullptr, reinterpret_cast<WindowHandle>(hwnd));
  if (options.drawing) {
    try {
      cad->ActiveDocument().Open(PathFromUtf8(*options.drawing));
    } catch (const std::exception& e) {
      Complain("cannot read " + *options.drawing + ": " + e.what());
      return kExitBadDrawing;
    }
  }
  for (const std::string& input : options.inputs) cad->Script().Push(input);

  // Quit answers first and closes afterwards, as the window's close box would.
  const auto server = std::make_shared<ServerApplication>(cad, [hwnd] { PostMessageW(hwnd, WM_CLOSE, 0, 0); });
  server->MarkStart();
  ComRef<IDispatch> application(DispatchAdapter::Create(server));
  if (options.retryLaterSeconds > 0.0)
    application = ComRef<IDispatch>(
        RetryLaterGate::Create(application.get(), static_cast<DWORD>(options.retryLaterSeconds * 1000.0)));
  const ComRef<ServerMessageFilter> filter(new ServerMessageFilter(
      [&window] { window.RefreshSoon(); }, static_cast<DWORD>(options.delayCallsSeconds * 1000.0),
      [&window] { return window.Prompting(); }));
  const MessageFilterRegistration filterRegistration(filter.get());
  const CLSID clsid = ClsidFromString(SimCadApplication::kClassId);
  if (options.promptTimeoutSeconds)
    window.SetPromptTimeout(static_cast<DWORD>(std::lround(*options.promptTimeoutSeconds * 1000.0)));
  // A drawing saved on exit anyway needs no question before closing.
  window.SetAskBeforeClosing(!options.saveOnExit);
  window.Show(*cad);
  {
    const ComRef<IClassFactory> factory(new ApplicationFactory(application.get()));
    const ClassObjectRegistration classObject(clsid, factory.get());
    const ActiveObjectRegistration runningObject(clsid, application.get());
    RunMessageLoop();
  }
  const int result = Finish(options, *cad, *server);
  // The client that called Quit lets go of the application once it has the answer; those that
  // still hold it then learn that it is gone instead of waiting.
  WaitUntilOthersRelease(application.get(), 1, kLetGoMs);
  CoDisconnectObject(application.get(), 0);
  return result;
}

int Main() {
  ServerOptions options;
  try {
    options = ParseServerArguments(Arguments());
  } catch (const std::invalid_argument& e) {
    Complain(e.what());
    return kExitUsage;
  }
  try {
    switch (options.action) {
      case ServerOptions::Action::Register: RegisterServer(ExecutablePath()); return kExitOk;
      case ServerOptions::Action::Unregister: UnregisterServer(); return kExitOk;
      case ServerOptions::Action::Serve: break;
    }
  } catch (const AutomationError& e) {
    Complain(e.what());
    return kExitFailure;
  }
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    Complain("COM cannot start");
    return kExitFailure;
  }
  int result = kExitFailure;
  try {
    result = Serve(options);
  } catch (const AutomationError& e) {
    Complain(e.what());
  }
  // No CoUninitialize: the program ends here, and ending frees all that COM holds. Uninitialising
  // waits for every call still on its way to the apartment, which no longer takes calls; under
  // Wine a late release (from the running object table, say) then kept the server from ever
  // ending after Quit.
  return result;
}

}  // namespace
}  // namespace zelm::simcad

int main() { return zelm::simcad::Main(); }
