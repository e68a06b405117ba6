/*
 * Gives each member table one shared ITypeInfo that describes it as a dispatch interface. Members
 * get ids 1 through Count, every function is a late-bound call returning a VARIANT, and Invoke
 * goes back through the instance's own IDispatch. TypeInfoOf builds the object on first request
 * and caches it by table address under a mutex, so later requests for the same table return the
 * same object. InterfaceGuid derives a stable GUID by hashing the interface name twice, and
 * GetTypeAttr reports that GUID.
 */
#include "cadlink/win32/member_type_info.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_object.h"
#include "cadlink/win32/com_variant.h"

namespace zelm {
namespace {

// Xors each byte into the hash, then multiplies by the constant, so the result depends on byte
// order and on the starting value.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return hash;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // released through IUnknown only
class MemberTypeInfo final : public ComObject<MemberTypeInfo, ITypeInfo, IID_ITypeInfo> {
 public:
  explicit MemberTypeInfo(const InterfaceMembers& members) : members_(members) {}

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_INVALIDARG;
    // The caller gives this back through ReleaseTypeAttr, which frees it with CoTaskMemFree, the
    // allocator used here.
    auto* attr = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
    if (!attr) return E_OUTOFMEMORY;
    *attr = TYPEATTR{};
    attr->guid = InterfaceGuid(members_);
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->cbSizeInstance = sizeof(void*);
    attr->typekind = TKIND_DISPATCH;
    attr->cFuncs = static_cast<WORD>(members_.Count());
    attr->cbSizeVft = 7 * sizeof(void*);  // IDispatch's methods
    attr->cbAlignment = alignof(void*);
    attr->wTypeFlags = TYPEFLAG_FDISPATCHABLE;
    attr->wMajorVerNum = 1;
    *out = attr;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { CoTaskMemFree(attr); }

  // Every member is described alike: called late-bound, its arguments and result variants.
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= static_cast<UINT>(members_.Count())) return TYPE_E_ELEMENTNOTFOUND;
    auto* desc = static_cast<FUNCDESC*>(CoTaskMemAlloc(sizeof(FUNCDESC)));
    if (!desc) return E_OUTOFMEMORY;
    *desc = FUNCDESC{};
    // Indices start at 0 and member ids at 1, so index 0 describes id 1, the same id that Known
    // and the adapter's Invoke accept.
    desc->memid = static_cast<MEMBERID>(index + 1);
    desc->funckind = FUNC_DISPATCH;
    desc->invkind = INVOKE_FUNC;
    desc->callconv = CC_STDCALL;
    // With cParams left at zero no parameters are described; only the result's type is.
    desc->elemdescFunc.tdesc.vt = VT_VARIANT;
    *out = desc;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override { CoTaskMemFree(desc); }

  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    if (!Known(id)) return TYPE_E_ELEMENTNOTFOUND;
    // A zero-sized buffer still validates the id but writes no name.
    if (max == 0) return S_OK;
    names[0] = SysAllocString(WideFromUtf8(members_.NameOf(id)).c_str());
    if (!names[0]) return E_OUTOFMEMORY;
    *count = 1;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Every slot starts as MEMBERID_NIL, so names beyond the first, which would be named
    // arguments, stay unknown.
    for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
    // IdOf answering 0 means the table lacks the name; a null name takes the same path.
    const std::int32_t id = names[0] ? members_.IdOf(Utf8FromWide(names[0])) : 0;
    if (id == 0) return DISP_E_UNKNOWNNAME;
    ids[0] = id;
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // the members take no named arguments
  }

  // A dispatch interface is invoked through the instance's own IDispatch.
  HRESULT STDMETHODCALLTYPE Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    if (!instance) return E_INVALIDARG;
    return static_cast<IDispatch*>(instance)->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result,
                                                     exception, argError);
  }

  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR* name, BSTR* text, DWORD* helpContext,
                                             BSTR* helpFile) override {
    // MEMBERID_NIL asks about the interface itself, so its name is given instead of a member's.
    if (id != MEMBERID_NIL && !Known(id)) return TYPE_E_ELEMENTNOTFOUND;
    if (text) *text = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    if (name) {
      *name = SysAllocString(WideFromUtf8(id == MEMBERID_NIL ? members_.Name() : members_.NameOf(id)).c_str());
      if (!*name) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // The interface has no variables, no base interfaces of its own and no library around it.
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, VARDESC** out) override {
    if (out) *out = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC*) override {}
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT, HREFTYPE*) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT, INT*) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** out, UINT*) override {
    if (out) *out = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Members of modules and creatable classes; a dispatch interface has neither.
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override {
    return TYPE_E_BADMODULEKIND;
  }
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, void** out) override {
    if (out) *out = nullptr;
    return TYPE_E_BADMODULEKIND;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override {
    if (out) *out = nullptr;
    return TYPE_E_WRONGTYPEKIND;
  }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* out) override {
    if (out) *out = nullptr;
    return S_OK;
  }

 private:
  friend class ComObject<MemberTypeInfo, ITypeInfo, IID_ITypeInfo>;
  ~MemberTypeInfo() = default;
  // Ids run from 1 through Count; 0 and negatives, MEMBERID_NIL included, are rejected.
  bool Known(MEMBERID id) const { return id >= 1 && id <= members_.Count(); }

  // Held by reference, which is why TypeInfoOf requires the table to live as long as the process.
  const InterfaceMembers& members_;
};
#pragma GCC diagnostic pop

}  // namespace

GUID InterfaceGuid(const InterfaceMembers& members) {
  const std::string key = "ZELM-3K automation interface " + members.Name();
  // Two passes over the same key: the second starts from the first result mixed with a constant,
  // giving 64 further bits for Data4.
  const std::uint64_t high = Fnv1a(key, 0xcbf29ce484222325ULL);
  const std::uint64_t low = Fnv1a(key, high ^ 0x9e3779b97f4a7c15ULL);
  GUID guid{};
  guid.Data1 = static_cast<unsigned long>(high >> 32);
  guid.Data2 = static_cast<unsigned short>(high >> 16);
  // Keeps the low 12 bits of high and sets the top nibble to 5; a high ending in 0x1ABC gives
  // Data3 0x5ABC.
  guid.Data3 = static_cast<unsigned short>((high & 0x0FFF) | 0x5000);  // name-based
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(low >> (8 * (7 - i)));
  // Keeps the low six bits and sets the top two to binary 10; a first byte of 0xFF becomes 0xBF.
  guid.Data4[0] = static_cast<unsigned char>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}

ITypeInfo* TypeInfoOf(const InterfaceMembers& members) {
  static std::mutex guard;
  static std::map<const InterfaceMembers*, ComRef<ITypeInfo>> made;
  const std::lock_guard<std::mutex> lock(guard);
  // operator[] inserts an empty reference on first use of this address, which the next line fills.
  ComRef<ITypeInfo>& info = made[&members];
  // The map keeps this reference for the rest of the process, so the object is never freed and
  // every later call returns it.
  if (!info) info = ComRef<ITypeInfo>(new MemberTypeInfo(members));
  // This added reference is the caller's; the map keeps its own.
  info->AddRef();
  return info.get();
}

}  // namespace zelm
