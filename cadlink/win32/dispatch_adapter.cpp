#include "cadlink/win32/dispatch_adapter.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "cadlink/member_table.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/member_type_info.h"

namespace zelm {
namespace {

constexpr const wchar_t* kErrorSource = L"ZELM-3K";

InvokeKind KindOf(WORD flags) {
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return InvokeKind::PropertyPut;
  if (flags & DISPATCH_METHOD) return InvokeKind::Method;
  return InvokeKind::PropertyGet;
}

// The only named argument understood is the value of a property put.
HRESULT CheckNamedArgs(const DISPPARAMS& params) {
  if (params.cNamedArgs > params.cArgs) return E_INVALIDARG;
  for (UINT i = 0; i < params.cNamedArgs; ++i)
    if (params.rgdispidNamedArgs[i] != DISPID_PROPERTYPUT) return DISP_E_NONAMEDARGS;
  return S_OK;
}

// The arguments in call order (DISPPARAMS holds them last first; the named put value sits
// at the front there and so comes out last, where the layer expects it).
HRESULT ReadArgs(const DISPPARAMS& params, std::vector<Variant>& args, UINT* argError) {
  const UINT n = params.cArgs;
  args.reserve(n);
  for (UINT i = 0; i < n; ++i) {
    const UINT slot = n - 1 - i;
    try {
      args.push_back(FromComVariant(params.rgvarg[slot]));
    } catch (const AutomationError&) {
      if (argError) *argError = slot;
      return DISP_E_TYPEMISMATCH;
    }
  }
  return S_OK;
}

// Bytes a VT_BYREF of this type points at; 0 for types not written back.
std::size_t StorageSize(VARTYPE vt) {
  if (vt & VT_ARRAY) return sizeof(SAFEARRAY*);
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    default: return 0;
  }
}

[[noreturn]] void CannotStore(const Variant& value, VARTYPE target, HRESULT hr) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(target));
  throw AutomationError(hr, std::string("Type mismatch: cannot store ") + VarTypeName(value.type()) +
                                " into a by-reference argument of VARIANT type " + buf);
}

ComVariant ArrayAs(const Variant& value, VARTYPE element) {
  VariantArray array = value.Array();
  if (element == VT_R8) array.elementType = VarType::Double;
  else if (element == VT_I2) array.elementType = VarType::Int16;
  else if (element == VT_VARIANT) array.elementType = VarType::Empty;
  else CannotStore(value, static_cast<VARTYPE>(VT_ARRAY | element), DISP_E_TYPEMISMATCH);
  return ToComVariant(Variant(std::move(array)));
}

// The value as a VARIANT of exactly the type a typed reference points at.
ComVariant ConvertTo(const Variant& value, VARTYPE target) {
  if (target & VT_ARRAY) return ArrayAs(value, static_cast<VARTYPE>(target & VT_TYPEMASK));
  ComVariant v = ToComVariant(value);
  if (v.get().vt == target) return v;
  const HRESULT hr = VariantChangeType(&v.get(), &v.get(), 0, target);
  if (FAILED(hr)) CannotStore(value, target, hr);
  return v;
}

void StoreThroughRef(const VARIANT& ref, const Variant& value) {
  const auto target = static_cast<VARTYPE>(ref.vt & ~VT_BYREF);
  if (target == VT_VARIANT) {
    VARIANT& dest = *ref.pvarVal;
    if (dest.vt & VT_BYREF) return StoreThroughRef(dest, value);
    ComVariant fresh = ToComVariant(value);
    VariantClear(&dest);
    dest = fresh.release();
    return;
  }
  const std::size_t size = StorageSize(target);
  if (size == 0) CannotStore(value, target, DISP_E_TYPEMISMATCH);
  ComVariant fresh = ConvertTo(value, target);
  // The referenced old value is freed as a VARIANT of its type, then the new one moves in.
  ComVariant old;
  std::memcpy(&old.get().llVal, ref.byref, size);
  old.get().vt = target;
  VARIANT moved = fresh.release();
  std::memcpy(ref.byref, &moved.llVal, size);
}

void WriteBack(const DISPPARAMS& params, std::span<const Variant> args) {
  const UINT n = params.cArgs;
  for (UINT i = 0; i < n; ++i) {
    const VARIANTARG& slot = params.rgvarg[n - 1 - i];
    if (slot.vt & VT_BYREF) StoreThroughRef(slot, args[i]);
  }
}

