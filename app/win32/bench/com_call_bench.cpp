// What the commands cost across processes, beside the least that a call across processes
// costs on the same machine and Wine.
//
// 1. The floor: floor_server.exe, the least automation server, called from a least client
//    (IDispatch::Invoke with the member's id known): a double in and out, an array of
//    doubles, a new object handed out and released. Once plain, once with the program's
//    message filter registered and its command input gate up (and the server's filter).
// 2. The stand-in CAD, simcad.exe, answering Count, Item(i), GetBoundingBox, Coordinates
//    and GetBulge through the program's own COM bridge, in rounds taken in turn with the
//    floor's, so that both see the same load.
// 3. E_RECT, Z_ELMAR and OUTLINE-2 through the main window's portable form against
//    simcad.exe started anew for every run with a generated drawing: wall time, the part of
//    it spent in the commands' fixed sleeps, automation calls and member-name lookups, and
//    the floor measured again just before.
//
// Besides the tables it prints one "name: value" line per figure, for scripts.
//
//   com_call_bench.exe [SIZE]...      (default 1000 10000)
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/tests/desktop_driver.h"
#include "app/zelm_form.h"
#include "cadlink/cad_connection.h"
#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/command_input.h"
#include "cadlink/win32/message_filter.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/win32_desktop.h"

namespace {

using namespace zelm;
using namespace zelm::test;

constexpr const char* kProgId = "SimCad.Application";
constexpr int kRounds = 9;
constexpr int kCallsPerRound = 300;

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

// The program as it is while one of its commands runs: its message filter registered and the
// input to its window held back by the command's gate.
class CommandState {
 public:
  CommandState() {
    window_ = CreateWindowExW(0, L"STATIC", L"com_call_bench", WS_OVERLAPPED, 0, 0, 100, 40, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    filter_ = new TMessageFilter;
    filter_->RegisterFilter();
    gate_.emplace(window_);
  }
  ~CommandState() {
    gate_.reset();
    filter_->RevokeFilter();
    filter_->Release();
    DestroyWindow(window_);
  }
  CommandState(const CommandState&) = delete;
  CommandState& operator=(const CommandState&) = delete;

 private:
  HWND window_ = nullptr;
  TMessageFilter* filter_ = nullptr;
  std::optional<CommandInputGate> gate_;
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
std::string CircleGridEntities(int n) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
  std::ostringstream out;
  for (int i = 0; i < n; ++i)
    out << "0\nCIRCLE\n8\n0\n10\n" << (i % columns) * 10 << "\n20\n" << (i / columns) * 10 << "\n30\n0\n40\n6\n";
  return out.str();
}

// One closed polyline of n straight segments, a regular polygon of radius 1000.
std::string PolygonEntity(int n) {
  std::ostringstream out;
  out << "0\nLWPOLYLINE\n8\n0\n90\n" << n << "\n70\n1\n";
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    out << "10\n" << Number(1000.0 * std::cos(a)) << "\n20\n" << Number(1000.0 * std::sin(a)) << "\n";
  }
  return out.str();
}

// The middle of the polygon's first side.
std::string PolygonPick(int n) {
  const double a = 2.0 * std::numbers::pi / n;
  return "pick " + Number(500.0 * (1.0 + std::cos(a))) + "," + Number(500.0 * std::sin(a));
}

// The processor time a process has used, as Linux counts it (in steps of 10 ms), read through
// Wine's view of the host's files: Wine's own process times do not tell the processes of the
// other side apart, and Wine's server, which every call passes through, is no Windows process.
class HostCpu {
 public:
  // The first host process whose command line holds `command` and whose environment holds
  // `environment` (when not empty); none when there is no such process.
  static std::optional<HostCpu> Find(const std::string& command, const std::string& environment = {}) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("Z:/proc", error)) {
      const std::string pid = entry.path().filename().string();
      if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      if (Contents(entry.path() / "cmdline").find(command) == std::string::npos) continue;
      if (!environment.empty() && Contents(entry.path() / "environ").find(environment) == std::string::npos) continue;
      return HostCpu(entry.path() / "stat");
    }
    return std::nullopt;
  }
  double Ms() const {
    // Fields 14 and 15, user and system time in clock ticks of 10 ms, follow the name in
    // parentheses, which may hold spaces.
    const std::string stat = Contents(stat_);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14) ticks += std::atof(field.c_str());
    return ticks * 10.0;
  }

 private:
  explicit HostCpu(fs::path stat) : stat_(std::move(stat)) {}
  static std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  fs::path stat_;
};

