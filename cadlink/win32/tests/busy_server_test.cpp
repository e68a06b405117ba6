// A busy server: calls answered "retry later" are made again a second later until they
// go through; any other rejection fails at once. And the message filter's registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "cadlink/automation_error.h"
#include "cadlink/cad_connection.h"
#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/command_input.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/message_filter.h"
#include "cadlink/win32/window_base.h"

namespace zelm {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// An IDispatch whose Invoke answers `answer` for its first `busyCalls` calls, then 42.
class BusyDispatch final : public IDispatch {
 public:
  BusyDispatch(HRESULT answer, int busyCalls) : answer_(answer), busyCalls_(busyCalls) {}
  int calls = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    ids[0] = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (++calls <= busyCalls_) return answer_;
    result->vt = VT_I4;
    result->lVal = 42;
    return S_OK;
  }

 private:
  HRESULT answer_;
  int busyCalls_;
};
#pragma GCC diagnostic pop

// A layer object that raises the busy code as its error, as an adapter passes it on.
class BusyObject final : public Dispatch {
 public:
  int calls = 0;
  Variant Invoke(std::string_view, InvokeKind, std::span<Variant>) override {
    if (++calls <= 2) throw AutomationError(static_cast<std::int32_t>(RPC_E_SERVERCALL_RETRYLATER), "busy");
    return Variant(7);
  }
};

TEST(BusyServer, RetryLaterIsRetriedEverySecondUntilTaken) {
  BusyDispatch server(RPC_E_SERVERCALL_RETRYLATER, 2);
  Variant object{DispatchPtr(std::make_shared<ComDispatch>(&server))};
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(object.Call("Anything").ToInt(), 42);
  EXPECT_EQ(server.calls, 3);
  EXPECT_GE(GetTickCount64() - start, 1900u);  // two waits of a second
}

TEST(BusyServer, RetryLaterPassedOnAsTheExceptionCodeIsRetriedToo) {
  const auto inner = std::make_shared<BusyObject>();
  ComRef<IDispatch> adapter{DispatchAdapter::Create(inner)};
  Variant object{DispatchPtr(std::make_shared<ComDispatch>(adapter.get()))};
  EXPECT_EQ(object.Call("Anything").ToInt(), 7);
  EXPECT_EQ(inner->calls, 3);
}

// Other rejections fail at once. Those a user can meet say in Japanese what happened and
// what to do, with the technical text on the line below.
TEST(BusyServer, OtherRejectionsRaiseAtOnceAndTellTheUser) {
  const struct {
    HRESULT answer;
    const char* told;  // the first line, or none
    const char* technical;
  } cases[] = {
      {RPC_E_CALL_REJECTED, "CAD が呼び出しを受け付けませんでした。", "(0x80010001)"},
      {RPC_E_DISCONNECTED, "CAD との接続が切れました。", "(0x80010108)"},
      {static_cast<HRESULT>(0x800706BA), "CAD との接続が切れました。", "(0x800706BA)"},  // server unavailable
      {CO_E_OBJNOTCONNECTED, "CAD との接続が切れました。", "(0x800401FD)"},
      {E_NOTIMPL, nullptr, "Member 'Anything' failed: call failed (0x80004001)"},
  };
  for (const auto& c : cases) {
    BusyDispatch server(c.answer, 1);
    Variant object{DispatchPtr(std::make_shared<ComDispatch>(&server))};
    try {
      object.Call("Anything");
      ADD_FAILURE() << "no error for " << std::hex << c.answer;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), static_cast<std::int32_t>(c.answer));
      const std::string text = e.what();
      if (c.told) {
        EXPECT_EQ(text.substr(0, text.find('\n')).find(c.told), 0u) << text;
        EXPECT_NE(text.substr(text.find('\n') + 1).find(c.technical), std::string::npos) << text;
      } else {
        EXPECT_EQ(text, c.technical);
      }
    }
    EXPECT_EQ(server.calls, 1);
  }
}

// The filter registered on this thread now, left in place.
IMessageFilter* CurrentFilter() {
  IMessageFilter* current = nullptr;
  CoRegisterMessageFilter(nullptr, &current);
  IMessageFilter* none = nullptr;
  CoRegisterMessageFilter(current, &none);
  if (current) current->Release();
  return current;
}

