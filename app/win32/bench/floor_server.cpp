// floor_server.exe: the least an out-of-process automation server can be, for measuring what
// one call across processes costs at the least. One object, put into the running object table
// under the CLSID given on the command line, answers through IDispatch:
//
//   Twice(x)      2x, a double in and a double out
//   Values(n)     a SAFEARRAY of the n doubles 0, 1, ..., n-1
//   NewObject()   a new object of its own kind, as a collection's Item hands one out
//   Quit()        ends the server once the call has returned
//
//   floor_server.exe {CLSID} [--filter]
//
// With --filter the server registers a message filter that accepts every call, as a CAD's
// does. The server ends by itself after two hours, so that it never outlives a benchmark long.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

constexpr ULONGLONG kLifetimeMs = 2 * 60 * 60 * 1000;

enum MemberId : DISPID { kTwice = 1, kValues = 2, kNewObject = 3, kQuit = 4 };

struct Member {
  const wchar_t* name;
  DISPID id;
};
constexpr Member kMembers[] = {{L"Twice", kTwice}, {L"Values", kValues}, {L"NewObject", kNewObject}, {L"Quit", kQuit}};

bool quitAsked = false;

// The argument `i` (in call order) as a double, also when it comes by reference.
HRESULT DoubleArg(const DISPPARAMS& params, UINT i, double& out) {
  if (i >= params.cArgs) return DISP_E_BADPARAMCOUNT;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantCopyInd(&value, &params.rgvarg[params.cArgs - 1 - i]);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, VT_R8);
  if (SUCCEEDED(hr)) out = value.dblVal;
  VariantClear(&value);
  return hr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // released through IUnknown only
class FloorObject final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (count != 1) return DISP_E_UNKNOWNNAME;
    for (const Member& m : kMembers)
      if (_wcsicmp(names[0], m.name) == 0) ids[0] = m.id;
    return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (!params) return E_INVALIDARG;
    if (result) VariantInit(result);
    switch (id) {
      case kTwice: {
        double x = 0;
        if (const HRESULT hr = DoubleArg(*params, 0, x); FAILED(hr)) return hr;
        if (result) {
          result->vt = VT_R8;
          result->dblVal = 2 * x;
        }
        return S_OK;
      }
      case kValues: {
        double n = 0;
        if (const HRESULT hr = DoubleArg(*params, 0, n); FAILED(hr)) return hr;
        if (n < 0 || n > 1e7) return DISP_E_OVERFLOW;
        SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(n));
        if (!array) return E_OUTOFMEMORY;
        double* data = nullptr;
        SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
        for (ULONG i = 0; i < static_cast<ULONG>(n); ++i) data[i] = i;
        SafeArrayUnaccessData(array);
        if (!result) return SafeArrayDestroy(array);
        result->vt = VT_ARRAY | VT_R8;
        result->parray = array;
        return S_OK;
      }
      case kNewObject: {
        if (!result) return S_OK;
        result->vt = VT_DISPATCH;
        result->pdispVal = new FloorObject;
        return S_OK;
      }
      case kQuit: quitAsked = true; return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~FloorObject() = default;
  LONG refs_ = 1;
};

// Accepts every call, as the message filter of a CAD that is not busy does.
class AcceptingFilter final : public IMessageFilter {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
      *out = static_cast<IMessageFilter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as the program
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return SERVERCALL_ISHANDLED;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }
};
#pragma GCC diagnostic pop

int Serve(const CLSID& clsid, bool filter) {
  static AcceptingFilter accepting;
  if (filter && FAILED(CoRegisterMessageFilter(&accepting, nullptr))) return 1;
  auto* object = new FloorObject;
  DWORD cookie = 0;
  if (FAILED(RegisterActiveObject(object, clsid, ACTIVEOBJECT_STRONG, &cookie))) {
    object->Release();
    return 1;
  }
  // Incoming calls reach a single-threaded apartment as window messages.
  const ULONGLONG end = GetTickCount64() + kLifetimeMs;
  while (!quitAsked) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  RevokeActiveObject(cookie, nullptr);
  CoDisconnectObject(object, 0);
  object->Release();
  if (filter) CoRegisterMessageFilter(nullptr, nullptr);
  return quitAsked ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  const bool filter = argc == 3 && std::strcmp(argv[2], "--filter") == 0;
  if (argc != 2 && !filter) {
    std::fprintf(stderr, "usage: floor_server {CLSID} [--filter]\n");
    return 2;
  }
  wchar_t text[64];
  CLSID clsid{};
  if (MultiByteToWideChar(CP_ACP, 0, argv[1], -1, text, 64) == 0 || FAILED(CLSIDFromString(text, &clsid))) {
    std::fprintf(stderr, "floor_server: not a CLSID: %s\n", argv[1]);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  const int result = Serve(clsid, filter);
  CoUninitialize();
  return result;
}