std::string WinePrefixEnvironment() {
  wchar_t prefix[1024];
  const DWORD n = GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
  return n > 0 && n < 1024 ? "WINEPREFIX=" + Utf8FromWide(std::wstring_view(prefix, n)) : std::string();
}

// The processor time of the three parties to a call: this process, the server's, Wine's. (The
// host's files are opened by Wine's server, so "self" there is not this process.)
struct CpuWatch {
  std::optional<HostCpu> client, server, wine;
  std::array<double, 3> Now() const {
    const auto ms = [](const std::optional<HostCpu>& p) { return p ? p->Ms() : 0.0; };
    return {ms(client), ms(server), ms(wine)};
  }
};

CpuWatch WatchServer(const std::string& command) {
  const std::string prefix = WinePrefixEnvironment();
  return CpuWatch{HostCpu::Find("com_call_bench.exe", prefix), HostCpu::Find(command, prefix),
                  HostCpu::Find("wineserver", prefix)};
}

// The per-call means of a number of rounds, and the processor time the three parties spent on
// them (only their sum over all rounds says something, at steps of 10 ms).
struct PerCall {
  std::vector<double> rounds;
  std::array<double, 3> cpuMs{};
  int calls = 0;
  double Min() const { return *std::min_element(rounds.begin(), rounds.end()); }
  double Median() const {
    std::vector<double> sorted = rounds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double Cpu(int party) const { return cpuMs[static_cast<std::size_t>(party)] / calls; }
};

// Times `calls` calls; the round is kept in `into` unless it only warms up.
void TimeRound(const std::function<void(int)>& call, int calls, const CpuWatch& cpu, PerCall* into) {
  const std::array<double, 3> cpu0 = cpu.Now();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) call(i);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!into) return;
  const std::array<double, 3> cpu1 = cpu.Now();
  into->rounds.push_back(ms / calls);
  for (std::size_t i = 0; i < 3; ++i) into->cpuMs[i] += cpu1[i] - cpu0[i];
  into->calls += calls;
}

// A process started for the benchmark, ended however the benchmark ends.
std::unique_ptr<Program> Start(const fs::path& exe, const std::vector<std::string>& args, const fs::path& folder) {
  return std::make_unique<Program>(exe, args, folder);
}

// --- The floor ---------------------------------------------------------------------------

