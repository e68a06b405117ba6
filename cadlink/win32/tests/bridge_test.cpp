// Both halves of the bridge together, in process: a C++ object exposed through a
// DispatchAdapter and called back through a ComDispatch over the adapter's IDispatch, so
// every call crosses a real IDispatch::Invoke.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/dispatch_adapter.h"
#include "cadlink/win32/tests/com_test_support.h"
#include "cadlink/win32/tests/probe.h"

namespace zelm {
namespace {

using test::U8;
using ::testing::HasSubstr;

// Each test gets a fresh Probe, an adapter exposing it as IDispatch, and a Variant calling through
// a ComDispatch over that adapter. The members are initialised in declaration order, so adapter
// exists before object wraps it.
class BridgeTest : public ::testing::Test {
 protected:
  std::shared_ptr<test::Probe> probe = std::make_shared<test::Probe>();
  // Kept as a member so that ReferencesAreReleased can read the adapter's own count once object is
  // gone.
  ComRef<IDispatch> adapter{DispatchAdapter::Create(probe)};
  Variant object{DispatchPtr(std::make_shared<ComDispatch>(adapter.get()))};
};

TEST_F(BridgeTest, EveryKindOfValueRoundTrips) {
  const auto other = std::make_shared<test::Probe>();
  // A case's name is also the kind TypeOf must report, which is why several cases share "String"
  // or "Array".
  const struct {
    const char* name;
    Variant value;
  } cases[] = {
      {"Empty", Variant()},
      {"Null", Variant::Null()},
      {"Missing", Variant::Missing()},
      {"Boolean", Variant(true)},
      {"Integer", Variant(std::int16_t{-7})},
      {"Long", Variant(123456)},
      {"LongLong", Variant(0x123456789ALL)},
      {"Double", Variant(3.25)},
      {"Currency", Variant(Currency{-12345678})},
      {"String", Variant(u8"円を作図")},
      {"String", Variant("\x1b\r_LINE\r")},
      {"Array", Variant::DoubleArray({1, 2, 3}, 1)},
      {"Array", Variant::Int16Array({1001, 10}, 3)},
      {"Array", Variant::VariantArrayOf({Variant::Int16Array({1001}), Variant::VariantArrayOf({"x", 2.5}, 1)}, 2)},
      {"Object", Variant(DispatchPtr(other))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(object.Call("Echo", c.value), c.value);
    // The callee sees the kind the caller sent.
    EXPECT_EQ(object.Call("TypeOf", c.value), Variant(c.name));
  }
}

TEST_F(BridgeTest, ObjectsKeepTheirIdentity) {
  const auto other = std::make_shared<test::Probe>();
  const Variant otherValue{DispatchPtr(other)};
  // A Probe wrapped on this side comes back as the very same shared_ptr, not as a new wrapper
  // around its IDispatch.
  EXPECT_EQ(object.Call("Echo", otherValue).ToObject(), other);
  EXPECT_EQ(object.Call("Same", otherValue, otherValue), Variant(true));
  // The object handed back to its own server is recognised as itself.
  EXPECT_EQ(object.Call("IsSelf", object), Variant(true));
  EXPECT_EQ(object.Call("IsSelf", otherValue), Variant(false));
}

TEST_F(BridgeTest, CalleeFillsByReferenceOutputs) {
  Variant point;
  // Ref sends point by reference, so the callee's output lands in the caller's Variant.
  object.Call("GetPoint", Ref(point));
  EXPECT_EQ(point, AutomationPoint(1, 2, 3));

  Variant entity;
  Variant picked;
  object.Call("GetEntity", Ref(entity), Ref(picked), u8"円を選択");
  EXPECT_EQ(picked, AutomationPoint(4, 5, 6));
  ASSERT_TRUE(entity.IsObject());
  // The entity made by the server is reached back as its C++ Probe, not as a foreign interface.
  EXPECT_NE(dynamic_cast<test::Probe*>(entity.ToObject().get()), nullptr);
  EXPECT_EQ(entity.Get("Name"), Variant(u8"円を選択"));
}

TEST_F(BridgeTest, PropertiesWithIndexesAndAnyLetterCase) {
  // For an indexed Put the index comes first and the value last, and names in any letter case
  // reach the same property.
  object.Put("Item", "a", 1.5);
  object.Put("ITEM", u8"鍵", Variant::DoubleArray({1, 2}));
  EXPECT_EQ(object.Get("item", "a"), Variant(1.5));
  EXPECT_EQ(object.Get("Item", u8"鍵"), Variant::DoubleArray({1, 2}));
  object.Put("name", u8"名前");
  EXPECT_EQ(object.Get("NAME"), Variant(u8"名前"));
}

TEST_F(BridgeTest, ErrorsArriveIntact) {
  // clang-format off
  const struct {
    // Each case pairs a call with the HRESULT and a piece of the message it must raise after
    // crossing the bridge.
    const char* name;
    std::function<void()> call;
    std::int32_t code;
    std::string text;
  } cases[] = {
      {"raised", [&] { object.Call("Fail", hresult::Code(0x80041234), u8"図面がありません"); },
       hresult::Code(0x80041234), U8(u8"図面がありません")},
      {"cancel", [&] { object.Call("Cancel"); }, hresult::kAbort, "User cancelled the input"},
      {"crash", [&] { object.Call("Crash"); }, hresult::kFail, "probe crashed"},
      {"unknown member", [&] { object.Call("NoSuchMember", 1); }, hresult::kMemberNotFound,
       "NoSuchMember"},
      {"missing item", [&] { object.Get("Item", "none"); }, hresult::kBadIndex, "No item none"},
      {"wrong count", [&] { object.Call("Echo"); }, hresult::kBadParamCount, "Echo"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Reached only when the call returned without raising.
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_THAT(e.what(), HasSubstr(c.text));
      // Only E_ABORT counts as a cancel.
      EXPECT_EQ(e.IsCancel(), c.code == hresult::kAbort);
    }
  }
}

TEST_F(BridgeTest, ReferencesAreReleased) {
  const auto other = std::make_shared<test::Probe>();
  // Counts other's holders before any call. Every copy the bridge makes of it, including the Store
  // and GetEntity outputs, must be gone once the block ends.
  const long baseline = other.use_count();
  {
    const Variant otherValue{DispatchPtr(other)};
    object.Call("Echo", otherValue);
    object.Call("Same", otherValue, otherValue);
    Variant held = otherValue;
    object.Call("Store", Ref(held), otherValue);
    Variant entity;
    Variant point;
    object.Call("GetEntity", Ref(entity), Ref(point));
  }
  EXPECT_EQ(other.use_count(), baseline);

  object = Variant();  // drops the wrapper and its reference
  // AddRef returning 2 shows that only the fixture's ComRef still holds the adapter once object's
  // wrapper has dropped its reference, and Release puts the count back.
  EXPECT_EQ(adapter->AddRef(), 2u);
  EXPECT_EQ(adapter->Release(), 1u);
}

}  // namespace
}  // namespace zelm
