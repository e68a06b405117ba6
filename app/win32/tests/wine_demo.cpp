// The strip beside the stand-in CAD, for people to watch: starts simcad.exe with the example
// drawing and scripted answers, starts zelm3.exe beside its window, presses the four command
// buttons in turn and says what each created and deleted, takes a screenshot of both windows,
// closes both (the CAD saves the drawing) and says where everything went.
//
//   zelm3_demo.exe HOST_OUTPUT_FOLDER
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "app/win32/strip_ids.h"
#include "app/win32/tests/desktop_driver.h"
#include "app/win32/tests/png_writer.h"
#include "cadlink/win32/running_object.h"

namespace {

using namespace zelm;
using namespace zelm::test;

struct Step {
  int button;
  const char* name;
};

// The handles of the CAD's model space, asked between commands.
std::set<std::string> ModelSpaceHandles() {
  const Variant modelSpace = GetActiveObjectByProgId("SimCad.Application").Get("ActiveDocument").Get("ModelSpace");
  std::set<std::string> handles;
  const int count = modelSpace.Get("Count").ToInt();
  for (int i = 0; i < count; ++i) handles.insert(modelSpace.Call("Item", i).Get("Handle").ToString());
  return handles;
}

// The handles once the model space has stayed the same for a second: under Wine the strip
// can come back from OUTLINE-2 before the command has drawn its outline.
std::set<std::string> SettledHandles() {
  std::set<std::string> last = ModelSpaceHandles();
  for (int i = 0; i < 60; ++i) {
    Sleep(1000);
    std::set<std::string> now = ModelSpaceHandles();
    if (now == last) break;
    last = std::move(now);
  }
  return last;
}

int Demo(const std::string& hostOutput) {
  const fs::path out = FromHostPath(hostOutput);
  const fs::path simcad = FromHostPath(ZELM_SIMCAD_EXE);
  const fs::path strip = out / "strip";
  fs::create_directories(strip);
  // A copy left by an earlier run goes first: copy_file's overwrite fails under Wine.
  fs::remove(strip / "zelm3.exe");
  fs::copy_file(HereFolder() / "zelm3.exe", strip / "zelm3.exe");
  WriteFile(strip / "TargetCAD_APIVersion.txt", "SimCad (stand-in)\tSimCad.Application\r\n");

  if (RunHostProgram("\"" + simcad.string() + "\" /RegServer") != 0)
    throw std::runtime_error("simcad.exe /RegServer failed");
  Program cad(simcad,
              {"--drawing", FromHostPath(ZELM_EXAMPLE_DRAWING).string(), "--input", "select all", "--input",
               "pick 60,0", "--input", "select handles 34", "--input", "select handles 35", "--save-on-exit",
               (out / "drawing.dxf").string(), "--report", (out / "report.json").string()},
              out);
  if (!WaitFor([] { return IsObjectRunning("SimCad.Application"); }, 30s))
    throw std::runtime_error("simcad.exe did not start");
  HWND cadWindow = FindWindowOf(cad.Id(), L"", 10s);
  RECT cadRect{};
  GetWindowRect(cadWindow, &cadRect);

  // The strip to the right of the CAD window.
  WriteFile(strip / "zelm3.ini", "[Form]\r\nLeft=" + std::to_string(cadRect.right + 8) +
                                     "\r\nTop=" + std::to_string(cadRect.top) +
                                     "\r\n[TargetCad]\r\nProgId=SimCad.Application\r\n[ZELM]\r\ndist=5\r\ndeg=10\r\n");
  Program zelm3(strip / "zelm3.exe", {}, strip);
  HWND main = FindWindowOf(zelm3.Id(), L"TZELM_Form", 30s);
  if (!main) throw std::runtime_error("zelm3.exe did not start");

  const Step steps[] = {{strip::kButton30, "E_RECT (select all)"},
                        {strip::kButton23, "Z_ELMAR (pick 60,0, distance 5)"},
                        {strip::kButton32, "OUTLINE-2 (select the hole 34, 10 degrees)"},
                        {strip::kButton28, "OUTLINE (select the hole 35)"}};
  for (const Step& step : steps) {
    Sleep(800);
    const std::set<std::string> before = ModelSpaceHandles();
    const bool ran = ClickAndWaitForCommand(main, GetDlgItem(main, step.button), 5s, 60s);
    const std::set<std::string> after = SettledHandles();
    const auto notIn = [](const std::set<std::string>& a, const std::set<std::string>& b) {
      return std::count_if(a.begin(), a.end(), [&](const std::string& h) { return !b.count(h); });
    };
    std::printf("%-45s %s: %d created, %d deleted\n", step.name, ran ? "ran" : "did nothing",
                static_cast<int>(notIn(after, before)), static_cast<int>(notIn(before, after)));
  }

  SetCursorPos(0, 0);
  Sleep(800);
  RECT stripRect{};
  GetWindowRect(main, &stripRect);
  RECT both{};
  UnionRect(&both, &cadRect, &stripRect);
  both.left = std::max(0L, both.left);
  both.top = std::max(0L, both.top);
  both.right = std::min<LONG>(GetSystemMetrics(SM_CXSCREEN), both.right);
  both.bottom = std::min<LONG>(GetSystemMetrics(SM_CYSCREEN), both.bottom);
  const Screenshot shot = CaptureScreen(both);
  WritePng(out / "screenshot.png", shot.width, shot.height, shot.pixels);

  PostMessageW(main, WM_CLOSE, 0, 0);
  zelm3.Exited(30s);
  PostMessageW(cadWindow, WM_CLOSE, 0, 0);
  const bool saved = cad.Exited(30s) && cad.ExitCode() == 0;
  RunHostProgram("\"" + simcad.string() + "\" /UnregServer");
  std::printf("drawing:    %s/drawing.dxf\nreport:     %s/report.json\nscreenshot: %s/screenshot.png\n",
              hostOutput.c_str(), hostOutput.c_str(), hostOutput.c_str());
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelm3_demo HOST_OUTPUT_FOLDER\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int result = 1;
  try {
    result = Demo(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelm3_demo: %s\n", e.what());
  }
  CoUninitialize();
  return result;
}