class FloorClient {
 public:
  FloorClient(const fs::path& folder, bool serverFilter) {
    if (FAILED(CoCreateGuid(&clsid_))) throw std::runtime_error("CoCreateGuid failed");
    clsidText_ = ClsidText(clsid_);
    std::vector<std::string> args{clsidText_};
    if (serverFilter) args.push_back("--filter");
    server_ = Start(folder / "floor_server.exe", args, folder);
    if (!WaitFor([&] { return Connect(); }, std::chrono::seconds(60)))
      throw std::runtime_error("floor_server.exe did not come up");
    twice_ = IdOf(L"Twice");
    quit_ = IdOf(L"Quit");
    values_ = IdOf(L"Values");
    newObject_ = IdOf(L"NewObject");
  }
  ~FloorClient() {
    DISPPARAMS none{};
    object_->Invoke(quit_, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    object_ = ComRef<IDispatch>();
    if (!server_->Exited(std::chrono::seconds(20))) std::fprintf(stderr, "floor_server.exe did not end\n");
  }
  FloorClient(const FloorClient&) = delete;
  FloorClient& operator=(const FloorClient&) = delete;

  const std::string& ClsidString() const { return clsidText_; }
  double Twice(double x) {
    ComVariant result = Call(twice_, x);
    return result.get().dblVal;
  }
  void Values(int n) {
    ComVariant result = Call(values_, n);
    if (result.get().vt != (VT_ARRAY | VT_R8)) throw std::runtime_error("Values gave no array");
  }
  // The new object is released at once, as a command drops an entity it has read.
  void NewObject() {
    ComVariant result = Call(newObject_, 0.0, 0);
    if (result.get().vt != VT_DISPATCH) throw std::runtime_error("NewObject gave no object");
  }

 private:
  bool Connect() {
    ComRef<IUnknown> unknown;
    if (FAILED(GetActiveObject(clsid_, nullptr, unknown.put()))) return false;
    return SUCCEEDED(unknown->QueryInterface(IID_IDispatch, object_.put_void()));
  }
  DISPID IdOf(const wchar_t* name) {
    std::wstring text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
      throw std::runtime_error("floor_server.exe lacks a member");
    return id;
  }
  ComVariant Call(DISPID id, double x, int args = 1) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_R8;
    arg.dblVal = x;
    DISPPARAMS params{&arg, nullptr, static_cast<UINT>(args), 0};
    ComVariant result;
    const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                       &params, &result.get(), nullptr, nullptr);
    if (FAILED(hr)) throw std::runtime_error("a call into floor_server.exe failed");
    return result;
  }

  CLSID clsid_{};
  std::string clsidText_;
  std::unique_ptr<Program> server_;
  ComRef<IDispatch> object_;
  DISPID twice_ = 0, values_ = 0, newObject_ = 0, quit_ = 0;
};

// --- The stand-in, call by call -------------------------------------------------------------

constexpr int kCallCircles = 100;
constexpr int kCallPolygon = 4;  // Coordinates: 8 doubles

