/*
 * Implements Variant as a std::variant whose held alternative maps by index to a VarType.
 * Conversions between kinds raise AutomationError with a type-mismatch or overflow code, and every
 * double-to-integer conversion passes through one half-to-even rounding with a range check.
 * One-dimensional arrays are held through a box that copies deeply. InvokeOn runs a late-bound
 * call and copies by-reference arguments back, and NumberText formats doubles with 15 significant
 * digits.
 */
#include "cadlink/variant.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace zelm {
namespace {

// The message names both kinds, e.g. "Type mismatch: cannot convert String to Double".
[[noreturn]] void TypeMismatch(VarType from, const char* to) {
  throw AutomationError(hresult::kTypeMismatch,
                        std::string("Type mismatch: cannot convert ") + VarTypeName(from) + " to " + to);
}

[[noreturn]] void Overflow() { throw AutomationError(hresult::kOverflow, "Overflow"); }

// Rounds half to even, as automation conversions of doubles to integers do.
std::int64_t RoundToInteger(double v, double lo, double hi) {
  // NaN fails both range comparisons below, so non-finite values must be caught here first.
  // Otherwise the cast could receive a value outside the int64 range.
  if (!std::isfinite(v)) Overflow();
  const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  // Out-of-range results raise before the cast, e.g. 3e9 against the Int32 bounds.
  if (r < lo || r > hi) Overflow();
  return static_cast<std::int64_t>(r);
}

}  // namespace

// These names appear in type-mismatch messages; "?" is reached only for a value outside the
// enumerators.
const char* VarTypeName(VarType type) {
  switch (type) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Missing: return "Missing";
    case VarType::Bool: return "Boolean";
    case VarType::Int16: return "Integer";
    case VarType::Int32: return "Long";
    case VarType::Int64: return "LongLong";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::String: return "String";
    case VarType::Object: return "Object";
    case VarType::Array: return "Array";
  }
  return "?";
}

Variant::ArrayBox::ArrayBox(VariantArray a) : array(std::make_unique<VariantArray>(std::move(a))) {}
Variant::ArrayBox::ArrayBox(const ArrayBox& other)
    : array(other.array ? std::make_unique<VariantArray>(*other.array) : nullptr) {}
Variant::ArrayBox& Variant::ArrayBox::operator=(const ArrayBox& other) {
  // The copy is made from the other box before the old array is released.
  if (this != &other) array = other.array ? std::make_unique<VariantArray>(*other.array) : nullptr;
  return *this;
}
Variant::ArrayBox::~ArrayBox() = default;
// Both arrays are dereferenced, so both boxes must be non-null. Element type, lower bound and
// items must all be equal.
bool Variant::ArrayBox::operator==(const ArrayBox& other) const {
  return array->elementType == other.array->elementType && array->lowerBound == other.array->lowerBound &&
         array->items == other.array->items;
}

// Forwarding to long long applies the same Int32/Int64 split whatever the width of long.
Variant::Variant(long v) : Variant(static_cast<long long>(v)) {}
Variant::Variant(long long v) {
  // 7LL becomes Int32; 1LL << 40 lies outside the 32-bit range and becomes Int64.
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
    value_ = static_cast<std::int32_t>(v);
  else value_ = static_cast<std::int64_t>(v);
}
// The char8_t bytes are taken as char, so the UTF-8 text is stored byte for byte.
Variant::Variant(const char8_t* v) : value_(std::string(reinterpret_cast<const char*>(v))) {}
Variant::Variant(DispatchPtr object) {
  // A null pointer leaves the monostate, so the value is Empty rather than an Object holding null.
  if (object) value_ = std::move(object);
}
Variant::Variant(VariantArray array) : value_(ArrayBox(std::move(array))) {}

Variant Variant::Null() {
  Variant v;
  v.value_ = NullTag{};
  return v;
}
Variant Variant::Missing() {
  Variant v;
  v.value_ = MissingTag{};
  return v;
}

