/*
 * Tests the conversion between the program's Variant and the COM VARIANT in both directions.
 * ToComVariant gives a ComVariant whose get() exposes the VARIANT, and FromComVariant reads a
 * VARIANT back into a Variant. Most cases check that a value survives the round trip and shows the
 * expected VARTYPE. Other cases build raw VARIANTs and SAFEARRAYs by hand to check how kinds
 * without a direct counterpart are read, and that values with no counterpart or too large for
 * their target throw AutomationError with a given code. The last test checks that objects of this
 * process come back as the same shared pointer.
 */
#include "cadlink/win32/com_variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/tests/com_test_support.h"
#include "cadlink/win32/tests/probe.h"

namespace zelm {
namespace {

using test::U8;

// One round-trip case: the Variant to send and the VARTYPE the COM side must show.
struct RoundTripCase {
  const char* name;
  Variant value;
  VARTYPE vt;
};

// The values sit at edges: the int16 minimum, the int32 maximum, an int64 one past 2^53 that a
// double can't hold exactly, a currency one above the int64 minimum, a string whose explicit
// length 7 keeps its embedded zero, and arrays that are empty, nested, or have nonzero or negative
// lower bounds.
TEST(ComVariant, EveryKindRoundTrips) {
  // clang-format off
  const RoundTripCase cases[] = {
      {"empty", Variant(), VT_EMPTY},
      {"null", Variant::Null(), VT_NULL},
      {"missing", Variant::Missing(), VT_ERROR},
      {"true", Variant(true), VT_BOOL},
      {"false", Variant(false), VT_BOOL},
      {"int16", Variant(std::int16_t{-32768}), VT_I2},
      {"int32", Variant(2147483647), VT_I4},
      {"int64", Variant(-9007199254740993LL), VT_I8},
      {"double", Variant(-0.1), VT_R8},
      {"currency", Variant(Currency{-9223372036854775807LL}), VT_CY},
      {"japanese", Variant(u8"図面を開く"), VT_BSTR},
      {"control characters", Variant(std::string("a\x1b" "b\r\n\0c", 7)), VT_BSTR},
      {"empty string", Variant(""), VT_BSTR},
      {"doubles", Variant::DoubleArray({1.5, -2, 1e300}, 1), VT_ARRAY | VT_R8},
      {"int16s", Variant::Int16Array({-1, 0, 32767}, -2), VT_ARRAY | VT_I2},
      {"no doubles", Variant::DoubleArray({}, 1), VT_ARRAY | VT_R8},
      {"nested variants",
       Variant::VariantArrayOf({1, "x", Variant::Null(), Variant::Missing(),
                                Variant::VariantArrayOf({Variant::DoubleArray({1, 2}, 3)}, 7)},
                               5),
       VT_ARRAY | VT_VARIANT},
  };
  // clang-format on
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One pass checks both directions: vt shows which COM type was chosen, and comparing the
    // read-back value with the original shows nothing was lost, the array lower bound included.
    const ComVariant v = ToComVariant(c.value);
    EXPECT_EQ(v.get().vt, c.vt);
    EXPECT_EQ(FromComVariant(v.get()), c.value);
  }
}

// Checks the UTF-8 to UTF-16 conversion on the BSTR itself, then the reverse from a BSTR built by
// hand.
TEST(ComVariant, StringsAreUtf16OnTheComSide) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {U8(u8"図面"), L"\u56f3\u9762"},
      {"\x1b\r", L"\x1b\r"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {U8(u8"\U0001D11E"), L"\xD834\xDD1E"},  // outside the BMP: a surrogate pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const ComVariant out = ToComVariant(Variant(c.utf8));
    ASSERT_EQ(out.get().vt, VT_BSTR);
    // The BSTR is measured with SysStringLen, not by its terminator, so all three characters of
    // the "a\0b" case are compared.
    EXPECT_EQ(std::wstring(out.get().bstrVal, SysStringLen(out.get().bstrVal)), c.utf16);

    ComVariant in;
    in.get().vt = VT_BSTR;
    // The explicit length keeps the embedded zero that SysAllocString would stop at.
    in.get().bstrVal = SysAllocStringLen(c.utf16.data(), static_cast<UINT>(c.utf16.size()));
    EXPECT_EQ(FromComVariant(in.get()), Variant(c.utf8));
  }
}

