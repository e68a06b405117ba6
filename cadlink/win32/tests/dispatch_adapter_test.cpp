/*
 * Tests DispatchAdapter, which exposes a test::Probe through IDispatch, by calling it as a COM
 * client would: GetIDsOfNames for the id, then Invoke with DISPPARAMS. RawCall holds the outcome
 * of one Invoke, and Call fills it from arguments already in DISPPARAMS order. The tests cover
 * name lookup, writes into by-reference arguments, how failures come back in EXCEPINFO or as
 * return codes, rejected arguments, property puts, reference counting and interfaces, and the
 * shared type information of probes that tell their interface.
 */
#include "cadlink/win32/dispatch_adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/member_type_info.h"
#include "cadlink/win32/tests/com_test_support.h"
#include "cadlink/win32/tests/probe.h"

namespace zelm {
namespace {

using test::U8;
using ::testing::HasSubstr;

// Calls straight through IDispatch, with the arguments already in DISPPARAMS order.
struct RawCall {
  HRESULT hr = S_OK;
  ComVariant result;
  EXCEPINFO exception{};
  // All ones, so a test can tell whether Invoke set it.
  UINT argError = static_cast<UINT>(-1);

  RawCall() = default;
  // Copying is deleted, since two copies would free the same strings.
  RawCall(const RawCall&) = delete;
  RawCall& operator=(const RawCall&) = delete;
  // Invoke fills the EXCEPINFO strings only on failure; SysFreeString does nothing with the null
  // ones.
  ~RawCall() {
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  std::string description() const { return Utf8FromBstr(exception.bstrDescription); }
};

// A failed lookup is recorded as a test failure, and the id is still returned.
DISPID IdOf(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  return id;
}

// wire must hold the last call argument first; named holds the DISPIDs of the named arguments,
// which come first in wire.
void Call(RawCall& call, IDispatch* object, const wchar_t* name, std::vector<VARIANTARG>& wire,
          WORD flags = DISPATCH_METHOD, std::vector<DISPID> named = {}) {
  DISPPARAMS params{wire.data(), named.data(), static_cast<UINT>(wire.size()), static_cast<UINT>(named.size())};
  call.hr = object->Invoke(IdOf(object, name), IID_NULL, 0, flags, &params, &call.result.get(), &call.exception,
                           &call.argError);
}

class DispatchAdapterTest : public ::testing::Test {
 protected:
  std::shared_ptr<test::Probe> probe = std::make_shared<test::Probe>();
  ComRef<IDispatch> adapter{DispatchAdapter::Create(probe)};
};

// Lookup ignores case, and a name the probe lacks still gets an id, so the error comes later from
// Invoke as DISP_E_MEMBERNOTFOUND.
TEST_F(DispatchAdapterTest, NamesGetStableIdsWhateverTheirCase) {
  const DISPID echo = IdOf(adapter.get(), L"Echo");
  EXPECT_EQ(IdOf(adapter.get(), L"ECHO"), echo);
  EXPECT_EQ(IdOf(adapter.get(), L"echo"), echo);
  EXPECT_NE(IdOf(adapter.get(), L"Store"), echo);
  EXPECT_NE(IdOf(adapter.get(), L"NoSuchMember"), DISPID_UNKNOWN);

  // The names after the first are parameter names, which this adapter doesn't know: the lookup
  // fails with DISP_E_UNKNOWNNAME, yet the member's id is still filled in.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Echo"), const_cast<LPOLESTR>(L"value")};
  DISPID ids[2] = {};
  EXPECT_EQ(adapter->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], echo);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

// Store writes its second argument into its first, a reference of the given VARTYPE, converting
// the value: 2.5 into a long gives 2, as ties round to even, and 1.5 into currency gives 15000,
// since Currency holds ten-thousandths.
TEST_F(DispatchAdapterTest, WritesIntoTypedReferences) {
  // clang-format off
  const struct {
    const char* name;
    VARTYPE type;
    Variant initial;
    Variant stored;
    Variant expected;
  } cases[] = {
      {"double", VT_R8, Variant(0.0), Variant(7), Variant(7.0)},
      {"short", VT_I2, Variant(std::int16_t{0}), Variant(300), Variant(std::int16_t{300})},
      {"long, rounded to even", VT_I4, Variant(0), Variant(2.5), Variant(2)},
      {"bool", VT_BOOL, Variant(false), Variant(true), Variant(true)},
      {"currency", VT_CY, Variant(Currency{0}), Variant(1.5), Variant(Currency{15000})},
      {"string", VT_BSTR, Variant("old"), Variant(u8"新しい"), Variant(u8"新しい")},
      {"string from number", VT_BSTR, Variant("old"), Variant(42), Variant("42")},
      {"double array from shorts", VT_ARRAY | VT_R8, Variant::DoubleArray({0}),
       Variant::Int16Array({1, 2}, 1), Variant::DoubleArray({1, 2}, 1)},
      {"variant array", VT_ARRAY | VT_VARIANT, Variant::VariantArrayOf({}),
       Variant::VariantArrayOf({1, "a"}, 2), Variant::VariantArrayOf({1, "a"}, 2)},
      {"variant", VT_VARIANT, Variant(5), Variant::DoubleArray({1, 2, 3}),
       Variant::DoubleArray({1, 2, 3})},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComVariant target = ToComVariant(c.initial);
    // A VT_VARIANT reference may receive any kind, so only typed cases have their type checked.
    if (c.type != VT_VARIANT) {
      ASSERT_EQ(target.get().vt, c.type);
    }
    ComVariant value = ToComVariant(c.stored);
    std::vector<VARIANTARG> wire(2);
    wire[0] = value.get();
    wire[1].vt = static_cast<VARTYPE>(VT_BYREF | c.type);
    // A typed reference points at llVal, which shares its address with the other union members; a
    // VT_VARIANT reference points at the whole VARIANT, so the write may change its type.
    wire[1].byref = c.type == VT_VARIANT ? static_cast<void*>(&target.get()) : static_cast<void*>(&target.get().llVal);
    RawCall call;
    Call(call, adapter.get(), L"Store", wire);
    ASSERT_EQ(call.hr, S_OK) << call.description();
    if (c.type != VT_VARIANT) {
      EXPECT_EQ(target.get().vt, c.type);
    }
    EXPECT_EQ(FromComVariant(target.get()), c.expected);
  }
}

// The written object must be the adapter around other, which InnerOf unwraps; the test owns the
// written reference and releases it.
TEST_F(DispatchAdapterTest, WritesObjectsIntoReferencesKeepingIdentity) {
  const auto other = std::make_shared<test::Probe>();
  IDispatch* target = nullptr;
  ComVariant value = ToComVariant(Variant(DispatchPtr(other)));
  std::vector<VARIANTARG> wire(2);
  wire[0] = value.get();
  wire[1].vt = VT_BYREF | VT_DISPATCH;
  wire[1].ppdispVal = &target;
  RawCall call;
  Call(call, adapter.get(), L"Store", wire);
  ASSERT_EQ(call.hr, S_OK) << call.description();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(DispatchAdapter::InnerOf(target), other);
  target->Release();
}

// 100000 exceeds a SHORT, whose maximum is 32767: the error comes back as DISP_E_OVERFLOW in
// EXCEPINFO, and the target is left as it was.
TEST_F(DispatchAdapterTest, AValueThatDoesNotFitTheReferenceRaises) {
  SHORT target = 0;
  ComVariant value = ToComVariant(Variant(100000));
  std::vector<VARIANTARG> wire(2);
  wire[0] = value.get();
  wire[1].vt = VT_BYREF | VT_I2;
  wire[1].piVal = &target;
  RawCall call;
  Call(call, adapter.get(), L"Store", wire);
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(call.exception.scode, DISP_E_OVERFLOW);
  EXPECT_EQ(target, 0);
}

// Every failure returns DISP_E_EXCEPTION with its code and text in EXCEPINFO: an automation error
// keeps its code, a cancel becomes E_ABORT, other exceptions E_FAIL, a missing member
// DISP_E_MEMBERNOTFOUND, and a code 0, which is no failure, is replaced by E_FAIL.
TEST_F(DispatchAdapterTest, FailuresArriveAsExceptionInfo) {
  // clang-format off
  const struct {
    const char* name;
    const wchar_t* member;
    std::vector<Variant> args;  // call order
    HRESULT scode;
    std::string text;
  } cases[] = {
      {"automation error", L"Fail", {Variant(hresult::Code(0x80041234)), Variant(u8"図面がありません")},
       static_cast<HRESULT>(0x80041234), U8(u8"図面がありません")},
      {"cancel", L"Cancel", {}, E_ABORT, "User cancelled the input"},
      {"other exception", L"Crash", {}, E_FAIL, "probe crashed"},
      {"unknown member", L"NoSuchMember", {}, DISP_E_MEMBERNOTFOUND, "NoSuchMember"},
      {"not a failure code", L"Fail", {Variant(0), Variant("odd")}, E_FAIL, "odd"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ComVariant> values;
    std::vector<VARIANTARG> wire;
    // Converting in reverse gives the DISPPARAMS order; values keeps the owning ComVariants alive
    // while wire holds copies of their VARIANTs.
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) {
      values.push_back(ToComVariant(*it));
      wire.push_back(values.back().get());
    }
    RawCall call;
    Call(call, adapter.get(), c.member, wire);
    EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(call.exception.scode, c.scode);
    EXPECT_THAT(call.description(), HasSubstr(c.text));
    // Every failure carries the same fixed source name.
    EXPECT_EQ(Utf8FromBstr(call.exception.bstrSource), "ZELM-3K");
  }
}

// With no EXCEPINFO to fill, Invoke returns the error's own code, here E_ABORT, instead of
// DISP_E_EXCEPTION.
TEST_F(DispatchAdapterTest, WithoutExceptionInfoTheCodeIsReturned) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(adapter->Invoke(IdOf(adapter.get(), L"Cancel"), IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                            nullptr),
            E_ABORT);
}

// Argument errors come back as return codes; argError counts in wire order, so 0 names the
// VT_ERROR value.
TEST_F(DispatchAdapterTest, RejectsWhatItCannotTake) {
  ComVariant good = ToComVariant(Variant(1));
  VARIANTARG bad;
  VariantInit(&bad);
  bad.vt = VT_ERROR;
  bad.scode = E_FAIL;
  std::vector<VARIANTARG> wire = {bad, good.get()};  // the bad one is the second argument
  RawCall typeMismatch;
  Call(typeMismatch, adapter.get(), L"Store", wire);
  EXPECT_EQ(typeMismatch.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(typeMismatch.argError, 0u);

  std::vector<VARIANTARG> one = {good.get()};
  RawCall named;
  // A named argument on a method call fails with DISP_E_NONAMEDARGS.
  Call(named, adapter.get(), L"Echo", one, DISPATCH_METHOD, {7});
  EXPECT_EQ(named.hr, DISP_E_NONAMEDARGS);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // An id with no member behind it fails without EXCEPINFO.
  EXPECT_EQ(adapter->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

// A put passes the new value as the named argument DISPID_PROPERTYPUT, first in wire, with the
// index after it; the get by a lower-case name then reads 2.5 back for key k.
TEST_F(DispatchAdapterTest, PutsTakeTheNamedValue) {
  ComVariant index = ToComVariant(Variant("k"));
  ComVariant value = ToComVariant(Variant(2.5));
  std::vector<VARIANTARG> wire = {value.get(), index.get()};
  RawCall put;
  Call(put, adapter.get(), L"Item", wire, DISPATCH_PROPERTYPUT, {DISPID_PROPERTYPUT});
  ASSERT_EQ(put.hr, S_OK) << put.description();

  std::vector<VARIANTARG> key = {index.get()};
  RawCall get;
  Call(get, adapter.get(), L"item", key, DISPATCH_PROPERTYGET);
  ASSERT_EQ(get.hr, S_OK) << get.description();
  EXPECT_EQ(FromComVariant(get.result.get()), Variant(2.5));
}

// QueryInterface answers IUnknown, IDispatch and the adapter's own IID with the same pointer and a
// new reference, released at once. Without type information the count is 0, and the last Release
// returns 0 and lets go of the probe, which watch sees expire.
TEST(DispatchAdapter, AnswersItsInterfacesAndDeletesItselfOnTheLastRelease) {
  auto probe = std::make_shared<test::Probe>();
  const std::weak_ptr<test::Probe> watch = probe;
  IDispatch* adapter = DispatchAdapter::Create(std::move(probe));
  const struct {
    const char* name;
    IID iid;
    HRESULT hr;
  } cases[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"IDispatch", IID_IDispatch, S_OK},
      {"private", kDispatchAdapterIid, S_OK},
      {"IPersist", IID_IPersist, E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The out pointer starts at 1 to show that a refused interface sets it to null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(adapter->QueryInterface(c.iid, &out), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(out, static_cast<void*>(adapter));
      EXPECT_EQ(adapter->Release(), 1u);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  UINT count = 1;
  EXPECT_EQ(adapter->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(adapter->Release(), 0u);
  EXPECT_TRUE(watch.expired());
}

// An object that tells its interface is answered as a type library would: one type
// information for all objects of the interface, naming its members with fixed ids.
TEST(DispatchAdapter, ObjectsOfOneInterfaceShareTypeInformationAndIds) {
  // These probes are built with true, and each tells its interface, so the adapters offer type
  // information.
  const ComRef<IDispatch> a(DispatchAdapter::Create(std::make_shared<test::Probe>("a", true)));
  const ComRef<IDispatch> b(DispatchAdapter::Create(std::make_shared<test::Probe>("b", true)));
  UINT count = 0;
  ASSERT_EQ(a->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComRef<ITypeInfo> infoA, infoB, none;
  ASSERT_EQ(a->GetTypeInfo(0, 0, infoA.put()), S_OK);
  ASSERT_EQ(b->GetTypeInfo(0, 0, infoB.put()), S_OK);
  // Pointer equality: both adapters hand out one ITypeInfo object.
  EXPECT_EQ(infoA.get(), infoB.get());
  // Only index 0 exists.
  EXPECT_EQ(a->GetTypeInfo(1, 0, none.put()), DISP_E_BADINDEX);

  // The ids: the same on both objects and in the type information, whatever the case.
  const DISPID name = IdOf(a.get(), L"Name");
  EXPECT_EQ(IdOf(b.get(), L"NAME"), name);
  LPOLESTR asked[] = {const_cast<LPOLESTR>(L"name")};
  MEMBERID fromInfo = MEMBERID_NIL;
  // The type information's own lookup also ignores case and yields the same id as the adapters.
  EXPECT_EQ(infoA->GetIDsOfNames(asked, 1, &fromInfo), S_OK);
  EXPECT_EQ(fromInfo, name);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  DISPID id = 0;
  // With type information, unknown names are refused, unlike the probe without it in
  // NamesGetStableIdsWhateverTheirCase.
  EXPECT_EQ(a->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  // A call by that id reaches the member of each object.
  DISPPARAMS none0{nullptr, nullptr, 0, 0};
  // A call by the shared id reads each object's own Name.
  for (const auto& [object, expected] : {std::pair{a.get(), "a"}, std::pair{b.get(), "b"}}) {
    ComVariant result;
    ASSERT_EQ(object->Invoke(name, IID_NULL, 0, DISPATCH_PROPERTYGET, &none0, &result.get(), nullptr, nullptr), S_OK);
    EXPECT_EQ(FromComVariant(result.get()), Variant(expected));
  }

  // What the type information tells of the interface and its members.
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(infoA->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // A separate probe's member list gives the same GUID, so it follows from the members, not the
  // object.
  EXPECT_TRUE(IsEqualGUID(attr->guid, InterfaceGuid(*test::Probe("c", true).Members())));
  const WORD functions = attr->cFuncs;
  infoA->ReleaseTypeAttr(attr);
  BSTR text = nullptr;
  // MEMBERID_NIL asks for the type's own documentation, whose name is Probe.
  ASSERT_EQ(infoA->GetDocumentation(MEMBERID_NIL, &text, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Utf8FromBstr(text), "Probe");
  SysFreeString(text);
  UINT names = 0;
  ASSERT_EQ(infoA->GetNames(name, &text, 1, &names), S_OK);
  EXPECT_EQ(Utf8FromBstr(text), "Name");
  SysFreeString(text);
  FUNCDESC* last = nullptr;
  // The last function, at index cFuncs - 1, must carry the id cFuncs; with 5 functions, index 4
  // has id 5. One past the end gives TYPE_E_ELEMENTNOTFOUND.
  ASSERT_EQ(infoA->GetFuncDesc(functions - 1, &last), S_OK);
  EXPECT_EQ(last->memid, static_cast<MEMBERID>(functions));
  infoA->ReleaseFuncDesc(last);
  EXPECT_EQ(infoA->GetFuncDesc(functions, &last), TYPE_E_ELEMENTNOTFOUND);
}

}  // namespace
}  // namespace zelm