Variant Variant::DoubleArray(std::vector<double> values, std::int32_t lowerBound) {
  VariantArray a{VarType::Double, lowerBound, {}};
  // Each double converts through Variant(double); elementType records that the array is of
  // doubles.
  a.items.assign(values.begin(), values.end());
  return Variant(std::move(a));
}
Variant Variant::Int16Array(std::vector<std::int16_t> values, std::int32_t lowerBound) {
  VariantArray a{VarType::Int16, lowerBound, {}};
  a.items.assign(values.begin(), values.end());
  return Variant(std::move(a));
}
Variant Variant::VariantArrayOf(std::vector<Variant> values, std::int32_t lowerBound) {
  // Element type Empty marks an array of variants that may hold any kind.
  return Variant(VariantArray{VarType::Empty, lowerBound, std::move(values)});
}

VarType Variant::type() const {
  // The order must match the alternatives of value_ one for one, since the held alternative's
  // index selects the entry.
  static constexpr VarType kTypes[] = {VarType::Empty,    VarType::Null,   VarType::Missing, VarType::Bool,
                                       VarType::Int16,    VarType::Int32,  VarType::Int64,   VarType::Double,
                                       VarType::Currency, VarType::String, VarType::Object,  VarType::Array};
  return kTypes[value_.index()];
}

// Booleans give -1 or 0. Currency divides the scaled integer by 10,000, e.g. 12345 gives 1.2345,
// and every other kind raises a type mismatch.
double Variant::ToDouble() const {
  switch (type()) {
    case VarType::Bool: return std::get<bool>(value_) ? -1.0 : 0.0;
    case VarType::Int16: return std::get<std::int16_t>(value_);
    case VarType::Int32: return std::get<std::int32_t>(value_);
    case VarType::Int64: return static_cast<double>(std::get<std::int64_t>(value_));
    case VarType::Double: return std::get<double>(value_);
    case VarType::Currency: return static_cast<double>(std::get<Currency>(value_).scaled) / 10000.0;
    default: TypeMismatch(type(), "Double");
  }
}

// Integer kinds widen exactly. Double and Currency round half to even; the upper bound used is the
// largest double below 2^63.
std::int64_t Variant::ToInt64() const {
  switch (type()) {
    case VarType::Bool: return std::get<bool>(value_) ? -1 : 0;
    case VarType::Int16: return std::get<std::int16_t>(value_);
    case VarType::Int32: return std::get<std::int32_t>(value_);
    case VarType::Int64: return std::get<std::int64_t>(value_);
    case VarType::Double:
    case VarType::Currency:
      // 2^63 is exactly representable; anything at or beyond it overflows.
      return RoundToInteger(ToDouble(), -9223372036854775808.0, 9223372036854774784.0);
    default: TypeMismatch(type(), "LongLong");
  }
}

// Doubles round straight against the Int32 range. Other kinds go through ToInt64 and are then
// range-checked, so Int64 1 << 40 overflows, while an Empty or a string reports a mismatch naming
// "LongLong".
std::int32_t Variant::ToInt() const {
  switch (type()) {
    case VarType::Double:
    case VarType::Currency: return static_cast<std::int32_t>(RoundToInteger(ToDouble(), -2147483648.0, 2147483647.0));
    default: {
      const std::int64_t v = ToInt64();
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) Overflow();
      return static_cast<std::int32_t>(v);
    }
  }
}

// Integers and doubles are true when non-zero, e.g. 0.25 is true. Strings, Empty, Null, objects
// and arrays raise a type mismatch.
bool Variant::ToBool() const {
  switch (type()) {
    case VarType::Bool: return std::get<bool>(value_);
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64: return ToInt64() != 0;
    case VarType::Double:
    case VarType::Currency: return ToDouble() != 0.0;
    default: TypeMismatch(type(), "Boolean");
  }
}

std::string Variant::ToString() const {
  switch (type()) {
    case VarType::String: return std::get<std::string>(value_);
    case VarType::Bool: return std::get<bool>(value_) ? "True" : "False";
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64: return std::to_string(ToInt64());
    case VarType::Double:
    case VarType::Currency: return NumberText(ToDouble());
    default: TypeMismatch(type(), "String");
  }
}

DispatchPtr Variant::ToObject() const {
  if (type() != VarType::Object)
    throw AutomationError(hresult::kTypeMismatch, std::string("Object required, found ") + VarTypeName(type()));
  return std::get<DispatchPtr>(value_);
}

Currency Variant::ToCurrency() const {
  if (type() == VarType::Currency) return std::get<Currency>(value_);
  const double scaled = ToDouble() * 10000.0;
  return Currency{RoundToInteger(scaled, -9223372036854775808.0, 9223372036854774784.0)};
}