TEST(MessageFilter, AnswersAsDesignedAndRestoresTheFilterBefore) {
  auto* outer = new TMessageFilter;
  EXPECT_EQ(outer->HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr), SERVERCALL_ISHANDLED);
  EXPECT_EQ(outer->RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), 1000u);
  EXPECT_EQ(outer->RetryRejectedCall(nullptr, 0, SERVERCALL_REJECTED), static_cast<DWORD>(-1));
  EXPECT_EQ(outer->MessagePending(nullptr, 0, PENDINGTYPE_TOPLEVEL), static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));

  ASSERT_EQ(CurrentFilter(), nullptr);
  outer->RegisterFilter();
  EXPECT_EQ(CurrentFilter(), outer);
  auto* inner = new TMessageFilter;
  inner->RegisterFilter();
  EXPECT_EQ(CurrentFilter(), inner);
  inner->RevokeFilter();
  EXPECT_EQ(CurrentFilter(), outer);
  outer->RevokeFilter();
  EXPECT_EQ(CurrentFilter(), nullptr);
  inner->Release();
  outer->Release();
}

// A shown window that counts what reaches its procedure.
class CountingWindow : public Win32Window<CountingWindow> {
 public:
  CountingWindow() {
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ZelmCountingWindow";
    RegisterWindowClass(cls);
    CreateWindowExW(0, cls.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                    cls.hInstance, this);
    child = CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window_, nullptr, nullptr,
                            nullptr);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    paints = input = posted = 0;
  }
  ~CountingWindow() { DestroyWindow(window_); }
  HWND window() const { return window_; }
  HWND child = nullptr;
  int paints = 0, input = 0, posted = 0;

 private:
  friend class Win32Window<CountingWindow>;
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) ++paints;
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN) ++input;
    if (message == WM_APP) ++posted;
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

// While a command waits before asking a busy CAD again, its window is painted and gets what
// is posted to it, but not the user's clicks and keys; ESC among them gives up the wait.
TEST(CommandInputGate, TheWaitPaintsDropsInputAndEndsOnEscape) {
  CountingWindow w;
  CommandInputGate gate(w.window());
  InvalidateRect(w.window(), nullptr, TRUE);
  PostMessageW(w.window(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageW(w.child, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageW(w.window(), WM_APP, 0, 0);
  WaitBeforeRetry(300);
  EXPECT_GT(w.paints, 0);
  EXPECT_EQ(w.input, 0);
  EXPECT_EQ(w.posted, 1);
  EXPECT_FALSE(gate.GivenUp());

  PostMessageW(w.child, WM_KEYDOWN, VK_ESCAPE, 1);
  const ULONGLONG start = GetTickCount64();
  try {
    WaitBeforeRetry(5000);
    ADD_FAILURE() << "ESC did not end the wait";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), static_cast<std::int32_t>(RPC_E_SERVERCALL_RETRYLATER));
    EXPECT_THAT(e.what(), ::testing::StartsWith("CAD の応答待ちを中止しました。"));
  }
  EXPECT_LT(GetTickCount64() - start, 2000u);
  EXPECT_EQ(w.input, 0);
}

// Input queued for the window while its command ran is gone once the command is over; input
// for other windows of the thread stays.
TEST(CommandInputGate, WhatIsQueuedForTheWindowIsDroppedAtTheEnd) {
  CountingWindow w;
  CountingWindow other;
  {
    CommandInputGate gate(w.window());
    PostMessageW(w.child, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(w.window(), WM_KEYDOWN, 'A', 1);
    PostMessageW(other.window(), WM_KEYDOWN, 'A', 1);
  }
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(w.input, 0);
  EXPECT_EQ(other.input, 1);
}

// Where COM itself retries (Windows), the filter paints the windows while the call waits and
// cancels the retries once the user gave up.
TEST(MessageFilter, UnderACommandItPaintsAndCancelsWhenTheUserGivesUp) {
  CountingWindow w;
  auto* filter = new TMessageFilter;
  {
    CommandInputGate gate(w.window());
    InvalidateRect(w.window(), nullptr, TRUE);
    PostMessageW(w.window(), WM_APP, 0, 0);
    EXPECT_EQ(filter->MessagePending(nullptr, 0, PENDINGTYPE_TOPLEVEL), static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));
    EXPECT_GT(w.paints, 0);
    EXPECT_EQ(w.posted, 0);  // the rest waits for the call to end
    EXPECT_EQ(filter->RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), 1000u);
    PostMessageW(w.window(), WM_KEYDOWN, VK_ESCAPE, 1);
    filter->MessagePending(nullptr, 0, PENDINGTYPE_TOPLEVEL);
    EXPECT_TRUE(gate.GivenUp());
    EXPECT_EQ(filter->RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), static_cast<DWORD>(-1));
  }
  EXPECT_EQ(filter->RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), 1000u);
  filter->Release();
  EXPECT_EQ(w.input, 0);
}

}  // namespace
}  // namespace zelm
