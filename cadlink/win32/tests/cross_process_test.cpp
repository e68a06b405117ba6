// The bridge across processes: the test server is started beside this executable, found
// through its ProgID in the running object table, called, and told to quit.
#include <windows.h>
#include <objbase.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"
#include "cadlink/win32/tests/com_test_support.h"
#include "cadlink/win32/tests/probe.h"

namespace zelm {
namespace {

using test::U8;
using ::testing::HasSubstr;

// Upper bounds, in milliseconds, for the server to appear in the running object table after it
// starts and to exit after Quit.
constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 30000;

// A class and ProgID of its own for every run, so that runs side by side never meet.
struct TestClass {
  CLSID clsid{};
  std::string progId;
};

// The ProgID ends in the first 32 bits of the new CLSID as eight hex digits, so Data1 0x1A2B3C4D
// gives ZelmTest.Server1A2B3C4D.
TestClass NewTestClass() {
  TestClass c;
  if (FAILED(CoCreateGuid(&c.clsid))) throw std::runtime_error("CoCreateGuid failed");
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08lX", static_cast<unsigned long>(c.clsid.Data1));
  c.progId = std::string("ZelmTest.Server") + suffix;
  return c;
}

// The server is looked for in this executable's directory: everything up to and including the last
// slash or backslash.
std::wstring ServerPath() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"zelm_com_test_server.exe";
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The server gets the CLSID as its one argument, in ClsidText's form, and the path is quoted so
// spaces survive it.
Handle StartServer(const CLSID& clsid) {
  std::wstring commandLine = L"\"" + ServerPath() + L"\" " + WideFromUtf8(ClsidText(clsid));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it gets the string's mutable data.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start the test server, error " + std::to_string(GetLastError()));
  // Only the process handle is kept, to wait on and terminate; the thread handle is closed at
  // once.
  CloseHandle(process.hThread);
  return Handle(process.hProcess);
}

// Waits in the apartment's way, so that COM traffic for this thread is still served.
bool WaitForExit(HANDLE process, DWORD timeoutMs) {
  DWORD index = 0;
  // S_OK only when the process handle is signalled; a timeout returns another code, so it yields
  // false.
  return CoWaitForMultipleHandles(0, timeoutMs, 1, &process, &index) == S_OK;
}

// Each test gets a fresh ProgID registration and its own server process, connected before the body
// runs; TearDown asks the server to quit and expects exit code 0.
class CrossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Connect looks the server up through the ProgID, so the registration comes before the server
    // starts.
    registration_ = std::make_unique<ProgIdRegistration>(class_.progId, class_.clsid);
    process_ = StartServer(class_.clsid);
    server = Connect();
  }

  void TearDown() override {
    // An empty handle means either SetUp failed before the start, or the test ended the server
    // itself.
    if (!process_) return;
    if (!server.IsObject()) {
      TerminateProcess(process_.get(), 99);  // never reachable; the failure is reported already
      return;
    }
    try {
      server.Call("Quit");
    } catch (const AutomationError& e) {
      ADD_FAILURE() << "Quit failed: " << e.what();
    }
    // The server ends only once this last reference is dropped, so it must go before the wait.
    server = Variant();
    if (!WaitForExit(process_.get(), kExitTimeoutMs)) {
      TerminateProcess(process_.get(), 99);
      ADD_FAILURE() << "the test server did not end";
      return;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process_.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
  }

  // Polls until the server has registered itself, it exits, or time runs out.
  Variant Connect() {
    const ULONGLONG deadline = GetTickCount64() + kStartTimeoutMs;
    for (;;) {
      try {
        return GetActiveObjectByProgId(class_.progId);
      } catch (const AutomationError& e) {
        // Only kUnavailable means the server has not yet registered; any other error ends the
        // test.
        if (e.code() != hresult::kUnavailable) throw;
      }
      // A zero timeout just checks whether the process has already ended.
      if (WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
        ADD_FAILURE() << "the test server ended before registering";
        return {};
      }
      if (GetTickCount64() > deadline) {
        ADD_FAILURE() << "the test server did not register within " << kStartTimeoutMs << " ms";
        return {};
      }
      Sleep(100);
    }
  }

  // Member initializers run before SetUp, so class_ is ready there.
  TestClass class_ = NewTestClass();
  // Members are destroyed in reverse order, so the server reference and process handle go before
  // the ProgID registration.
  std::unique_ptr<ProgIdRegistration> registration_;
  Handle process_;
  Variant server;
};

// The call must have crossed a process boundary: the server reports another process id, and the
// registry object agrees with the free functions.
TEST_F(CrossProcessTest, ServerRunsInItsOwnProcess) {
  ASSERT_TRUE(server.IsObject());
  EXPECT_TRUE(IsObjectRunning(class_.progId));
  const Variant serverProcess = server.Call("ProcessId");
  EXPECT_NE(serverProcess, Variant(static_cast<long long>(GetCurrentProcessId())));
  ComObjectRegistry registry;
  EXPECT_TRUE(registry.IsRunning(class_.progId));
  EXPECT_EQ(registry.GetActiveObject(class_.progId).Call("ProcessId"), serverProcess);
}

TEST_F(CrossProcessTest, ValuesGoAndComeBack) {
  ASSERT_TRUE(server.IsObject());
  const Variant values[] = {
      Variant(u8"図面を開く"),
      Variant("\x1b\x1b_CIRCLE\r0,0\r5\r"),
      Variant(Currency{123456789}),
      Variant(-0x123456789ALL),
      Variant(std::int16_t{-2}),
      Variant(true),
      Variant::Null(),
      Variant::DoubleArray({1.5, 2.5}, 1),
      Variant::Int16Array({1001, 1040}, 0),
      Variant::VariantArrayOf({1, u8"甲", Variant::DoubleArray({0, 0, 0})}, 3),
  };
  // Echo returns its argument, and each value must come back equal, array bounds and control
  // characters included.
  for (const Variant& v : values) EXPECT_EQ(server.Call("Echo", v), v);
  // Missing must arrive on the server side as Missing, not as a plain value.
  EXPECT_EQ(server.Call("TypeOf", Variant::Missing()), Variant("Missing"));
  server.Put("Item", u8"鍵", Variant::DoubleArray({7, 8}));
  // The property is read back through ITEM, so member names match whatever their case.
  EXPECT_EQ(server.Get("ITEM", u8"鍵"), Variant::DoubleArray({7, 8}));
}

TEST_F(CrossProcessTest, CalleeFillsByReferenceOutputs) {
  ASSERT_TRUE(server.IsObject());
  Variant entity;
  Variant point;
  // Ref passes the Variants by reference, so what the server writes into the first two arguments
  // shows here after the call.
  server.Call("GetEntity", Ref(entity), Ref(point), u8"円");
  EXPECT_EQ(point, AutomationPoint(4, 5, 6));
  ASSERT_TRUE(entity.IsObject());
  EXPECT_EQ(entity.Get("Name"), Variant(u8"円"));
  // The returned entity lives in the server's process, not this one.
  EXPECT_EQ(entity.Call("ProcessId"), server.Call("ProcessId"));
}

TEST_F(CrossProcessTest, RaisedErrorsArriveIntact) {
  ASSERT_TRUE(server.IsObject());
  try {
    // The custom code and the non-ASCII message must pass through unchanged.
    server.Call("Fail", hresult::Code(0x80041234), u8"図面がありません");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), hresult::Code(0x80041234));
    EXPECT_STREQ(e.what(), U8(u8"図面がありません").c_str());
  }
  try {
    server.Call("Cancel");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_TRUE(e.IsCancel());
  }
}

