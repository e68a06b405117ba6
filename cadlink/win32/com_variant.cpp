/*
 * Converts between the bridge's Variant and COM VARIANTs in both directions. Store and
 * ToComVariant build a VARIANT, and ToSafeArray turns arrays into one-dimensional SAFEARRAYs of
 * doubles, shorts or VARIANTs. FromComVariant dereferences by-reference values, reads arrays
 * through FromSafeArray, and turns interfaces into ComDispatch objects that share the caller's id
 * cache, unless an interface is a DispatchAdapter, whose inner object comes back unwrapped. Values
 * with no counterpart throw AutomationError with a type-mismatch, overflow or out-of-memory code.
 * UTF-8/UTF-16 and BSTR helpers complete the file.
 */
#include "cadlink/win32/com_variant.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "cadlink/win32/com_dispatch.h"
#include "cadlink/win32/dispatch_adapter.h"

namespace zelm {
namespace {

// The whole vt is printed, flags included, so an array of dates shows as 0x2007.
[[noreturn]] void Unsupported(VARTYPE vt) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Type mismatch: VARIANT type 0x%04X is not supported", static_cast<unsigned>(vt));
  throw AutomationError(hresult::kTypeMismatch, buf);
}

[[noreturn]] void OutOfMemory() { throw AutomationError(static_cast<std::int32_t>(E_OUTOFMEMORY), "Out of memory"); }

// Throws with the failing HRESULT as the code and `what` as the message.
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw AutomationError(hr, what);
}

// Lets a unique_ptr destroy a SAFEARRAY that a failed conversion leaves behind.
struct SafeArrayDestroyer {
  void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using SafeArrayPtr = std::unique_ptr<SAFEARRAY, SafeArrayDestroyer>;

// Keeps a SAFEARRAY's data locked in place while it is read or filled.
class ArrayData {
 public:
  // If the lock fails, the constructor throws, so the destructor's unlock only ever follows a lock
  // that succeeded.
  explicit ArrayData(SAFEARRAY* array) : array_(array) {
    Check(SafeArrayAccessData(array, &data_), "Cannot access the array data");
  }
  ~ArrayData() { SafeArrayUnaccessData(array_); }
  ArrayData(const ArrayData&) = delete;
  ArrayData& operator=(const ArrayData&) = delete;

  template <class T>
  T* As() const {
    // Only reinterprets the pointer; the caller must match T to the array's element type.
    return static_cast<T*>(data_);
  }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
};

// Only three element types become SAFEARRAYs; Empty means a mixed array, stored as VARIANTs.
VARTYPE ElementVarType(VarType element) {
  switch (element) {
    case VarType::Double: return VT_R8;
    case VarType::Int16: return VT_I2;
    case VarType::Empty: return VT_VARIANT;
    default:
      throw AutomationError(hresult::kTypeMismatch, std::string("Type mismatch: arrays of ") + VarTypeName(element) +
                                                        " do not convert to a VARIANT");
  }
}

// Values outside the 16-bit range throw; 40000, for example, gives Overflow.
std::int16_t ToInt16(const Variant& value) {
  const std::int32_t v = value.ToInt();
  if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
    throw AutomationError(hresult::kOverflow, "Overflow");
  return static_cast<std::int16_t>(v);
}

void Store(const Variant& value, VARIANT& out);

SAFEARRAY* ToSafeArray(const VariantArray& array) {
  const VARTYPE vt = ElementVarType(array.elementType);
  // With lowerBound 1 and 3 items the indices run 1 to 3, while data is still indexed from 0. If a
  // conversion throws, sa destroys the array.
  SafeArrayPtr sa(SafeArrayCreateVector(vt, array.lowerBound, static_cast<ULONG>(array.items.size())));
  if (!sa) OutOfMemory();
  {
    // The inner scope unlocks the data before the array is released or, on a throw, destroyed,
    // since a locked array cannot be destroyed.
    const ArrayData data(sa.get());
    for (std::size_t i = 0; i < array.items.size(); ++i) {
      const Variant& item = array.items[i];
      // SafeArrayCreateVector zero-fills the data, so VARIANT slots start as VT_EMPTY, the state
      // Store expects.
      if (vt == VT_R8) data.As<double>()[i] = item.ToDouble();
      else if (vt == VT_I2) data.As<SHORT>()[i] = ToInt16(item);
      else Store(item, data.As<VARIANT>()[i]);
    }
  }
  return sa.release();
}

// Fills `out`, which is VT_EMPTY; on a throw it holds nothing that needs freeing.
void Store(const Variant& value, VARIANT& out) {
  // For Empty, out is left as VT_EMPTY.
  switch (value.type()) {
    case VarType::Empty: return;
    case VarType::Null: out.vt = VT_NULL; return;
    // Missing becomes the standard omitted-argument value; FromError turns it back into Missing.
    case VarType::Missing:
      out.vt = VT_ERROR;
      out.scode = DISP_E_PARAMNOTFOUND;
      return;
    case VarType::Bool:
      out.vt = VT_BOOL;
      out.boolVal = value.ToBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case VarType::Int16:
      out.vt = VT_I2;
      out.iVal = ToInt16(value);
      return;
    case VarType::Int32:
      out.vt = VT_I4;
      out.lVal = value.ToInt();
      return;
    case VarType::Int64:
      out.vt = VT_I8;
      out.llVal = value.ToInt64();
      return;
    case VarType::Double:
      out.vt = VT_R8;
      out.dblVal = value.ToDouble();
      return;
    case VarType::Currency:
      out.vt = VT_CY;
      out.cyVal.int64 = value.ToCurrency().scaled;
      return;
    case VarType::String:
      // vt is set only after the allocation succeeds, so a throw leaves out as VT_EMPTY.
      out.bstrVal = NewBstr(value.ToString());
      out.vt = VT_BSTR;
      return;
    case VarType::Object:
      // The VARIANT now owns the reference that ToDispatch hands out, and VariantClear releases
      // it.
      out.pdispVal = ToDispatch(value.ToObject());
      out.vt = VT_DISPATCH;
      return;
    case VarType::Array:
      // ElementVarType cannot throw here, because ToSafeArray has already accepted the same
      // element type.
      out.parray = ToSafeArray(value.Array());
      out.vt = static_cast<VARTYPE>(VT_ARRAY | ElementVarType(value.Array().elementType));
      return;
  }
}

// The reverse of ElementVarType; VT_VARIANT and every other type read as a mixed array.
VarType ElementKind(VARTYPE vt) {
  if (vt == VT_R8) return VarType::Double;
  if (vt == VT_I2) return VarType::Int16;
  return VarType::Empty;
}

// The element types FromSafeArray accepts; any other is rejected before anything is read.
bool ReadableElement(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_VARIANT: return true;
    default: return false;
  }
}

