/*
 * Tests ComDispatch, the calling side of late binding, against FakeServer, a hand-written
 * IDispatch that records each name lookup and the flags, named arguments, types and values of each
 * Invoke, then answers through a function the test can replace. The fakes live on the stack and
 * only count references, never deleting themselves, so a test can check refs at the end. The cases
 * cover how arguments are laid out on the wire, the per-name id cache and its sharing among
 * objects that report one ITypeInfo, how failures and EXCEPINFO become AutomationError, how
 * by-reference outputs come back into the arguments, and how foreign interfaces are wrapped and
 * released.
 */
#include "cadlink/win32/com_dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/member_type_info.h"
#include "cadlink/win32/tests/com_test_support.h"

namespace zelm {
namespace {

using test::U8;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An IDispatch that records how it was called and answers as a test tells it to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FakeServer final : public IDispatch {
 public:
  using Answer = std::function<HRESULT(DISPPARAMS&, VARIANT*, EXCEPINFO*, UINT*)>;

  // Starts at 1 for the stack owner, and a test that balances every AddRef ends back at 1.
  LONG refs = 1;
  // Borrowed, not owned; GetTypeInfo adds a reference for each caller it hands this to.
  ITypeInfo* typeInfo = nullptr;  // none: the server gives no type information
  int typeInfoAsked = 0;
  // Every name passed to GetIDsOfNames, in order, so tests can count how many lookups reached the
  // server.
  std::vector<std::wstring> lookups;
  DISPID invokedId = DISPID_UNKNOWN;
  WORD flags = 0;
  std::vector<DISPID> namedArgs;
  bool resultAsked = false;
  std::vector<VARTYPE> wireTypes;  // as DISPPARAMS holds them, last argument first
  // The same arguments as wireTypes, converted back to Variants, in the same last-first order.
  std::vector<Variant> wireValues;
  // By default a call succeeds and leaves the result empty.
  Answer answer = [](DISPPARAMS&, VARIANT*, EXCEPINFO*, UINT*) { return S_OK; };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    ++typeInfoAsked;
    *out = typeInfo;
    if (!typeInfo) return E_NOTIMPL;
    typeInfo->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    lookups.emplace_back(names[0]);
    // Names starting with "No" are unknown, which UnknownNameRaisesWithTheName relies on.
    if (std::wstring(names[0]).starts_with(L"No")) {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    // The id is 100 plus the lookup count, so every lookup gives a new id: Open gets 101 and Close
    // 102. A repeated lookup would therefore show as a changed invokedId.
    ids[0] = static_cast<DISPID>(lookups.size()) + 100;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD how, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    invokedId = id;
    flags = how;
    namedArgs.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    // Records whether the caller passed a result slot at all; a put is sent without one.
    resultAsked = result != nullptr;
    wireTypes.clear();
    wireValues.clear();
    for (UINT i = 0; i < params->cArgs; ++i) {
      wireTypes.push_back(params->rgvarg[i].vt);
      wireValues.push_back(FromComVariant(params->rgvarg[i]));
    }
    return answer(*params, result, exception, argError);
  }
};
#pragma GCC diagnostic pop

// A method and a get both go out as DISPATCH_METHOD | DISPATCH_PROPERTYGET and ask for a result. A
// put goes out with the DISPID_PROPERTYPUT named argument and asks for none.
TEST(ComDispatch, CallsGoOutAsBasicLateBindingSendsThem) {
  const struct {
    const char* name;
    InvokeKind kind;
    WORD flags;
    std::vector<DISPID> named;
    bool resultAsked;
  } cases[] = {
      {"method", InvokeKind::Method, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true},
      {"get", InvokeKind::PropertyGet, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true},
      {"put", InvokeKind::PropertyPut, DISPATCH_PROPERTYPUT, {DISPID_PROPERTYPUT}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    ComDispatch object(&server);
    // A Missing argument between two ordinary ones shows both ways of sending in one call.
    Variant args[] = {Variant(1), Variant::Missing(), Variant("x")};
    object.Invoke("Item", c.kind, args);
    EXPECT_EQ(server.flags, c.flags);
    EXPECT_EQ(server.namedArgs, c.named);
    EXPECT_EQ(server.resultAsked, c.resultAsked);
    // Last first; an omitted argument by value, all others by reference.
    EXPECT_THAT(server.wireTypes, ElementsAre(VT_BYREF | VT_VARIANT, VT_ERROR, VT_BYREF | VT_VARIANT));
    EXPECT_THAT(server.wireValues, ElementsAre(Variant("x"), Variant::Missing(), Variant(1)));
  }
}

TEST(ComDispatch, LooksUpEachNameOnceWhateverItsCase) {
  FakeServer server;
  ComDispatch object(&server);
  // Open gets id 101. OPEN and open reuse it, so only Open and Close ever reach GetIDsOfNames.
  object.Invoke("Open", InvokeKind::Method, {});
  const DISPID openId = server.invokedId;
  object.Invoke("OPEN", InvokeKind::Method, {});
  EXPECT_EQ(server.invokedId, openId);
  object.Invoke("Close", InvokeKind::Method, {});
  EXPECT_NE(server.invokedId, openId);
  object.Invoke("open", InvokeKind::PropertyGet, {});
  EXPECT_EQ(server.invokedId, openId);
  EXPECT_THAT(server.lookups, ElementsAre(L"Open", L"Close"));
}

// A root object whose Item(i) hands out objects[i].
FakeServer::Answer HandsOut(std::vector<FakeServer*> objects) {
  return [objects](DISPPARAMS& params, VARIANT* result, EXCEPINFO*, UINT*) {
    // The index is the only argument, rgvarg[0]; objects.at throws for an index beyond the list.
    const auto i = static_cast<std::size_t>(FromComVariant(params.rgvarg[0]).ToInt());
    result->vt = VT_DISPATCH;
    result->pdispVal = objects.at(i);
    // The result owns its reference, as an out interface must, and the caller is the one to
    // release it.
    result->pdispVal->AddRef();
    return S_OK;
  };
}

// One InterfaceMembers per name, kept for the whole process so type information built from it
// stays valid. try_emplace builds an entry only when the name is new, and members are added only
// while the entry is empty, so repeated calls never duplicate them.
const InterfaceMembers& TestInterface(const char* name) {
  static std::map<std::string, InterfaceMembers> made;
  InterfaceMembers& members = made.try_emplace(name, name).first->second;
  if (members.Count() == 0)
    for (const char* member : {"Item", "Radius", "Center"}) members.Add(member);
  return members;
}

// Objects that hand out one ITypeInfo share their member ids: each name is looked up once per
// interface, and each object is asked for its type information once.
TEST(ComDispatch, ObjectsOfOneInterfaceLookUpEachNameOnce) {
  const ComRef<ITypeInfo> root(TypeInfoOf(TestInterface("Root"))), circle(TypeInfoOf(TestInterface("Circle"))),
      line(TypeInfoOf(TestInterface("Line")));
  FakeServer server, a, b, c;
  server.typeInfo = root.get();
  a.typeInfo = b.typeInfo = circle.get();
  c.typeInfo = line.get();
  server.answer = HandsOut({&a, &b, &c});
  const Variant collection(DispatchPtr(std::make_shared<ComDispatch>(&server)));
  for (int i = 0; i < 3; ++i) {
    const Variant entity = collection.Call("Item", i);
    entity.Get("Radius");
    entity.Get("CENTER");
    entity.Get("radius");
  }
  // b reports a's ITypeInfo, so it reuses a's ids and looks up nothing, while c's other interface
  // looks its names up afresh. Within one interface each name is looked up once whatever its
  // letter case.
  EXPECT_THAT(server.lookups, ElementsAre(L"Item"));
  EXPECT_THAT(a.lookups, ElementsAre(L"Radius", L"CENTER"));
  EXPECT_THAT(b.lookups, ElementsAre());
  EXPECT_EQ(b.invokedId, a.invokedId);
  EXPECT_THAT(c.lookups, ElementsAre(L"Radius", L"CENTER"));
  for (const FakeServer* s : {&server, &a, &b, &c}) EXPECT_EQ(s->typeInfoAsked, 1);
}

// An application that gives no type information is asked once; every object then looks up
// the names it is called by, as objects of unknown interfaces must.
TEST(ComDispatch, WithoutTypeInformationEachObjectLooksUpItsOwnNames) {
  const ComRef<ITypeInfo> circle(TypeInfoOf(TestInterface("Circle")));
  FakeServer server, a, b;
  a.typeInfo = b.typeInfo = circle.get();  // not asked once the application gave none
  server.answer = HandsOut({&a, &b});
  const Variant collection(DispatchPtr(std::make_shared<ComDispatch>(&server)));
  for (int i = 0; i < 2; ++i) collection.Call("Item", i).Get("Radius");
  // Asked once. Because the root gave no type information, its children are never asked for
  // theirs.
  EXPECT_EQ(server.typeInfoAsked, 1);
  EXPECT_THAT(a.lookups, ElementsAre(L"Radius"));
  EXPECT_THAT(b.lookups, ElementsAre(L"Radius"));
  EXPECT_EQ(a.typeInfoAsked + b.typeInfoAsked, 0);
}

TEST(ComDispatch, UnknownNameRaisesWithTheName) {
  FakeServer server;
  ComDispatch object(&server);
  try {
    object.Invoke("NoSuchMember", InvokeKind::Method, {});
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), hresult::kUnknownName);
    EXPECT_THAT(e.what(), HasSubstr("NoSuchMember"));
  }
}

// A deferred fill-in: the caller must call it to learn scode E_ABORT and the description that the
// case expects.
HRESULT STDAPICALLTYPE FillInLater(EXCEPINFO* info) {
  info->scode = E_ABORT;
  info->bstrDescription = SysAllocString(L"filled in later");
  return S_OK;
}

// Builds an answer that fills EXCEPINFO, sets the index of the bad argument and returns hr.
FakeServer::Answer Raising(HRESULT hr, const std::function<void(EXCEPINFO&)>& fill, UINT argError = 0) {
  return [=](DISPPARAMS&, VARIANT*, EXCEPINFO* info, UINT* error) {
    fill(*info);
    *error = argError;
    return hr;
  };
}

TEST(ComDispatch, FailuresRaiseWithCodeAndText) {
  // clang-format off
  const struct {
    const char* name;
    FakeServer::Answer answer;
    // When only wCode is set, the code is 0x800A0000 plus wCode: 1004 = 0x3EC gives 0x800A03EC.
    // When neither field is set, the code is kException.
    std::int32_t code;
    std::string text;  // what the message contains
  } cases[] = {
      {"scode and description",
       Raising(DISP_E_EXCEPTION,
               [](EXCEPINFO& e) {
                 e.scode = static_cast<SCODE>(0x80041234);
                 e.bstrDescription = SysAllocString(L"\u56f3\u9762\u304c\u3042\u308a\u307e\u305b\u3093");
                 e.bstrSource = SysAllocString(L"server");
               }),
       hresult::Code(0x80041234), U8(u8"図面がありません")},
      {"wCode only", Raising(DISP_E_EXCEPTION, [](EXCEPINFO& e) { e.wCode = 1004; }),
       hresult::Code(0x800A03EC), "Open"},
      {"neither", Raising(DISP_E_EXCEPTION, [](EXCEPINFO&) {}), hresult::kException, "Open"},
      {"deferred fill-in", Raising(DISP_E_EXCEPTION, [](EXCEPINFO& e) { e.pfnDeferredFillIn = FillInLater; }),
       hresult::kAbort, "filled in later"},
      {"bad argument", Raising(DISP_E_TYPEMISMATCH, [](EXCEPINFO&) {}, 0), hresult::kTypeMismatch,
       "argument 3"},
      {"plain failure", Raising(E_NOTIMPL, [](EXCEPINFO&) {}), hresult::Code(E_NOTIMPL), "Open"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    server.answer = c.answer;
    ComDispatch object(&server);
    // Three arguments, so that argError 0, which indexes rgvarg last first, names argument 3.
    Variant args[] = {Variant(1), Variant(2), Variant(3)};
    try {
      object.Invoke("Open", InvokeKind::Method, args);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_THAT(e.what(), HasSubstr(c.text));
    }
  }
}

TEST(ComDispatch, WhatTheCalleeLeavesComesBackIntoTheArguments) {
  FakeServer server;
  FakeServer other;
  server.answer = [](DISPPARAMS& params, VARIANT* result, EXCEPINFO*, UINT*) {
    // rgvarg[2] is the first argument, a VT_BYREF VARIANT pointing at the caller's own copy. It is
    // cleared before being overwritten so the old value is not leaked.
    VARIANT& first = *params.rgvarg[2].pvarVal;  // last first
    VariantClear(&first);
    first.vt = VT_BSTR;
    first.bstrVal = SysAllocString(L"\u51fa\u529b");
    result->vt = VT_I4;
    result->lVal = 9;
    return S_OK;
  };
  ComDispatch object(&server);
  const auto untouched = std::make_shared<ComDispatch>(&other);
  Variant args[] = {Variant(1), Variant(2.5), Variant(DispatchPtr(untouched))};
  EXPECT_EQ(object.Invoke("Get", InvokeKind::Method, args), Variant(9));
  EXPECT_EQ(args[0], Variant(u8"出力"));
  EXPECT_EQ(args[1], Variant(2.5));
  // An object the callee left alone stays the caller's very object.
  EXPECT_EQ(args[2].ToObject(), untouched);
}

TEST(ComDispatch, ForeignInterfacesAreWrappedAndReleased) {
  FakeServer server;
  {
    ComVariant in;
    in.get().vt = VT_DISPATCH;
    in.get().pdispVal = &server;
    // in owns this reference and releases it when the ComVariant goes out of scope.
    server.AddRef();
    const Variant object = FromComVariant(in.get());
    const auto* wrapper = dynamic_cast<ComDispatch*>(object.ToObject().get());
    ASSERT_NE(wrapper, nullptr);
    // The wrapper holds the very interface it was given, and converting back hands out that same
    // pointer.
    EXPECT_EQ(wrapper->get(), &server);
    const ComVariant out = ToComVariant(object);
    EXPECT_EQ(out.get().pdispVal, &server);
    Variant args[] = {object};
    // A second, temporary ComDispatch over the same server is passed the wrapper as an argument,
    // and the server's record of the call keeps one more wrapper.
    ComDispatch(&server).Invoke("Use", InvokeKind::Method, args);
  }
  server.wireValues.clear();  // the record of the call holds a wrapper too
  // Back at 1 means every AddRef made by wrapping, converting and calling was matched by a
  // Release.
  EXPECT_EQ(server.refs, 1);
}

}  // namespace
}  // namespace zelm
