// The Windows side of the package tests, run under Wine in the prefix the download was unpacked
// into. It reports what Windows itself reads from the unpacked programs; the host side
// (package_test.py) judges the report.
//
//   package_probe version EXE...
//       per executable, the version resource as Explorer's properties read it and the number
//       of icons in it, as lines "NAME: KEY=VALUE"
//   package_probe run FOLDER DRAWING HOST_OUT
//       registers FOLDER\simcad.exe, starts it on DRAWING, starts FOLDER\zelm3.exe from another
//       working folder, reports both windows' titles, saves a screenshot of both, presses E_RECT
//       (the CAD answers "select all"), closes both and reports their exit codes; the CAD
//       leaves the drawing and its report in HOST_OUT
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/win32/strip_ids.h"
#include "app/win32/tests/desktop_driver.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"
#include "packaging/desktop_shots.h"

namespace {

using namespace zelm;
using namespace zelm::test;

void Line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Utf8Argument(int i) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string arg = i < count ? Utf8FromWide(argv[i]) : std::string();
  LocalFree(argv);
  return arg;
}

// Program arguments are UTF-8; a path's string() would be the ANSI code page.
std::string Utf8(const fs::path& path) { return Utf8FromWide(path.wstring()); }

std::string Dotted(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
         std::to_string(LOWORD(low));
}

int ReportVersion(const fs::path& exe) {
  const std::string name = Utf8(exe.filename());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  std::vector<BYTE> data(size);
  if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, data.data())) {
    Line(name + ": no version resource");
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    Line(name + ": fixed FileVersion=" + Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    Line(name + ": fixed ProductVersion=" + Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
  }
  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length))
    length = 0;
  for (UINT t = 0; t < length / sizeof(Translation); ++t) {
    wchar_t block[16];
    swprintf(block, 16, L"%04x%04x", translations[t].language, translations[t].codePage);
    for (const wchar_t* key : {L"ProductName", L"FileVersion", L"ProductVersion", L"FileDescription",
                               L"OriginalFilename", L"LegalCopyright"}) {
      const std::wstring query = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + key;
      wchar_t* value = nullptr;
      UINT chars = 0;
      if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) && value)
        Line(name + ": " + Utf8FromWide(block) + " " + Utf8FromWide(key) + "=" + Utf8FromWide(value));
    }
  }
  const UINT icons = ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0);
  Line(name + ": icons=" + std::to_string(icons));
  return 0;
}

int RunBoth(const fs::path& folder, const fs::path& drawing, const std::string& hostOut) {
  const fs::path out = FromHostPath(hostOut);
  const fs::path simcad = folder / "simcad.exe";
  // Anywhere but the programs' folder: they must find their files beside themselves.
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const fs::path elsewhere(windows);

  Program registration(simcad, {"/RegServer"}, elsewhere);
  if (!registration.Exited(60s)) throw std::runtime_error("simcad.exe /RegServer did not end");
  Line("simcad /RegServer exit=" + std::to_string(registration.ExitCode()));

  Program cad(simcad,
              {"--drawing", Utf8(drawing), "--input", "select all", "--save-on-exit", Utf8(out / "drawing.dxf"),
               "--report", Utf8(out / "report.json")},
              elsewhere);
  if (!WaitFor([] { return IsObjectRunning("SimCad.Application"); }, 60s))
    throw std::runtime_error("simcad.exe did not come up");
  HWND cadWindow = FindWindowOf(cad.Id(), L"", 30s);
  if (!cadWindow) throw std::runtime_error("simcad.exe shows no window");
  Line("simcad window=" + TextOf(cadWindow));

  Program zelm3(folder / "zelm3.exe", {}, elsewhere);
  HWND strip = FindWindowOf(zelm3.Id(), L"TZELM_Form", 60s);
  if (!strip) throw std::runtime_error("zelm3.exe shows no window");
  Line("zelm3 window=" + TextOf(strip));

  const Screenshot shot = CaptureWindows({cadWindow, strip}, out / "both-windows.png");
  Line("screenshot=" + std::to_string(shot.width) + "x" + std::to_string(shot.height));

  const bool ran = ClickAndWaitForCommand(strip, GetDlgItem(strip, strip::kButton30), 10s, 60s);
  Line(std::string("E_RECT ") + (ran ? "ran" : "did nothing"));
  PostMessageW(strip, WM_CLOSE, 0, 0);
  Line(zelm3.Exited(30s) ? "zelm3 exit=" + std::to_string(zelm3.ExitCode()) : "zelm3 did not exit");
  PostMessageW(cadWindow, WM_CLOSE, 0, 0);
  Line(cad.Exited(30s) ? "simcad exit=" + std::to_string(cad.ExitCode()) : "simcad did not exit");
  Program unregistration(simcad, {"/UnregServer"}, elsewhere);
  unregistration.Exited(60s);
  return 0;
}

}  // namespace

int main(int argc, char**) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int result = 2;
  try {
    const std::string action = Utf8Argument(1);
    if (action == "version" && argc >= 3) {
      result = 0;
      for (int i = 2; i < argc; ++i) result |= ReportVersion(fs::path(WideFromUtf8(Utf8Argument(i))));
    } else if (action == "run" && argc == 5) {
      result = RunBoth(fs::path(WideFromUtf8(Utf8Argument(2))), fs::path(WideFromUtf8(Utf8Argument(3))),
                       Utf8Argument(4));
    } else {
      std::fprintf(stderr, "usage: package_probe version EXE... | run FOLDER DRAWING HOST_OUT\n");
    }
  } catch (const std::exception& e) {
    Line(std::string("error: ") + e.what());
    result = 1;
  }
  CoUninitialize();
  return result;
}