using Ids = std::shared_ptr<MemberIdCache>;

// Elements other than doubles, shorts and variants, one at a time through a VARIANT.
void ReadElementsViaVariant(SAFEARRAY* sa, VARTYPE vt, LONG lower, std::size_t count, VariantArray& out,
                            const Ids& ids) {
  for (std::size_t i = 0; i < count; ++i) {
    LONG index = lower + static_cast<LONG>(i);
    ComVariant element;
    // Every VARIANT member lies at the start of the union, so this receives any element.
    Check(SafeArrayGetElement(sa, &index, &element.get().llVal), "Cannot read an array element");
    // SafeArrayGetElement fills only the value, so the type is set afterwards; ComVariant then
    // frees the copy of the string or the reference that the call made.
    element.get().vt = vt;
    out.items.push_back(FromComVariant(element.get(), ids));
  }
}

// A null SAFEARRAY gives an empty array with lower bound 0, but only once the element type has
// passed the check.
Variant FromSafeArray(SAFEARRAY* sa, VARTYPE vt, const Ids& ids) {
  if (!ReadableElement(vt)) Unsupported(static_cast<VARTYPE>(VT_ARRAY | vt));
  VariantArray out{ElementKind(vt), 0, {}};
  if (!sa) return Variant(std::move(out));
  if (SafeArrayGetDim(sa) != 1)
    throw AutomationError(hresult::kTypeMismatch, "Type mismatch: only one-dimensional arrays are supported");
  LONG lower = 0;
  LONG upper = 0;
  Check(SafeArrayGetLBound(sa, 1, &lower), "Cannot read the array bounds");
  Check(SafeArrayGetUBound(sa, 1, &upper), "Cannot read the array bounds");
  out.lowerBound = lower;
  // Bounds 1 to 3 give 3 items; an upper bound below the lower one gives none.
  const std::size_t count = upper < lower ? 0 : static_cast<std::size_t>(upper - lower) + 1;
  out.items.reserve(count);
  // Types that are not read in place go element by element; the rest are read under one lock.
  if (vt != VT_R8 && vt != VT_I2 && vt != VT_VARIANT) {
    ReadElementsViaVariant(sa, vt, lower, count, out, ids);
    return Variant(std::move(out));
  }
  // VARIANT elements convert recursively and share ids, so nested arrays and objects work.
  const ArrayData data(sa);
  for (std::size_t i = 0; i < count; ++i) {
    if (vt == VT_R8) out.items.emplace_back(data.As<double>()[i]);
    else if (vt == VT_I2) out.items.emplace_back(static_cast<std::int16_t>(data.As<SHORT>()[i]));
    else out.items.push_back(FromComVariant(data.As<VARIANT>()[i], ids));
  }
  return Variant(std::move(out));
}

// A null interface gives Empty. The IDispatch reference from QueryInterface is released when
// dispatch goes out of scope, and the ComDispatch takes its own.
Variant FromUnknown(IUnknown* object, const Ids& ids) {
  if (!object) return {};
  ComRef<IDispatch> dispatch;
  const HRESULT hr = object->QueryInterface(IID_IDispatch, dispatch.put_void());
  if (FAILED(hr)) throw AutomationError(hr, "Object does not support automation (no IDispatch)");
  return FromDispatch(dispatch.get(), ids);
}

// Values above the signed 64-bit maximum, such as 2^63, throw Overflow.
Variant FromUnsigned(unsigned long long value) {
  if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
    throw AutomationError(hresult::kOverflow, "Overflow");
  return Variant(static_cast<long long>(value));
}

