// What the commands cost across processes: runs Z_ELMAR, OUTLINE-2 and E_RECT through the
// main window's portable form, over COM, against simcad.exe started anew for every run with a
// generated drawing, and prints per run the wall time, the part of it spent in the commands'
// fixed sleeps, the automation calls and member-name lookups made, and the members called
// most.
//
//   com_call_bench.exe [SIZE]...      (default 1000 10000)
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/tests/desktop_driver.h"
#include "app/zelm_form.h"
#include "cadlink/cad_connection.h"
#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/win32_desktop.h"

namespace {

using namespace zelm;
using namespace zelm::test;

constexpr const char* kProgId = "SimCad.Application";

// The Windows desktop without a main window of its own; it adds up the commands' sleeps and
// prints a message box's text instead of waiting for someone to close it.
class BenchDesktop final : public Desktop {
 public:
  int slept_ms = 0;

  WindowHandle MainWindow() const override { return win_.MainWindow(); }
  WindowState MainWindowState() const override { return win_.MainWindowState(); }
  void SetMainWindowState(WindowState state) override { win_.SetMainWindowState(state); }
  bool IsIconic(WindowHandle window) const override { return win_.IsIconic(window); }
  void Restore(WindowHandle window) override { win_.Restore(window); }
  WindowHandle ForegroundWindow() const override { return win_.ForegroundWindow(); }
  void SetForegroundWindow(WindowHandle window) override { win_.SetForegroundWindow(window); }
  void PressEscape() override { win_.PressEscape(); }
  void Sleep(int milliseconds) override {
    slept_ms += std::max(milliseconds, 0);
    win_.Sleep(milliseconds);
  }
  MessageResult ShowMessage(std::string_view text, std::string_view, MessageIcon, MessageButtons) override {
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    return MessageResult::Ok;
  }
  void ProcessMessages() override { win_.ProcessMessages(); }
  ScreenSize Screen() const override { return win_.Screen(); }
  fs::path ExecutableFolder() const override { return win_.ExecutableFolder(); }

 private:
  Win32Desktop win_;
};

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

std::string DxfOf(const std::string& entities) {
  return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// n circles of radius 6 on a grid of pitch 10: each overlaps its four neighbours.
std::string CircleGrid(int n) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
  std::ostringstream out;
  for (int i = 0; i < n; ++i)
    out << "0\nCIRCLE\n8\n0\n10\n" << (i % columns) * 10 << "\n20\n" << (i / columns) * 10 << "\n30\n0\n40\n6\n";
  return DxfOf(out.str());
}

// One closed polyline of n straight segments, a regular polygon of radius 1000.
std::string Polygon(int n) {
  std::ostringstream out;
  out << "0\nLWPOLYLINE\n8\n0\n90\n" << n << "\n70\n1\n";
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    out << "10\n" << Number(1000.0 * std::cos(a)) << "\n20\n" << Number(1000.0 * std::sin(a)) << "\n";
  }
  return DxfOf(out.str());
}

// The middle of the polygon's first side.
std::string PolygonPick(int n) {
  const double a = 2.0 * std::numbers::pi / n;
  return "pick " + Number(500.0 * (1.0 + std::cos(a))) + "," + Number(500.0 * std::sin(a));
}

struct Run {
  const char* command = "";
  int size = 0;
  const char* unit = "";
  double ms = 0;
  int sleptMs = 0;
  ComCallTally tally;
  int added = 0;
  std::string error;
};

int ModelSpaceCount() {
  return GetActiveObjectByProgId(kProgId).Get("ActiveDocument").Get("ModelSpace").Get("Count").ToInt();
}

Run Measure(const fs::path& work, const fs::path& simcad, const char* command, int size) {
  const bool zElmar = std::string(command) == "Z_ELMAR";
  Run run;
  run.command = command;
  run.size = size;
  run.unit = zElmar ? "vertices" : "circles";
  const fs::path drawing = work / (std::string(command) + "-" + std::to_string(size) + ".dxf");
  WriteFile(drawing, zElmar ? Polygon(size) : CircleGrid(size));
  const std::string input = zElmar ? PolygonPick(size) : "select all";
  Program cad(simcad, {"--drawing", drawing.string(), "--input", input}, work);
  if (!WaitFor([] { return IsObjectRunning(kProgId); }, std::chrono::seconds(120)))
    throw std::runtime_error("simcad.exe did not come up");

  ComObjectRegistry registry;
  BenchDesktop desktop;
  CadConnection connection(registry, desktop);
  TZELM_Form form(connection, desktop);
  form.TargetProgId() = kProgId;
  form.Edit1.Text = "5";
  form.Edit2.Text = "10";
  form.CheckBox3.Checked = form.CheckBox4.Checked = form.CheckBox5.Checked = false;
  const int before = ModelSpaceCount();

  ComCalls() = {};
  const auto start = std::chrono::steady_clock::now();
  if (zElmar) form.Button23Click();
  else if (std::string(command) == "OUTLINE-2") form.Button32Click();
  else form.Button30Click();
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.tally = ComCalls();
  run.sleptMs = desktop.slept_ms;
  run.error = form.LastDiscardedError().value_or("");
  run.added = ModelSpaceCount() - before;

  GetActiveObjectByProgId(kProgId).Call("Quit");
  if (!cad.Exited(std::chrono::seconds(60))) cad.Kill();
  return run;
}

std::string TopMembers(const ComCallTally& tally) {
  std::vector<std::pair<std::uint64_t, std::string>> byCount;
  for (const auto& [member, n] : tally.calls) byCount.emplace_back(n, member);
  std::sort(byCount.rbegin(), byCount.rend());
  std::string text;
  for (std::size_t i = 0; i < byCount.size() && i < 4; ++i)
    text += (i ? " " : "") + byCount[i].second + "=" + std::to_string(byCount[i].first);
  return text;
}

int Bench(const std::vector<int>& sizes) {
  const fs::path simcad = HereFolder() / "simcad.exe";
  const fs::path work = HereFolder() / "com-call-bench";
  fs::create_directories(work);
  if (RunHostProgram("\"" + simcad.string() + "\" /RegServer") != 0)
    throw std::runtime_error("simcad.exe /RegServer failed");
  std::printf("%-10s %7s %-9s %10s %9s %9s %8s %6s  %s\n", "command", "size", "of", "wall ms", "sleep ms", "calls",
              "lookups", "added", "most called");
  bool allMade = true;
  for (const char* command : {"E_RECT", "Z_ELMAR", "OUTLINE-2"}) {
    for (const int size : sizes) {
      const Run r = Measure(work, simcad, command, size);
      std::printf("%-10s %7d %-9s %10.0f %9d %9llu %8llu %6d  %s\n", r.command, r.size, r.unit, r.ms, r.sleptMs,
                  static_cast<unsigned long long>(r.tally.TotalCalls()),
                  static_cast<unsigned long long>(r.tally.nameLookups), r.added, TopMembers(r.tally).c_str());
      if (!r.error.empty()) std::printf("    ended by: %s\n", r.error.c_str());
      std::fflush(stdout);
      allMade = allMade && r.error.empty() && r.added > 0;
    }
  }
  RunHostProgram("\"" + simcad.string() + "\" /UnregServer");
  return allMade ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  if (std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 3; })) {
    std::fprintf(stderr, "usage: com_call_bench [SIZE]...  (each at least 3)\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int result = 1;
  try {
    result = Bench(sizes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "com_call_bench: %s\n", e.what());
  }
  CoUninitialize();
  return result;
}