BSTR BstrOrNull(const std::string& text) noexcept {
  try {
    return NewBstr(text);
  } catch (...) {
    return nullptr;
  }
}

// Reports a failure of the call the COM way; without an EXCEPINFO the code itself.
HRESULT Raise(EXCEPINFO* info, std::int32_t code, const std::string& text) noexcept {
  const HRESULT scode = FAILED(code) ? code : E_FAIL;
  if (!info) return scode;
  *info = EXCEPINFO{};
  info->scode = scode;
  info->bstrSource = SysAllocString(kErrorSource);
  info->bstrDescription = BstrOrNull(text);
  return DISP_E_EXCEPTION;
}

}  // namespace

IDispatch* DispatchAdapter::Create(DispatchPtr inner) { return new DispatchAdapter(std::move(inner)); }

DispatchAdapter::DispatchAdapter(DispatchPtr inner) : inner_(std::move(inner)), interface_(inner_->Members()) {}

DispatchPtr DispatchAdapter::InnerOf(IUnknown* object) {
  if (!object) return nullptr;
  // A proxy is never one of this apartment's adapters. It answers IClientSecurity itself,
  // where a question about any interface it does not know yet goes to the server and back.
  void* found = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IClientSecurity, &found)) && found) {
    static_cast<IUnknown*>(found)->Release();
    return nullptr;
  }
  found = nullptr;
  if (FAILED(object->QueryInterface(kDispatchAdapterIid, &found)) || !found) return nullptr;
  auto* adapter = static_cast<DispatchAdapter*>(static_cast<IDispatch*>(found));
  DispatchPtr inner = adapter->inner_;
  adapter->Release();
  return inner;
}

HRESULT DispatchAdapter::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = interface_ ? 1 : 0;
  return S_OK;
}

HRESULT DispatchAdapter::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (!interface_ || index != 0) return DISP_E_BADINDEX;
  try {
    *info = TypeInfoOf(*interface_);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

DISPID DispatchAdapter::IdOf(const std::string& name) {
  if (interface_) {
    const std::int32_t id = interface_->IdOf(name);
    return id != 0 ? id : DISPID_UNKNOWN;
  }
  std::string key = LowerAscii(name);
  if (const auto it = ids_.find(key); it != ids_.end()) return it->second;
  names_.push_back(name);
  const auto id = static_cast<DISPID>(names_.size());
  ids_.emplace(std::move(key), id);
  return id;
}

HRESULT DispatchAdapter::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0 || !names[0]) return E_INVALIDARG;
  try {
    ids[0] = IdOf(Utf8FromWide(names[0]));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Further names would be named parameters, which no member here takes.
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return count == 1 && ids[0] != DISPID_UNKNOWN ? S_OK : DISP_E_UNKNOWNNAME;
}

const std::string* DispatchAdapter::NameOf(DISPID id) const {
  const std::int32_t count = interface_ ? interface_->Count() : static_cast<std::int32_t>(names_.size());
  if (id < 1 || id > count) return nullptr;
  return interface_ ? &interface_->NameOf(id) : &names_[static_cast<std::size_t>(id) - 1];
}

HRESULT DispatchAdapter::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* argError) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!params || (params->cArgs > 0 && !params->rgvarg)) return E_INVALIDARG;
  const std::string* name = NameOf(id);
  if (!name) return DISP_E_MEMBERNOTFOUND;
  if (const HRESULT hr = CheckNamedArgs(*params); FAILED(hr)) return hr;
  if (result) VariantInit(result);
  try {
    // Copies: a call coming back in during this one may add names or drop this adapter.
    const std::string member = *name;
    const DispatchPtr target = inner_;
    std::vector<Variant> args;
    if (const HRESULT hr = ReadArgs(*params, args, argError); FAILED(hr)) return hr;
    const Variant out = target->Invoke(member, KindOf(flags), args);
    WriteBack(*params, args);
    if (result) *result = ToComVariant(out).release();
    return S_OK;
  } catch (const AutomationError& e) {
    return Raise(exception, e.code(), e.what());
  } catch (const std::exception& e) {
    return Raise(exception, E_FAIL, e.what());
  } catch (...) {
    return Raise(exception, E_FAIL, "Unexpected failure");
  }
}

}  // namespace zelm