// simcad.exe on a small drawing, with the objects the calls go to; it ends with Quit.
class StandIn {
 public:
  StandIn(const fs::path& work, const fs::path& simcad, const std::string& entities, std::vector<std::string> args) {
    const fs::path drawing = work / "drawing.dxf";
    WriteFile(drawing, DxfOf(entities));
    args.insert(args.begin(), {"--drawing", drawing.string(), "--save-on-exit", (work / "saved.dxf").string()});
    process_ = Start(simcad, args, work);
    if (!WaitFor([] { return IsObjectRunning(kProgId); }, std::chrono::seconds(120)))
      throw std::runtime_error("simcad.exe did not come up");
  }
  ~StandIn() {
    try {
      GetActiveObjectByProgId(kProgId).Call("Quit");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Quit: %s\n", e.what());
    }
    if (!process_->Exited(std::chrono::seconds(60))) std::fprintf(stderr, "simcad.exe did not end after Quit\n");
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

 private:
  std::unique_ptr<Program> process_;
};

struct NamedCall {
  std::string name;
  std::function<void(int)> call;
  PerCall timing;
};

struct CallFigures {
  PerCall floor, floorFilter, floorArray, floorObject;
  std::vector<NamedCall> standIn;
};

CallFigures MeasureCalls(const fs::path& here, const fs::path& work) {
  FloorClient plain(here, false);
  FloorClient filtered(here, true);
  StandIn cad(work, here / "simcad.exe", CircleGridEntities(kCallCircles) + PolygonEntity(kCallPolygon), {});

  Variant modelSpace, circle, polygon;
  {
    const CommandState state;
    modelSpace = GetActiveObjectByProgId(kProgId).Get("ActiveDocument").Get("ModelSpace");
    circle = modelSpace.Call("Item", 0);
    polygon = modelSpace.Call("Item", kCallCircles);
  }
  CallFigures f;
  f.standIn = {
      {"Count", [&](int) { modelSpace.Get("Count"); }, {}},
      {"Item", [&](int i) { modelSpace.Call("Item", i % kCallCircles); }, {}},
      {"GetBoundingBox",
       [&](int) {
         Variant lower = AutomationPoint(), upper = AutomationPoint();
         circle.Call("GetBoundingBox", Ref(lower), Ref(upper));
       },
       {}},
      {"Coordinates", [&](int) { polygon.Get("Coordinates"); }, {}},
      {"GetBulge", [&](int i) { polygon.Call("GetBulge", i % kCallPolygon); }, {}},
  };

  const CpuWatch plainServer = WatchServer(plain.ClsidString()), filteredServer = WatchServer(filtered.ClsidString()),
                 cadServer = WatchServer("simcad.exe");
  // A round of each in turn, so that the load the machine is under falls on all alike.
  for (int round = -1; round < kRounds; ++round) {
    const int n = round < 0 ? kCallsPerRound / 4 : kCallsPerRound;  // round -1 warms up
    const auto keep = [&](PerCall& into) { return round < 0 ? nullptr : &into; };
    TimeRound([&](int i) { plain.Twice(i); }, n, plainServer, keep(f.floor));
    TimeRound([&](int) { plain.Values(2 * kCallPolygon); }, n, plainServer, keep(f.floorArray));
    TimeRound([&](int) { plain.NewObject(); }, n, plainServer, keep(f.floorObject));
    const CommandState state;
    TimeRound([&](int i) { filtered.Twice(i); }, n, filteredServer, keep(f.floorFilter));
    for (NamedCall& c : f.standIn) TimeRound(c.call, n, cadServer, keep(c.timing));
  }
  return f;
}

// --- The commands ----------------------------------------------------------------------------

struct Run {
  const char* command = "";
  int size = 0;
  const char* unit = "";
  double ms = 0;
  int sleptMs = 0;
  double floorMs = 0;
  std::array<double, 3> cpuMs{};  // this process, simcad.exe, Wine's server
  ComCallTally tally;
  int added = 0;
  std::string error;
};

int ModelSpaceCount() {
  return GetActiveObjectByProgId(kProgId).Get("ActiveDocument").Get("ModelSpace").Get("Count").ToInt();
}

Run Measure(const fs::path& here, const fs::path& work, FloorClient& floor, const char* command, int size) {
  const bool zElmar = std::string(command) == "Z_ELMAR";
  Run run;
  run.command = command;
  run.size = size;
  run.unit = zElmar ? "vertices" : "circles";
  const std::string input = zElmar ? PolygonPick(size) : "select all";
  const StandIn cad(work, here / "simcad.exe", zElmar ? PolygonEntity(size) : CircleGridEntities(size),
                    {"--input", input});

  ComObjectRegistry registry;
  BenchDesktop desktop;
  CadConnection connection(registry, desktop);
  TZELM_Form form(connection, desktop);
  form.TargetProgId() = kProgId;
  form.Edit1.Text = "5";
  form.Edit2.Text = "10";
  form.CheckBox3.Checked = form.CheckBox4.Checked = form.CheckBox5.Checked = false;
  const int before = ModelSpaceCount();

  PerCall floorNow;
  const CpuWatch floorServer = WatchServer(floor.ClsidString()), cadServer = WatchServer("simcad.exe");
  for (int round = 0; round < 5; ++round) TimeRound([&](int i) { floor.Twice(i); }, 200, floorServer, &floorNow);
  run.floorMs = floorNow.Min();

  {
    const CommandState state;
    ComCalls() = {};
    const std::array<double, 3> cpu0 = cadServer.Now();
    const auto start = std::chrono::steady_clock::now();
    if (zElmar) form.Button23Click();
    else if (std::string(command) == "OUTLINE-2") form.Button32Click();
    else form.Button30Click();
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::array<double, 3> cpu1 = cadServer.Now();
    for (std::size_t i = 0; i < 3; ++i) run.cpuMs[i] = cpu1[i] - cpu0[i];
    run.tally = ComCalls();
  }
  run.sleptMs = desktop.slept_ms;
  run.error = form.LastDiscardedError().value_or("");
  run.added = ModelSpaceCount() - before;
  return run;
}

// The calls a command made, besides name lookups: its automation calls and the requests for
// type information that take the place of lookups.
std::uint64_t CallsOf(const ComCallTally& tally) { return tally.TotalCalls() + tally.typeInfoRequests; }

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
  const fs::path here = HereFolder();
  const fs::path simcad = here / "simcad.exe";
  const fs::path work = here / "com-call-bench";
  fs::create_directories(work);
  if (RunHostProgram("\"" + simcad.string() + "\" /RegServer") != 0)
    throw std::runtime_error("simcad.exe /RegServer failed");

