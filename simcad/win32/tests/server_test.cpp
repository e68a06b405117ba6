// simcad.exe as other programs meet it: registered, started with a drawing and scripted
// answers, driven across processes through the running object table, closed by its window
// or by Quit, and its saved drawing and report read back.
#include <windows.h>
#include <objbase.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/tests/com_test_support.h"
#include "simcad/application.h"
#include "simcad/document.h"

namespace zelm::simcad {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr DWORD kTimeoutMs = 30000;
constexpr const char* kProgId = SimCadApplication::kProgId;

std::wstring ServerPath() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"simcad.exe";
}

std::wstring Quoted(const std::string& arg) { return L"\"" + WideFromUtf8(arg) + L"\""; }

// A process handle; a process still running when the handle goes (a test failed halfway)
// is ended, so that no server outlives its test.
struct ProcessCloser {
  void operator()(HANDLE h) const {
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 99);
    CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, ProcessCloser>;

Handle Start(const std::vector<std::string>& args) {
  std::wstring commandLine = L"\"" + ServerPath() + L"\"";
  for (const std::string& a : args) commandLine += L" " + Quoted(a);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start simcad.exe, error " + std::to_string(GetLastError()));
  CloseHandle(process.hThread);
  return Handle(process.hProcess);
}

// Waits in the apartment's way, so that COM traffic for this thread is still served; -1 when
// the process did not end in time (it is then ended).
long ExitCodeOf(HANDLE process) {
  DWORD index = 0;
  if (CoWaitForMultipleHandles(0, kTimeoutMs, 1, &process, &index) != S_OK) {
    TerminateProcess(process, 99);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<long>(code);
}

long RunServer(const std::vector<std::string>& args) { return ExitCodeOf(Start(args).get()); }

fs::path PathOf(const std::string& utf8) { return fs::path(WideFromUtf8(utf8)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

std::wstring DefaultValue(HKEY root, const std::wstring& key) {
  wchar_t buf[1024];
  DWORD size = sizeof buf;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return {};
  return buf;
}

const std::wstring kClassKey = L"CLSID\\" + WideFromUtf8(SimCadApplication::kClassId);

class SimCadServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("simcad-test-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir_);
    ASSERT_EQ(RunServer({"/RegServer"}), 0);
  }

  void TearDown() override {
    EXPECT_EQ(RunServer({"/UnregServer"}), 0);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A path in the test's folder, in UTF-8 as simcad.exe takes it.
  std::string File(const std::string& name) const {
    return Utf8FromWide((dir_ / fs::path(WideFromUtf8(name))).wstring());
  }

  // A line from (0,0) to (10,0) and a circle about (20,0) of radius 5.
  std::string WriteDrawing() {
    SimDocument doc;
    line_ = doc.Add(Line{{0, 0, 0}, {10, 0, 0}});
    circle_ = doc.Add(Circle{{20, 0, 0}, 5});
    const std::string path = File(test::U8(u8"図面.dxf"));
    doc.SaveAs(PathOf(path));
    return path;
  }

  // Polls until the server has put its application into the running object table.
  Variant Connect(HANDLE process) {
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    for (;;) {
      try {
        return GetActiveObjectByProgId(kProgId);
      } catch (const AutomationError& e) {
        if (e.code() != hresult::kUnavailable) throw;
      }
      if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
        ADD_FAILURE() << "simcad.exe ended before registering";
        return {};
      }
      if (GetTickCount64() > deadline) {
        ADD_FAILURE() << "simcad.exe did not register within " << kTimeoutMs << " ms";
        return {};
      }
      Sleep(100);
    }
  }

  fs::path dir_;
  std::uint64_t line_ = 0;
  std::uint64_t circle_ = 0;
};

TEST_F(SimCadServerTest, RegistersAndUnregistersItsProgIdAndServer) {
  EXPECT_EQ(ClsidText(ClsidFromProgId(kProgId)), SimCadApplication::kClassId);
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, kClassKey + L"\\LocalServer32"), L"\"" + ServerPath() + L"\"");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, kClassKey + L"\\ProgID"), WideFromUtf8(kProgId));
  EXPECT_FALSE(IsObjectRunning(kProgId));

  // Registering twice leaves one registration; unregistering takes it all away.
  ASSERT_EQ(RunServer({"/regserver"}), 0);
  EXPECT_EQ(ClsidText(ClsidFromProgId(kProgId)), SimCadApplication::kClassId);
  ASSERT_EQ(RunServer({"-UnregServer"}), 0);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(WideFromUtf8(kProgId).c_str(), &clsid), CO_E_CLASSSTRING);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER}) {
    const std::wstring prefix = root == HKEY_CURRENT_USER ? L"Software\\Classes\\" : L"";
    EXPECT_FALSE(KeyExists(root, prefix + WideFromUtf8(kProgId)));
    EXPECT_FALSE(KeyExists(root, prefix + kClassKey));
  }
}

