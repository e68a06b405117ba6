/*
 * Checks the automation Variant: the kind each constructor yields, how conversions round, treat
 * booleans and fail, and array bounds with deep copying. It also checks the 15-digit number text.
 * Late-bound calls go through a small Dispatch object whose members are registered in a
 * MemberTable, which covers by-reference arguments, case-insensitive names and member ids.
 */
#include "cadlink/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cadlink/member_table.h"

namespace zelm {
namespace {

TEST(Variant, KindsOfConstructedValues) {
  struct Case {
    Variant value;
    VarType type;
  };
  // A long long in the 32-bit range is stored as Int32, so 7LL gives Int32 and only 1LL << 40
  // gives Int64.
  const Case cases[] = {
      {Variant(), VarType::Empty},
      {Variant::Null(), VarType::Null},
      {Variant::Missing(), VarType::Missing},
      {Variant(true), VarType::Bool},
      {Variant(std::int16_t{7}), VarType::Int16},
      {Variant(7), VarType::Int32},
      {Variant(7LL), VarType::Int32},
      {Variant(1LL << 40), VarType::Int64},
      {Variant(2.5), VarType::Double},
      {Variant(Currency{25000}), VarType::Currency},
      {Variant("abc"), VarType::String},
      {Variant(u8"閉じた"), VarType::String},
      {Variant(DispatchPtr{}), VarType::Empty},  // a null object is Nothing: no object
      {AutomationPoint(1, 2, 3), VarType::Array},
  };
  // VarTypeName of the expected kind labels whichever case fails.
  for (const Case& c : cases) EXPECT_EQ(c.value.type(), c.type) << VarTypeName(c.type);
}

TEST(Variant, NumericConversions) {
  EXPECT_EQ(Variant(true).ToDouble(), -1.0);  // Basic's true
  EXPECT_EQ(Variant(std::int16_t{-3}).ToDouble(), -3.0);
  // Currency holds the value times 10,000, so a scaled 12345 is 1.2345; likewise 1.5 becomes 15000
  // at the end.
  EXPECT_EQ(Variant(Currency{12345}).ToDouble(), 1.2345);
  EXPECT_EQ(Variant(2.5).ToInt(), 2);  // half to even
  // Ties go to the even neighbour: 3.5 gives 4 and -2.5 gives -2.
  EXPECT_EQ(Variant(3.5).ToInt(), 4);
  EXPECT_EQ(Variant(-2.5).ToInt(), -2);
  EXPECT_EQ(Variant(std::int16_t{9}).ToInt(), 9);
  EXPECT_EQ(Variant(1LL << 40).ToInt64(), 1LL << 40);
  EXPECT_EQ(Variant(1.5).ToCurrency(), Currency{15000});
}

TEST(Variant, BooleanIsAnyNonZero) {
  EXPECT_TRUE(Variant(-1).ToBool());
  EXPECT_TRUE(Variant(5).ToBool());
  EXPECT_TRUE(Variant(0.25).ToBool());
  EXPECT_TRUE(Variant(std::int16_t{1}).ToBool());
  EXPECT_FALSE(Variant(0).ToBool());
  EXPECT_FALSE(Variant(0.0).ToBool());
  EXPECT_FALSE(Variant(false).ToBool());
}

TEST(Variant, WrongKindsRaiseTypeMismatchOrOverflow) {
  // Returns the code of a thrown AutomationError, or 0 when nothing is thrown; any other exception
  // propagates.
  const auto code = [](auto&& f) {
    try {
      f();
    } catch (const AutomationError& e) {
      return e.code();
    }
    return 0;
  };
  // A string never converts to a number, even one that holds digits.
  EXPECT_EQ(code([] { (void)Variant("1.5").ToDouble(); }), hresult::kTypeMismatch);
  EXPECT_EQ(code([] { (void)Variant().ToInt(); }), hresult::kTypeMismatch);
  EXPECT_EQ(code([] { (void)Variant(2.0).ToObject(); }), hresult::kTypeMismatch);
  EXPECT_EQ(code([] { (void)Variant(2.0).Array(); }), hresult::kTypeMismatch);
  EXPECT_EQ(code([] { (void)Variant(AutomationPoint()).ToString(); }), hresult::kTypeMismatch);
  // 3e9 exceeds 2147483647. NaN counts as overflow, not a type mismatch.
  EXPECT_EQ(code([] { (void)Variant(3e9).ToInt(); }), hresult::kOverflow);
  EXPECT_EQ(code([] { (void)Variant(1LL << 40).ToInt(); }), hresult::kOverflow);
  EXPECT_EQ(code([] { (void)Variant(std::nan("")).ToInt(); }), hresult::kOverflow);
  // Calling a member on a non-object fails in ToObject with a type mismatch.
  EXPECT_EQ(code([] { (void)Variant(2.0).Call("Anything"); }), hresult::kTypeMismatch);
}

TEST(Variant, ArraysKeepBoundsAndCopyDeeply) {
  // Three items from lower bound 5 give an upper bound of 5 + 3 - 1 = 7.
  Variant a = Variant::DoubleArray({1, 2, 3}, 5);
  EXPECT_EQ(a.LBound(), 5);
  EXPECT_EQ(a.UBound(), 7);
  EXPECT_EQ(a[6].ToDouble(), 2.0);
  // Copying clones the array, so writing b[5] leaves a[5] at 1.0 and the two compare unequal.
  Variant b = a;
  b[5] = 9.0;
  EXPECT_EQ(a[5].ToDouble(), 1.0);
  EXPECT_EQ(b[5].ToDouble(), 9.0);
  EXPECT_FALSE(a == b);
  // Indexes 4 and 8 lie just outside 5..7.
  EXPECT_THROW((void)a[4], AutomationError);
  EXPECT_THROW((void)a[8], AutomationError);

  const Variant empty = Variant::DoubleArray({});
  EXPECT_EQ(empty.UBound(), -1);  // an empty zero-based array
  EXPECT_EQ(Variant::Int16Array({0}).Array().elementType, VarType::Int16);

  const Variant point = AutomationPoint(1, 2, 3);
  EXPECT_EQ(point.LBound(), 0);
  EXPECT_EQ(point.UBound(), 2);
  EXPECT_EQ(point.ToDoubles(), (std::vector<double>{1, 2, 3}));
}

TEST(NumberText, FifteenSignificantDigitsWithAPoint) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {10.0, "10"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {0.1 + 0.2, "0.3"},  // rounding to 15 digits hides the binary noise
      {1.0 / 3.0, "0.333333333333333"},
      {-0.025, "-0.025"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {1e9 + 0.5, "1000000000.5"},
      {99999999999999.94, "99999999999999.9"},
      {99999999999999.96, "100000000000000"},
      {999999999999999.9, "1E15"},  // rounding carries into a new digit
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// A small object of the layer, to check by-reference outputs and member lookup.
class Probe : public Dispatch {
 public:
  // Registers FillPoint and the Value property. Invoke hands every call to the table, which finds
  // the member by name and kind.
  Probe() { table_.Method("FillPoint", &Probe::FillPoint).Property("Value", &Probe::GetValue, &Probe::SetValue); }
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return table_.Invoke(*this, member, kind, args);
  }

 private:
  // Writes into both arguments; only the one the caller wrapped in Ref receives the write.
  Variant FillPoint(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "FillPoint");
    args[0] = AutomationPoint(4, 5, 6);
    args[1] = AutomationPoint(7, 8, 9);
    return true;
  }
  Variant GetValue(std::span<Variant>) { return value_; }
  void SetValue(std::span<Variant>, const Variant& v) { value_ = v; }

  MemberTable<Probe> table_;
  Variant value_;
};

TEST(LateBoundCall, ByReferenceArgumentsReceiveTheCalleesWritesOnly) {
  const Variant probe(DispatchPtr(std::make_shared<Probe>()));
  Variant out = AutomationPoint();
  Variant in = AutomationPoint();
  // The lower-case "fillpoint" still finds FillPoint. out, passed with Ref, receives (4, 5, 6),
  // while in is passed by value, so the callee writes only into a copy and in keeps its zeros.
  EXPECT_TRUE(probe.Call("fillpoint", Ref(out), in).ToBool());
  EXPECT_EQ(out.ToDoubles(), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(in.ToDoubles(), (std::vector<double>{0, 0, 0}));
}

TEST(LateBoundCall, PropertiesAndMemberNamesIgnoreCase) {
  const Variant probe(DispatchPtr(std::make_shared<Probe>()));
  // The u8 literal is stored as a std::string of its UTF-8 bytes and comes back the same.
  probe.Put("VALUE", u8"距離");
  EXPECT_EQ(probe.Get("value").ToString(), "距離");
  try {
    probe.Call("NoSuchMember");
    FAIL() << "expected an error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), hresult::kMemberNotFound);
    EXPECT_NE(std::string(e.what()).find("NoSuchMember"), std::string::npos);
  }
  // No arguments fails FillPoint's check of exactly two.
  EXPECT_THROW(probe.Call("FillPoint"), AutomationError);  // wrong argument count
}

// The ids an interface gives out are fixed by the order its members were added, whatever the
// letter case asked in and whether a member is a method or a property.
TEST(MemberTable, MembersKeepTheIdsOfTheOrderTheyWereAddedIn) {
  MemberTable<Probe> table("Probe");
  // "VALUE" repeats "Value" ignoring case and adds no member, so Count is 3 and Clear takes id 3.
  // Ids start at 1, an unknown name gives 0, and NameOf returns the spelling first added.
  table.Method("FillPoint", nullptr).Property("Value", nullptr).Property("VALUE", nullptr).Method("Clear", nullptr);
  const InterfaceMembers& members = table.Members();
  EXPECT_EQ(members.Name(), "Probe");
  EXPECT_EQ(members.Count(), 3);
  EXPECT_EQ(members.IdOf("fillpoint"), 1);
  EXPECT_EQ(members.IdOf("Value"), 2);
  EXPECT_EQ(members.IdOf("CLEAR"), 3);
  EXPECT_EQ(members.IdOf("Missing"), 0);
  EXPECT_EQ(members.NameOf(2), "Value");
}

TEST(AutomationError, CancelIsDistinguishable) {
  try {
    RaiseCancel();
  } catch (const AutomationError& e) {
    EXPECT_TRUE(e.IsCancel());
  }
  // An error built with kFail is not a cancel.
  EXPECT_FALSE(AutomationError(hresult::kFail, "x").IsCancel());
}

}  // namespace
}  // namespace zelm