// A 1-based array of three doubles must reach COM with bounds 1 to 3.
TEST(ComVariant, ArraysKeepTheirBoundsOnTheComSide) {
  const ComVariant out = ToComVariant(Variant::DoubleArray({1, 2, 3}, 1));
  LONG lower = 0;
  LONG upper = 0;
  ASSERT_EQ(SafeArrayGetDim(out.get().parray), 1u);
  SafeArrayGetLBound(out.get().parray, 1, &lower);
  SafeArrayGetUBound(out.get().parray, 1, &upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);

  // An array made elsewhere, with a negative lower bound.
  SAFEARRAYBOUND bound{2, static_cast<LONG>(-1)};
  ComVariant in;
  // SAFEARRAYBOUND is element count then lower bound, so {2, -1} gives the indices -1 and 0.
  in.get().parray = SafeArrayCreate(VT_R8, 1, &bound);
  in.get().vt = VT_ARRAY | VT_R8;
  // Index -1 gets -10.0 and index 0 gets 0.0, so the read-back array keeps lower bound -1.
  for (LONG i = -1; i <= 0; ++i) {
    double value = i * 10.0;
    SafeArrayPutElement(in.get().parray, &i, &value);
  }
  EXPECT_EQ(FromComVariant(in.get()), Variant::DoubleArray({-10, 0}, -1));
}

// Builds a VARIANT of the given type and lets the callback fill its union member. Nothing frees
// it, so the values passed hold no resources or point at storage that lives elsewhere.
VARIANT Raw(VARTYPE vt, const std::function<void(VARIANT&)>& set) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  set(v);
  return v;
}

struct ReadCase {
  const char* name;
  VARIANT in;  // owns nothing
  Variant expected;
};

// Kinds with no exact match widen: i1 and ui1 become Int16, ui2 becomes Int32, and ui4 stays Int32
// while it fits but becomes Int64 when it doesn't (4000000000 > 2147483647). r4, date and decimal
// become doubles, null pointers read as an empty string, Empty or an empty double array, and
// by-reference values are read through their pointer.
TEST(ComVariant, OtherKindsReadAsTheNearestKind) {
  LONG byrefLong = 42;
  double byrefDouble = 2.5;
  // inner holds the BSTR that the byref variant case points into, so it must outlive the cases.
  ComVariant inner = ToComVariant(Variant(u8"内側"));
  DECIMAL dec{};
  VarDecFromR8(1.25, &dec);
  // The decimal is built outside Raw because DECIMAL covers the whole VARIANT, vt included; vt is
  // set only after decVal, since writing decVal would overwrite it.
  VARIANT decimal;
  VariantInit(&decimal);
  decimal.decVal = dec;
  decimal.vt = VT_DECIMAL;
  // clang-format off
  const ReadCase cases[] = {
      {"i1", Raw(VT_I1, [](VARIANT& v) { v.cVal = -5; }), Variant(std::int16_t{-5})},
      {"ui1", Raw(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), Variant(std::int16_t{200})},
      {"ui2", Raw(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), Variant(65535)},
      {"int", Raw(VT_INT, [](VARIANT& v) { v.intVal = -7; }), Variant(-7)},
      {"ui4 small", Raw(VT_UI4, [](VARIANT& v) { v.ulVal = 7; }), Variant(7)},
      {"ui4 large", Raw(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }), Variant(4000000000LL)},
      {"uint", Raw(VT_UINT, [](VARIANT& v) { v.uintVal = 9; }), Variant(9)},
      {"ui8", Raw(VT_UI8, [](VARIANT& v) { v.ullVal = 1ull << 40; }), Variant(1LL << 40)},
      {"r4", Raw(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), Variant(1.5)},
      {"date", Raw(VT_DATE, [](VARIANT& v) { v.date = 45000.5; }), Variant(45000.5)},
      {"decimal", decimal, Variant(1.25)},
      {"null bstr", Raw(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), Variant("")},
      {"null dispatch", Raw(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }), Variant()},
      {"null array", Raw(VT_ARRAY | VT_R8, [](VARIANT& v) { v.parray = nullptr; }),
       Variant::DoubleArray({})},
      {"byref long", Raw(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &byrefLong; }), Variant(42)},
      {"byref double", Raw(VT_BYREF | VT_R8, [&](VARIANT& v) { v.pdblVal = &byrefDouble; }),
       Variant(2.5)},
      {"byref variant", Raw(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = &inner.get(); }),
       Variant(u8"内側")},
  };
  // clang-format on
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromComVariant(c.in), c.expected);
  }
}