TEST_F(SimCadServerTest, ScriptedSessionAcrossProcessesEndsWithSavedDrawingAndReport) {
  const std::string in = WriteDrawing();
  const std::string out = File(test::U8(u8"出力.dxf"));
  const std::string report = File(test::U8(u8"報告.json"));
  const Handle process = Start({"--drawing", in, "--input", "pick 5,0", "--input", "point 7,8", "--prompt-timeout", "0",
                                "--save-on-exit", out, "--report", report});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());

  const HWND hwnd = reinterpret_cast<HWND>(app.Get("HWND").ToInt64());
  ASSERT_TRUE(IsWindow(hwnd));
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  EXPECT_EQ(owner, GetProcessId(process.get()));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  EXPECT_EQ(std::wstring(title), L"SimCad - " + WideFromUtf8(test::U8(u8"図面.dxf")));
  EXPECT_EQ(GetAncestor(hwnd, GA_ROOT), hwnd);

  std::uint64_t added = 0;
  {
    Variant doc = app.Get("ActiveDocument");
    Variant utility = doc.Get("Utility");
    Variant entity;
    Variant point;
    utility.Call("GetEntity", Ref(entity), Ref(point), "Select a line: ");
    ASSERT_TRUE(entity.IsObject());
    EXPECT_EQ(entity.Get("EntityName"), Variant("AcDbLine"));
    EXPECT_EQ(entity.Get("Handle"), Variant(HandleText(line_)));
    EXPECT_EQ(point, AutomationPoint(5, 0, 0));
    EXPECT_EQ(utility.Call("GetPoint", Variant::Missing(), "Base point: "), AutomationPoint(7, 8, 0));

    Variant created = doc.Get("ModelSpace").Call("AddLine", AutomationPoint(0, 10, 0), AutomationPoint(30, 10, 0));
    Variant min;
    Variant max;
    created.Call("GetBoundingBox", Ref(min), Ref(max));
    EXPECT_EQ(min, AutomationPoint(0, 10, 0));
    EXPECT_EQ(max, AutomationPoint(30, 10, 0));
    added = *ParseHandleText(created.Get("Handle").ToString());
    entity.Call("Delete");
    doc.Call("SendCommand", "_LINE\r1,1\r");

    // No scripted answer is left and the user gets no time: the prompt is cancelled, as ESC.
    try {
      utility.Call("GetEntity", Ref(entity), Ref(point), "Select again: ");
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_TRUE(e.IsCancel()) << e.what();
    }
  }
  app = Variant();

  ASSERT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
  EXPECT_EQ(ExitCodeOf(process.get()), 0);
  EXPECT_FALSE(IsObjectRunning(kProgId));

  SimDocument saved;
  saved.Open(PathOf(out));
  ASSERT_EQ(saved.Count(), 2u);
  EXPECT_EQ(saved.At(0).handle, circle_);
  EXPECT_EQ(saved.At(1).handle, added);
  EXPECT_EQ(std::get<Line>(saved.At(1).shape), (Line{{0, 10, 0}, {30, 10, 0}}));

  EXPECT_EQ(ReadFile(report), "{\"created\":[{\"handle\":\"" + HandleText(added) +
                                  "\",\"type\":\"LINE\"}],"
                                  "\"deleted\":[\"" +
                                  HandleText(line_) +
                                  "\"],"
                                  "\"prompts\":[\"Select a line: \",\"Base point: \",\"Select again: \"],"
                                  "\"commands\":[\"_LINE\\r1,1\\r\"],"
                                  "\"command_line\":[\"_LINE\",\"1,1\"],"
                                  "\"error\":null}\n");
}