TEST_F(CrossProcessTest, ObjectsKeepTheirIdentityBothWays) {
  ASSERT_TRUE(server.IsObject());
  // The server must recognise its own proxy, passed back to it, as itself.
  EXPECT_EQ(server.Call("IsSelf", server), Variant(true));
  // An object of this process, called back from the server while this call waits.
  const auto local = std::make_shared<test::Probe>("local");
  const Variant localValue{DispatchPtr(local)};
  // The server calls Name on this process's object while this call waits, which only works because
  // the wait pumps messages.
  EXPECT_EQ(server.Call("CallBack", localValue, "Name"), Variant("local"));
  EXPECT_EQ(server.Call("Echo", localValue).ToObject(), local);
}

// Quit ends the server only once the caller has let go of it, so that the answer reaches the
// caller before the process is gone.
TEST_F(CrossProcessTest, QuitEndsTheServerOnceTheCallerHasLetGo) {
  ASSERT_TRUE(server.IsObject());
  server.Call("Quit");
  // With the reference still held, the server must still be running after one second.
  EXPECT_FALSE(WaitForExit(process_.get(), 1000));
  server = Variant();
  ASSERT_TRUE(WaitForExit(process_.get(), kExitTimeoutMs));
  DWORD exitCode = 99;
  GetExitCodeProcess(process_.get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
  // Reset so that TearDown finds no process and neither quits nor waits again.
  process_.reset();
}

// The free functions and the CAD connection's registry answer alike.
TEST(RunningObjects, UnregisteredProgIdRaisesClassString) {
  // A ProgID that was never registered: every call, the IsRunning queries included, throws
  // kInvalidClassString with the ProgID in its message rather than answering false.
  const TestClass unregistered = NewTestClass();
  ComObjectRegistry registry;
  const std::function<void()> calls[] = {
      [&] { GetActiveObjectByProgId(unregistered.progId); },
      [&] { IsObjectRunning(unregistered.progId); },
      [&] { registry.GetActiveObject(unregistered.progId); },
      [&] { registry.IsRunning(unregistered.progId); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), hresult::kInvalidClassString);
      EXPECT_THAT(e.what(), HasSubstr(unregistered.progId));
    }
  }
}

// Registered but with no object in the running object table: the queries answer false, while the
// lookups throw kUnavailable, the code Connect keeps polling on.
TEST(RunningObjects, RegisteredButNotRunning) {
  const TestClass idle = NewTestClass();
  const ProgIdRegistration registration(idle.progId, idle.clsid);
  ComObjectRegistry registry;
  EXPECT_FALSE(IsObjectRunning(idle.progId));
  EXPECT_FALSE(registry.IsRunning(idle.progId));
  const std::function<void()> calls[] = {
      [&] { GetActiveObjectByProgId(idle.progId); },
      [&] { registry.GetActiveObject(idle.progId); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), hresult::kUnavailable);
    }
  }
}

}  // namespace
}  // namespace zelm