// Arrays of element types with no typed Variant array, here VT_I4 and VT_BSTR, read as Variant
// arrays and keep their lower bound 3.
TEST(ComVariant, ArraysOfOtherElementTypesReadAsVariantArrays) {
  SAFEARRAYBOUND bound{2, 3};
  ComVariant longs;
  longs.get().parray = SafeArrayCreate(VT_I4, 1, &bound);
  longs.get().vt = VT_ARRAY | VT_I4;
  ComVariant strings;
  strings.get().parray = SafeArrayCreate(VT_BSTR, 1, &bound);
  strings.get().vt = VT_ARRAY | VT_BSTR;
  const wchar_t* texts[] = {L"甲", L"乙"};
  for (LONG i = 3; i <= 4; ++i) {
    LONG value = i * 100;
    SafeArrayPutElement(longs.get().parray, &i, &value);
    BSTR text = SysAllocString(texts[i - 3]);
    SafeArrayPutElement(strings.get().parray, &i, text);  // copies the string
    // The array holds its own copy, so the temporary string is freed at once.
    SysFreeString(text);
  }
  EXPECT_EQ(FromComVariant(longs.get()), Variant::VariantArrayOf({300, 400}, 3));
  EXPECT_EQ(FromComVariant(strings.get()), Variant::VariantArrayOf({u8"甲", u8"乙"}, 3));
}

// A VT_ERROR carrying E_FAIL, a VT_RECORD and a two-dimensional array have no Variant form, and
// the largest ui8 overflows int64; each must throw its listed code.
TEST(ComVariant, WhatHasNoCounterpartRaises) {
  SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 0}};
  ComVariant matrix;
  matrix.get().parray = SafeArrayCreate(VT_R8, 2, bounds);
  matrix.get().vt = VT_ARRAY | VT_R8;
  const struct {
    const char* name;
    VARIANT in;
    std::int32_t code;
  } cases[] = {
      {"error value", Raw(VT_ERROR, [](VARIANT& v) { v.scode = E_FAIL; }), hresult::kTypeMismatch},
      {"ui8 beyond int64", Raw(VT_UI8, [](VARIANT& v) { v.ullVal = ~0ull; }), hresult::kOverflow},
      {"record", Raw(VT_RECORD, [](VARIANT&) {}), hresult::kTypeMismatch},
      {"two dimensions", matrix.get(), hresult::kTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // try and catch rather than EXPECT_THROW, so that the code of the caught error can be checked.
    try {
      FromComVariant(c.in);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
  }
}

// The other direction: an element that can't take the array's declared element type throws, here
// 100000 and 1e9 as Int16, even when nested inside a Variant array.
TEST(ComVariant, ValuesThatDoNotFitRaise) {
  // clang-format off
  const struct {
    const char* name;
    Variant value;
    std::int32_t code;
  } cases[] = {
      {"int16 element too large", Variant(VariantArray{VarType::Int16, 0, {Variant(100000)}}),
       hresult::kOverflow},
      {"text in a double array", Variant(VariantArray{VarType::Double, 0, {Variant(1.0), Variant("x")}}),
       hresult::kTypeMismatch},
      {"array of strings", Variant(VariantArray{VarType::String, 0, {Variant("x")}}),
       hresult::kTypeMismatch},
      {"deep in a variant array",
       Variant::VariantArrayOf({1, Variant(VariantArray{VarType::Int16, 0, {Variant(1e9)}})}),
       hresult::kOverflow},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ToComVariant(c.value);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
  }
}

// An object of this process goes out as VT_DISPATCH and reads back as the same shared_ptr, also
// when the same pointer is held as VT_UNKNOWN.
TEST(ComVariant, OwnObjectsComeBackAsThemselves) {
  const auto probe = std::make_shared<test::Probe>();
  const ComVariant v = ToComVariant(Variant(DispatchPtr(probe)));
  ASSERT_EQ(v.get().vt, VT_DISPATCH);
  EXPECT_EQ(FromComVariant(v.get()).ToObject(), probe);

  ComVariant unknown;
  unknown.get().punkVal = v.get().pdispVal;
  // unknown gets a reference of its own next to the one v holds.
  unknown.get().punkVal->AddRef();
  unknown.get().vt = VT_UNKNOWN;
  EXPECT_EQ(FromComVariant(unknown.get()).ToObject(), probe);

  // A wrapper hands back the very interface it wraps.
  const auto wrapper = std::make_shared<ComDispatch>(v.get().pdispVal);
  const ComVariant again = ToComVariant(Variant(DispatchPtr(wrapper)));
  // Raw pointers are compared, so a second adapter around the wrapped interface would fail here.
  EXPECT_EQ(again.get().pdispVal, v.get().pdispVal);
}

}  // namespace
}  // namespace zelm