// A Decimal goes through Double, so digits beyond its precision are lost.
Variant FromDecimal(const DECIMAL& value) {
  double d = 0.0;
  Check(VarR8FromDec(const_cast<DECIMAL*>(&value), &d), "Cannot convert a Decimal to Double");
  return Variant(d);
}

// Only the missing-parameter code has a Variant form; any other error value throws.
Variant FromError(SCODE code) {
  if (code == DISP_E_PARAMNOTFOUND) return Variant::Missing();
  char buf[96];
  std::snprintf(buf, sizeof buf, "Type mismatch: error value 0x%08lX has no counterpart",
                static_cast<unsigned long>(code));
  throw AutomationError(hresult::kTypeMismatch, buf);
}

}  // namespace

// Works in two passes: the first call measures and the second fills. Empty input returns early,
// because a zero length makes the conversion call fail.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
  return out;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// The caller owns the BSTR. The explicit length keeps embedded null characters.
BSTR NewBstr(std::string_view text) {
  const std::wstring wide = WideFromUtf8(text);
  BSTR out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!out) OutOfMemory();
  return out;
}

// A null BSTR reads as an empty string, and the length comes from SysStringLen, not from a
// terminator.
std::string Utf8FromBstr(BSTR text) {
  if (!text) return {};
  return Utf8FromWide(std::wstring_view(text, SysStringLen(text)));
}

// The ComVariant constructor leaves the value VT_EMPTY, which Store requires.
ComVariant ToComVariant(const Variant& value) {
  ComVariant out;
  Store(value, out.get());
  return out;
}

Variant FromComVariant(const VARIANT& v, const Ids& ids) {
  // VariantCopyInd copies the referenced value into an owned VARIANT, so VT_BYREF | VT_I4 is
  // converted as VT_I4.
  if (v.vt & VT_BYREF) {
    ComVariant copy;
    Check(VariantCopyInd(&copy.get(), const_cast<VARIANT*>(&v)), "Cannot read a by-reference VARIANT");
    return FromComVariant(copy.get(), ids);
  }
  // Arrays of every base type are sent here; FromSafeArray decides which ones it accepts.
  if (v.vt & VT_ARRAY) return FromSafeArray(v.parray, static_cast<VARTYPE>(v.vt & VT_TYPEMASK), ids);
  switch (v.vt) {
    case VT_EMPTY: return {};
    case VT_NULL: return Variant::Null();
    case VT_ERROR: return FromError(v.scode);
    case VT_BOOL: return Variant(v.boolVal != VARIANT_FALSE);
    // Goes through signed char so that a byte of -1 stays -1 rather than 255.
    case VT_I1: return Variant(static_cast<std::int16_t>(static_cast<signed char>(v.cVal)));
    case VT_UI1: return Variant(static_cast<std::int16_t>(v.bVal));
    case VT_I2: return Variant(static_cast<std::int16_t>(v.iVal));
    // VT_UI2 reaches 65535, beyond int16, so it widens to int, just as VT_UI4 widens to 64 bits
    // below.
    case VT_UI2: return Variant(static_cast<int>(v.uiVal));
    case VT_I4: return Variant(static_cast<int>(v.lVal));
    case VT_INT: return Variant(static_cast<int>(v.intVal));
    case VT_UI4: return Variant(static_cast<long long>(v.ulVal));
    case VT_UINT: return Variant(static_cast<long long>(v.uintVal));
    case VT_I8: return Variant(static_cast<long long>(v.llVal));
    case VT_UI8: return FromUnsigned(v.ullVal);
    case VT_R4: return Variant(static_cast<double>(v.fltVal));
    case VT_R8: return Variant(v.dblVal);
    case VT_DATE: return Variant(v.date);
    case VT_DECIMAL: return FromDecimal(v.decVal);
    case VT_CY: return Variant(Currency{v.cyVal.int64});
    case VT_BSTR: return Variant(Utf8FromBstr(v.bstrVal));
    case VT_DISPATCH: return FromDispatch(v.pdispVal, ids);
    case VT_UNKNOWN: return FromUnknown(v.punkVal, ids);
    // Unsupported always throws, so control never falls out of the switch.
    default: Unsupported(v.vt);
  }
}

Variant FromDispatch(IDispatch* object, const Ids& ids) {
  if (!object) return {};
  // A DispatchAdapter around a bridge object hands back that object instead of wrapping it a
  // second time.
  if (DispatchPtr inner = DispatchAdapter::InnerOf(object)) return Variant(std::move(inner));
  return Variant(DispatchPtr(std::make_shared<ComDispatch>(object, ids)));
}

// For a ComDispatch, the wrapped interface goes out with an extra reference, so whoever holds it
// can release it; other objects go through DispatchAdapter::Create.
IDispatch* ToDispatch(const DispatchPtr& object) {
  if (const auto* wrapper = dynamic_cast<const ComDispatch*>(object.get())) {
    wrapper->get()->AddRef();
    return wrapper->get();
  }
  return DispatchAdapter::Create(object);
}

}  // namespace zelm