TEST_F(SimCadServerTest, QuitFromAClientSavesAndEnds) {
  const std::string out = File("quit.dxf");
  const std::string report = File("quit.json");
  const Handle process = Start({"--save-on-exit", out, "--report", report});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());
  const HWND hwnd = reinterpret_cast<HWND>(app.Get("HWND").ToInt64());
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  EXPECT_EQ(std::wstring(title), L"SimCad - Drawing1.dxf");
  Variant doc = app.Get("ActiveDocument");
  doc.Get("ModelSpace").Call("AddCircle", AutomationPoint(1, 2, 0), 3.0);
  // ESC pressed in the window cancels what was typed at the command line.
  doc.Call("SendCommand", "_CIRCLE\r");
  DWORD_PTR ignored = 0;
  ASSERT_TRUE(SendMessageTimeoutW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0, SMTO_NORMAL, kTimeoutMs, &ignored));
  doc = Variant();
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 0);

  SimDocument saved;
  saved.Open(PathOf(out));
  ASSERT_EQ(saved.Count(), 1u);
  EXPECT_EQ(saved.At(0).dxfType, "CIRCLE");
  EXPECT_THAT(ReadFile(report), HasSubstr("\"type\":\"CIRCLE\"}],\"deleted\":[],\"prompts\":[],"
                                          "\"commands\":[\"_CIRCLE\\r\"],\"command_line\":[],"));
}

// The drawing's entities answer one interface: its member ids, learnt from the first entity,
// serve the others across processes without another lookup.
TEST_F(SimCadServerTest, EntitiesShareTheirMemberIds) {
  const Handle process = Start({"--drawing", WriteDrawing()});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());
  {
    const Variant modelSpace = app.Get("ActiveDocument").Get("ModelSpace");
    EXPECT_EQ(modelSpace.Call("Item", 0).Get("Handle"), Variant(HandleText(line_)));
    const ComCallTally before = ComCalls();
    const Variant circle = modelSpace.Call("Item", 1);
    EXPECT_EQ(circle.Get("Handle"), Variant(HandleText(circle_)));
    EXPECT_EQ(circle.Get("EntityName"), Variant("AcDbCircle"));  // the only name new to the interface
    EXPECT_EQ(ComCalls().nameLookups - before.nameLookups, 1u);
    EXPECT_EQ(ComCalls().typeInfoRequests - before.typeInfoRequests, 1u);
  }
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 0);
}

TEST_F(SimCadServerTest, ADrawingThatCannotBeSavedIsReportedAndFailsTheExit) {
  const std::string out = File("no-such-folder\\out.dxf");
  const std::string report = File("unsaved.json");
  const Handle process = Start({"--save-on-exit", out, "--report", report});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 1);
  EXPECT_FALSE(fs::exists(PathOf(out)));
  EXPECT_THAT(ReadFile(report), HasSubstr("\"error\":\"cannot write "));
}

TEST_F(SimCadServerTest, CoCreateInstanceStartsTheRegisteredServer) {
  const CLSID clsid = ClsidFromProgId(kProgId);
  ComRef<IDispatch> object;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, object.put_void());
  // Wine's RPC service keeps the class object of a server that was killed while it served, and
  // hands it out until the service restarts.
  ASSERT_EQ(hr, S_OK) << (hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)
                              ? "the class object handed out is that of a simcad.exe that ended without revoking it"
                              : "");
  Variant app = FromDispatch(object.get());
  object = ComRef<IDispatch>();
  EXPECT_EQ(app.Get("Name"), Variant("SimCad"));
  DWORD pid = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(app.Get("HWND").ToInt64()), &pid);
  ASSERT_NE(pid, 0u);
  const Handle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid));
  ASSERT_TRUE(process);
  // The same application is the running object.
  EXPECT_EQ(GetActiveObjectByProgId(kProgId).Get("HWND"), app.Get("HWND"));
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 0);
}