const VariantArray& Variant::Array() const {
  if (type() != VarType::Array) TypeMismatch(type(), "Array");
  return *std::get<ArrayBox>(value_).array;
}
VariantArray& Variant::Array() {
  if (type() != VarType::Array) TypeMismatch(type(), "Array");
  return *std::get<ArrayBox>(value_).array;
}
std::int32_t Variant::LBound() const { return Array().lowerBound; }
std::int32_t Variant::UBound() const {
  const VariantArray& a = Array();
  // Adding in 64 bits keeps lowerBound + size - 1 from overflowing before it narrows. An empty
  // array with lower bound 0 gives -1.
  return static_cast<std::int32_t>(a.lowerBound + static_cast<std::int64_t>(a.items.size()) - 1);
}

const Variant& Variant::operator[](std::int32_t index) const {
  const VariantArray& a = Array();
  // The offset is taken in 64 bits so that subtracting a negative lower bound cannot overflow.
  const std::int64_t offset = static_cast<std::int64_t>(index) - a.lowerBound;
  if (offset < 0 || offset >= static_cast<std::int64_t>(a.items.size()))
    throw AutomationError(hresult::kBadIndex, "Subscript out of range");
  return a.items[static_cast<std::size_t>(offset)];
}
// Delegates to the const version, so the same bounds check applies to writes.
Variant& Variant::operator[](std::int32_t index) { return const_cast<Variant&>(std::as_const(*this)[index]); }

std::vector<double> Variant::ToDoubles() const {
  const VariantArray& a = Array();
  std::vector<double> out;
  out.reserve(a.items.size());
  for (const Variant& item : a.items) out.push_back(item.ToDouble());
  return out;
}

// Values of different kinds are unequal. Arrays compare deeply through ArrayBox, and objects
// compare by shared_ptr identity.
bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

namespace detail {
Variant InvokeOn(const Variant& self, std::string_view member, InvokeKind kind, std::span<Variant> args,
                 std::span<Variant* const> refs) {
  // A non-object raises here, before anything is invoked.
  const DispatchPtr object = self.ToObject();
  Variant result = object->Invoke(member, kind, args);
  // refs holds one entry per argument. Only entries marked by Ref get the callee's value moved
  // back; writes to by-value arguments stay in the temporary copies.
  for (std::size_t i = 0; i < refs.size(); ++i)
    if (refs[i]) *refs[i] = std::move(args[i]);
  return result;
}
}  // namespace detail

// Bounds are 0 to 2 because DoubleArray defaults the lower bound to 0.
Variant AutomationPoint(double x, double y, double z) { return Variant::DoubleArray({x, y, z}); }

std::string NumberText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Both +0.0 and -0.0 compare equal to 0.0 and print as "0".
  if (value == 0.0) return "0";
  // Round to 15 significant digits first, then choose the notation from the rounded
  // exponent: plain decimals from 1e-5 up to 15 integer digits, scientific otherwise.
  char buf[64];
  // One digit before the point and 14 after give 15 significant digits, with the rounding done
  // here. For example, 999999999999999.9 prints as 1.00000000000000e+15, so the exponent is 15.
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string s(buf);
  const std::size_t e = s.find('e');
  const int exponent = std::stoi(s.substr(e + 1));
  std::string digits;
  // Keeps only the digits, dropping the sign and the point, then strips trailing zeros while
  // keeping at least one digit.
  for (char c : s.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  // For example, 0.000001 has exponent -6 and gives "1E-6", and 1234567890123456 has exponent 15
  // and gives "1.23456789012346E15".
  if (exponent >= 15 || exponent < -5) {
    out.append(digits, 0, 1);
    if (digits.size() > 1) out.append(".").append(digits, 1);
    return out.append("E").append(std::to_string(exponent));
  }
  if (exponent < 0) {
    // Exponents -5 to -1 get leading zeros: 0.00001 gives "0." followed by four zeros, then "1".
    out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0');
    return out.append(digits);
  }
  const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
  // For 10.0 the digits are "1" with two integer places, so one zero is padded to give "10". For
  // -2.5 the digits "25" with one integer place give "-2.5".
  if (digits.size() <= intDigits) return out.append(digits).append(intDigits - digits.size(), '0');
  return out.append(digits, 0, intDigits).append(".").append(digits, intDigits);
}

}  // namespace zelm
