// A busy server: calls answered "retry later" are made again a second later until they
// go through; any other rejection fails at once. And the message filter's registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "cadlink/automation_error.h"
#include "cadlink/cad_connection.h"
#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/message_filter.h"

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

TEST(BusyServer, OtherRejectionsRaiseAtOnce) {
  for (const HRESULT answer : {RPC_E_CALL_REJECTED, RPC_E_DISCONNECTED}) {
    BusyDispatch server(answer, 1);
    Variant object{DispatchPtr(std::make_shared<ComDispatch>(&server))};
    try {
      object.Call("Anything");
      ADD_FAILURE() << "no error for " << std::hex << answer;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), static_cast<std::int32_t>(answer));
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

}  // namespace
}  // namespace zelm