// While told to be busy, the server answers every automation call "retry later", from the
// first one on, for the time given; attaching still works meanwhile.
TEST_F(SimCadServerTest, RetryLaterSwitchRejectsAutomationCallsForAWhile) {
  const Handle process = Start({"--retry-later", "2"});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());
  IDispatch* raw = dynamic_cast<ComDispatch&>(*app.ToObject()).get();
  wchar_t name[] = L"Name";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  const ULONGLONG first = GetTickCount64();
  ASSERT_EQ(raw->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), RPC_E_SERVERCALL_RETRYLATER);
  HRESULT hr = RPC_E_SERVERCALL_RETRYLATER;
  int rejected = 1;
  while (hr == RPC_E_SERVERCALL_RETRYLATER && GetTickCount64() - first < kTimeoutMs) {
    Sleep(200);
    hr = raw->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr == RPC_E_SERVERCALL_RETRYLATER) ++rejected;
  }
  const ULONGLONG accepted = GetTickCount64() - first;
  EXPECT_EQ(hr, S_OK);
  EXPECT_GE(accepted, 1500u);
  EXPECT_GE(rejected, 5);
  EXPECT_EQ(app.Get("Name"), Variant("SimCad"));
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 0);
}

// Told to delay calls, the server holds every automation call, on any of its objects, for
// the time given before it runs it: a test can end the server in the middle of a call.
TEST_F(SimCadServerTest, DelayCallsSwitchHoldsEveryAutomationCall) {
  const Handle process = Start({"--delay-calls", "1", "--prompt-timeout", "0"});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());
  ULONGLONG start = GetTickCount64();
  Variant utility = app.Get("ActiveDocument").Get("Utility");
  // Two objects, each asked for a member's id and then called.
  EXPECT_GE(GetTickCount64() - start, 3500u);
  start = GetTickCount64();
  try {
    utility.Call("GetPoint", Variant::Missing(), "Point: ");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_TRUE(e.IsCancel()) << e.what();
  }
  EXPECT_GE(GetTickCount64() - start, 1800u);
  utility = Variant();
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 0);
}

// With nobody at the window, an unanswered prompt waits the time given and then ends as ESC.
TEST_F(SimCadServerTest, AnUnansweredPromptWaitsForTheUserUntilItsTimeout) {
  const Handle process = Start({"--prompt-timeout", "3"});
  Variant app = Connect(process.get());
  ASSERT_TRUE(app.IsObject());
  Variant utility = app.Get("ActiveDocument").Get("Utility");
  const ULONGLONG start = GetTickCount64();
  try {
    utility.Call("GetPoint", Variant::Missing(), "Point: ");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_TRUE(e.IsCancel()) << e.what();
  }
  const ULONGLONG waited = GetTickCount64() - start;
  EXPECT_GE(waited, 2900u);
  EXPECT_LT(waited, 20000u);
  // The window lives on and answers the next call.
  EXPECT_EQ(app.Get("Name"), Variant("SimCad"));
  utility = Variant();
  app.Call("Quit");
  app = Variant();
  EXPECT_EQ(ExitCodeOf(process.get()), 0);
}

TEST_F(SimCadServerTest, BadCommandLinesEndAtOnceWithTheirCodes) {
  const struct {
    std::vector<std::string> args;
    long code;
  } cases[] = {
      {{"--input", "frobnicate 1,2"}, 2},
      {{"--input"}, 2},
      {{"--retry-later", "soon"}, 2},
      {{"--delay-calls", "-1"}, 2},
      {{"--prompt-timeout", "soon"}, 2},
      {{"--unknown", "x"}, 2},
      {{"/RegServer", "--drawing", "a.dxf"}, 2},
      {{"--drawing", "Z:\\no\\such\\drawing.dxf"}, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunServer(c.args), c.code) << c.args.front();
  }
  EXPECT_FALSE(IsObjectRunning(kProgId));
}

}  // namespace
}  // namespace zelm::simcad
