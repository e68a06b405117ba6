#pragma once
// The value type of the late-bound automation layer: what a COM VARIANT can hold of the
// kinds the commands exchange with the CAD application, with value semantics.
//
// Objects are called by member name straight from a Variant, so call sites read like the
// late-bound original:
//   doc.Get("Utility").Call("GetEntity", Ref(ent), Ref(pt), u8"prompt");

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "cadlink/automation_error.h"

namespace zelm {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;
class InterfaceMembers;

enum class VarType : std::uint8_t {
  Empty,
  Null,
  Missing,  // an optional argument left out
  Bool,
  Int16,
  Int32,
  Int64,  // pointer-sized integers (window handles of 64-bit applications)
  Double,
  Currency,
  String,
  Object,
  Array,
};

const char* VarTypeName(VarType type);

// OLE currency: a 64-bit integer scaled by 10,000.
struct Currency {
  std::int64_t scaled = 0;
  friend bool operator==(Currency, Currency) = default;
};

class Variant;

// A one-dimensional array with an element type and a lower bound. Element type Empty
// stands for an array of variants, which may hold values of any kind.
struct VariantArray {
  VarType elementType = VarType::Empty;
  std::int32_t lowerBound = 0;
  std::vector<Variant> items;
};

class Variant {
 public:
  Variant() = default;
  Variant(bool v) : value_(v) {}
  Variant(std::int16_t v) : value_(v) {}
  Variant(int v) : value_(static_cast<std::int32_t>(v)) {}
  Variant(long v);
  Variant(long long v);
  Variant(double v) : value_(v) {}
  Variant(Currency v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(std::string_view v) : value_(std::string(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(const char8_t* v);
  Variant(DispatchPtr object);
  Variant(VariantArray array);

  static Variant Null();
  static Variant Missing();
  // Arrays of the three element types the object model passes.
  static Variant DoubleArray(std::vector<double> values, std::int32_t lowerBound = 0);
  static Variant Int16Array(std::vector<std::int16_t> values, std::int32_t lowerBound = 0);
  static Variant VariantArrayOf(std::vector<Variant> values, std::int32_t lowerBound = 0);

  VarType type() const;
  bool IsEmpty() const { return type() == VarType::Empty; }
  bool IsMissing() const { return type() == VarType::Missing; }
  bool IsObject() const { return type() == VarType::Object; }
  bool IsArray() const { return type() == VarType::Array; }

  // Conversions; a value of a kind that does not convert raises a type mismatch.
  double ToDouble() const;     // numbers and booleans (true is -1, as in Basic)
  std::int32_t ToInt() const;  // numbers rounded half to even; overflow raises
  std::int64_t ToInt64() const;
  bool ToBool() const;           // any non-zero number is true
  std::string ToString() const;  // strings as they are; numbers as general number text
  DispatchPtr ToObject() const;  // raises "object required" unless an object
  Currency ToCurrency() const;

  // Arrays.
  const VariantArray& Array() const;
  VariantArray& Array();
  std::int32_t LBound() const;
  std::int32_t UBound() const;
  // Element by index within the bounds; outside them raises "subscript out of range".
  const Variant& operator[](std::int32_t index) const;
  Variant& operator[](std::int32_t index);
  std::vector<double> ToDoubles() const;

  // Late-bound calls on an object value, member names case-insensitive.
  template <class... Args>
  Variant Get(std::string_view member, Args&&... args) const;
  template <class... Args>
  Variant Call(std::string_view member, Args&&... args) const;
  template <class... Args>
  void Put(std::string_view member, Args&&... args) const;

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct NullTag {
    friend bool operator==(NullTag, NullTag) = default;
  };
  struct MissingTag {
    friend bool operator==(MissingTag, MissingTag) = default;
  };
  // Boxed so that a Variant stays small and an array copies deeply.
  struct ArrayBox {
    std::unique_ptr<VariantArray> array;
    ArrayBox() = default;
    explicit ArrayBox(VariantArray a);
    ArrayBox(const ArrayBox& other);
    ArrayBox(ArrayBox&&) noexcept = default;
    ArrayBox& operator=(const ArrayBox& other);
    ArrayBox& operator=(ArrayBox&&) noexcept = default;
    ~ArrayBox();
    bool operator==(const ArrayBox& other) const;
  };

  std::variant<std::monostate, NullTag, MissingTag, bool, std::int16_t, std::int32_t, std::int64_t, double, Currency,
               std::string, DispatchPtr, ArrayBox>
      value_;
};

// Marks an argument passed by reference: the callee's writes land in the caller's variable.
struct RefArg {
  Variant& target;
};
inline RefArg Ref(Variant& v) { return RefArg{v}; }

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// An object of the layer: any member called by name. The callee may write into any
// argument; the caller keeps only what it passed by reference.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  virtual Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) = 0;
  // The interface the object answers, when every object of its kind answers the same one
  // with the same members (see member_table.h); none where that is not known.
  virtual const InterfaceMembers* Members() const { return nullptr; }
};

namespace detail {
Variant InvokeOn(const Variant& self, std::string_view member, InvokeKind kind, std::span<Variant> args,
                 std::span<Variant* const> refs);

inline Variant ArgValue(const RefArg& r) { return r.target; }
inline Variant* ArgRef(const RefArg& r) { return &r.target; }
template <class T>
concept ByValue = !std::same_as<std::remove_cvref_t<T>, RefArg>;
template <ByValue T>
Variant ArgValue(T&& v) {
  return Variant(std::forward<T>(v));
}
template <ByValue T>
Variant* ArgRef(const T&) {
  return nullptr;
}

template <class... Args>
Variant Dispatch(const Variant& self, std::string_view member, InvokeKind kind, Args&&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return InvokeOn(self, member, kind, {}, {});
  } else {
    Variant values[] = {ArgValue(std::forward<Args>(args))...};
    Variant* const refs[] = {ArgRef(args)...};
    return InvokeOn(self, member, kind, values, refs);
  }
}
}  // namespace detail

template <class... Args>
Variant Variant::Get(std::string_view member, Args&&... args) const {
  return detail::Dispatch(*this, member, InvokeKind::PropertyGet, std::forward<Args>(args)...);
}
template <class... Args>
Variant Variant::Call(std::string_view member, Args&&... args) const {
  return detail::Dispatch(*this, member, InvokeKind::Method, std::forward<Args>(args)...);
}
template <class... Args>
void Variant::Put(std::string_view member, Args&&... args) const {
  detail::Dispatch(*this, member, InvokeKind::PropertyPut, std::forward<Args>(args)...);
}

// The object model's point value: an array of three doubles with bounds 0 to 2.
Variant AutomationPoint(double x = 0.0, double y = 0.0, double z = 0.0);

// General number text: up to 15 significant digits, no trailing zeros, and always a point
// as the decimal separator, whatever the user's regional settings.
std::string NumberText(double value);

}  // namespace zelm