  const CallFigures figures = MeasureCalls(here, work);
  const double floor = figures.floor.Min();
  std::printf("One call, ms (least and middle of %d rounds of %d calls):\n", kRounds, kCallsPerRound);
  std::printf("  %-36s %8s %8s %8s   %s\n", "", "least", "middle", "x floor",
              "processor ms per call: client  server    wine");
  const auto row = [&](const std::string& what, const PerCall& p) {
    std::printf("  %-36s %8.3f %8.3f %8.2f %30.3f %7.3f %7.3f\n", what.c_str(), p.Min(), p.Median(), p.Min() / floor,
                p.Cpu(0), p.Cpu(1), p.Cpu(2));
  };
  row("floor: Twice(x)", figures.floor);
  row("floor: Twice(x), message filters", figures.floorFilter);
  row("floor: Values(" + std::to_string(2 * kCallPolygon) + ")", figures.floorArray);
  row("floor: NewObject() and its release", figures.floorObject);
  for (const NamedCall& c : figures.standIn) row("simcad.exe: " + c.name, c.timing);
  std::fflush(stdout);

  std::printf("\n%-10s %7s %-9s %9s %8s %8s %8s %8s %8s %8s %8s %8s %8s %6s  %s\n", "command", "size", "of", "wall ms",
              "sleep ms", "calls", "of them:", "lookups", "floor ms", "x floor", "cpu: us", "simcad", "wine", "added",
              "most called");
  std::printf("%-10s %7s %-9s %9s %8s %8s %8s\n", "", "", "", "", "", "", "typeinfo");
  std::vector<Run> runs;
  bool allMade = true;
  {
    FloorClient floorClient(here, false);
    for (const char* command : {"E_RECT", "Z_ELMAR", "OUTLINE-2"}) {
      for (const int size : sizes) {
        const Run r = Measure(here, work, floorClient, command, size);
        const double over = r.ms / (static_cast<double>(CallsOf(r.tally)) * r.floorMs);
        std::printf("%-10s %7d %-9s %9.0f %8d %8llu %8llu %8llu %8.3f %8.2f %8.0f %8.0f %8.0f %6d  %s\n", r.command,
                    r.size, r.unit, r.ms, r.sleptMs, static_cast<unsigned long long>(CallsOf(r.tally)),
                    static_cast<unsigned long long>(r.tally.typeInfoRequests),
                    static_cast<unsigned long long>(r.tally.nameLookups), r.floorMs, over, r.cpuMs[0], r.cpuMs[1],
                    r.cpuMs[2], r.added, TopMembers(r.tally).c_str());
        if (!r.error.empty()) std::printf("    ended by: %s\n", r.error.c_str());
        std::fflush(stdout);
        allMade = allMade && r.error.empty() && r.added > 0;
        runs.push_back(r);
      }
    }
  }

  std::printf("\nfloor_ms: %.3f\n", floor);
  std::printf("floor_filter_ms: %.3f\n", figures.floorFilter.Min());
  for (const NamedCall& c : figures.standIn) std::printf("call_ms %s: %.3f\n", c.name.c_str(), c.timing.Min());
  for (const Run& r : runs) {
    const auto calls = static_cast<double>(CallsOf(r.tally));
    std::printf("%s %d calls: %llu\n", r.command, r.size, static_cast<unsigned long long>(CallsOf(r.tally)));
    std::printf("%s %d type_infos: %llu\n", r.command, r.size,
                static_cast<unsigned long long>(r.tally.typeInfoRequests));
    std::printf("%s %d lookups: %llu\n", r.command, r.size, static_cast<unsigned long long>(r.tally.nameLookups));
    std::printf("%s %d wall_ms: %.0f\n", r.command, r.size, r.ms);
    std::printf("%s %d over_floor: %.2f\n", r.command, r.size, r.ms / (calls * r.floorMs));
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
