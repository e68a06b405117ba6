/*
 * Looks up ProgIDs and CLSIDs through COM, fetches running objects from the running object table
 * or tests whether one is there, and holds two scoped registrations. GetActiveObjectByProgId and
 * IsObjectRunning both resolve the ProgID first, so an unregistered name raises before the table
 * is asked. ActiveObjectRegistration keeps the table's cookie from construction until destruction.
 * ProgIdRegistration always writes the per-user class key, adds HKEY_CLASSES_ROOT only when the
 * per-user key does not make CLSIDFromProgID resolve, and removes whatever it wrote both on
 * failure and on destruction.
 */
#include "cadlink/win32/running_object.h"

#include <utility>

#include "cadlink/win32/com_errors.h"
#include "cadlink/win32/com_handles.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/retry_later.h"

namespace zelm {
namespace {

// Sets the key's unnamed default value as REG_SZ, creating the key if it is not there. The byte
// count includes the terminating null: a 38-character CLSID text gives (38 + 1) * 2 = 78 bytes. A
// failing status is raised as its HRESULT.
void SetDefaultValue(HKEY root, const std::wstring& key, const std::wstring& value) {
  const LSTATUS status = RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    throw AutomationError(HRESULT_FROM_WIN32(status), "Cannot write registry key " + Utf8FromWide(key));
}

// A failed lookup gives false instead of raising, so the constructor can probe each registry view.
// It is true only when the ProgID maps to exactly this CLSID.
bool ProgIdResolvesTo(const std::string& progId, const CLSID& clsid) {
  CLSID found{};
  return SUCCEEDED(CLSIDFromProgID(WideFromUtf8(progId).c_str(), &found)) && found == clsid;
}

}  // namespace

CLSID ClsidFromProgId(const std::string& progId) {
  CLSID clsid{};
  const HRESULT hr = CLSIDFromProgID(WideFromUtf8(progId).c_str(), &clsid);
  if (FAILED(hr)) throw AutomationError(hr, CallFailureText(hr, "ProgID '" + progId + "' is not registered", progId));
  return clsid;
}

CLSID ClsidFromString(const std::string& text) {
  CLSID clsid{};
  std::wstring wide = WideFromUtf8(text);
  const HRESULT hr = CLSIDFromString(wide.data(), &clsid);
  // Raises for any text that CLSIDFromString rejects, quoting that text.
  if (FAILED(hr)) throw AutomationError(hr, "Not a CLSID: " + text);
  return clsid;
}

std::string ClsidText(const CLSID& clsid) {
  wchar_t buf[40];
  // StringFromGUID2 writes the braced form and returns the count including the null, so n - 1
  // drops the terminator. When it fails, n is 0 and the result is empty.
  const int n = StringFromGUID2(clsid, buf, 40);
  return Utf8FromWide(std::wstring_view(buf, n > 0 ? static_cast<std::size_t>(n - 1) : 0));
}

Variant GetActiveObjectByProgId(const std::string& progId) {
  const CLSID clsid = ClsidFromProgId(progId);
  ComRef<IUnknown> object;
  HRESULT hr = GetActiveObject(clsid, nullptr, object.put());
  if (FAILED(hr)) throw AutomationError(hr, CallFailureText(hr, "No running object for '" + progId + "'", progId));
  ComRef<IDispatch> dispatch;
  // The table hands out only IUnknown, and the IDispatch that every Variant call needs is asked
  // for through RetryWhileBusy.
  hr = RetryWhileBusy([&] { return object->QueryInterface(IID_IDispatch, dispatch.put_void()); });
  if (FAILED(hr))
    throw AutomationError(hr, CallFailureText(hr, "The running object for '" + progId + "' has no IDispatch", progId));
  return FromDispatch(dispatch.get());
}

bool IsObjectRunning(const std::string& progId) {
  const CLSID clsid = ClsidFromProgId(progId);
  ComRef<IUnknown> object;
  // Whatever keeps the table from handing out the object (not registered there, a stale
  // entry of a server that died) means that the target does not run.
  return SUCCEEDED(GetActiveObject(clsid, nullptr, object.put()));
}

// With ACTIVEOBJECT_STRONG the table holds a reference on object until the cookie is revoked.
ActiveObjectRegistration::ActiveObjectRegistration(const CLSID& clsid, IUnknown* object) {
  const HRESULT hr = RegisterActiveObject(object, clsid, ACTIVEOBJECT_STRONG, &cookie_);
  if (FAILED(hr)) throw AutomationError(hr, "Cannot register the running object of " + ClsidText(clsid));
}

// A failed registration throws from the constructor, so this destructor only ever revokes a cookie
// that registration gave.
ActiveObjectRegistration::~ActiveObjectRegistration() { RevokeActiveObject(cookie_, nullptr); }

ProgIdRegistration::ProgIdRegistration(std::string progId, const CLSID& clsid) : progId_(std::move(progId)) {
  const std::wstring name = WideFromUtf8(progId_);
  const std::wstring value = WideFromUtf8(ClsidText(clsid));
  SetDefaultValue(HKEY_CURRENT_USER, L"Software\\Classes\\" + name + L"\\CLSID", value);
  // When the per-user mapping already resolves, HKEY_CLASSES_ROOT is never touched and
  // classesRoot_ stays false.
  if (ProgIdResolvesTo(progId_, clsid)) return;
  // Wine reads classes only from the machine-wide view.
  classesRoot_ = true;
  try {
    SetDefaultValue(HKEY_CLASSES_ROOT, name + L"\\CLSID", value);
    if (!ProgIdResolvesTo(progId_, clsid))
      throw AutomationError(hresult::kInvalidClassString,
                            "ProgID '" + progId_ + "' does not resolve after registering it");
  } catch (...) {
    // A throwing constructor never runs the destructor, so both keys are removed here before the
    // error goes on.
    RemoveKeys();
    throw;
  }
}

ProgIdRegistration::~ProgIdRegistration() { RemoveKeys(); }

// Deletes whole trees, so the ProgID key goes together with its CLSID subkey. Return codes are
// ignored, so a key that is already gone is no error.
void ProgIdRegistration::RemoveKeys() const {
  const std::wstring name = WideFromUtf8(progId_);
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + name).c_str());
  if (classesRoot_) RegDeleteTreeW(HKEY_CLASSES_ROOT, name.c_str());
}

}  // namespace zelm
