/*
 * Writes and removes the COM keys that let CoCreateInstance start simcad.exe by ProgID or CLSID,
 * per user where that resolves and machine-wide otherwise. RegisterServer tests each attempt with
 * CLSIDFromProgID, so a registration counts only once COM itself maps the ProgID to the class id.
 * UnregisterServer clears both roots.
 */
#include "simcad/win32/registration.h"

#include <windows.h>
#include <objbase.h>

#include "cadlink/automation_error.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"
#include "simcad/application.h"

namespace zelm::simcad {
namespace {

constexpr const wchar_t* kDescription = L"SimCad Application";
constexpr const wchar_t* kUserClasses = L"Software\\Classes\\";

void SetDefaultValue(HKEY root, const std::wstring& key, const std::wstring& value) {
  // The size counts the terminating null, which REG_SZ data must include: "ab" is written as (2 +
  // 1) * 2 = 6 bytes.
  const LSTATUS status = RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    throw AutomationError(HRESULT_FROM_WIN32(status), "Cannot write registry key " + Utf8FromWide(key));
}

// The keys below a classes root (HKEY_CLASSES_ROOT, or the user's Software\Classes).
void WriteKeys(HKEY root, const std::wstring& prefix, const std::wstring& executablePath) {
  const std::wstring progId = WideFromUtf8(SimCadApplication::kProgId);
  const std::wstring clsid = WideFromUtf8(SimCadApplication::kClassId);
  const std::wstring classKey = prefix + L"CLSID\\" + clsid;
  SetDefaultValue(root, prefix + progId, kDescription);
  SetDefaultValue(root, prefix + progId + L"\\CLSID", clsid);
  SetDefaultValue(root, classKey, kDescription);
  SetDefaultValue(root, classKey + L"\\ProgID", progId);
  // The path is quoted so that a path with spaces starts as one program and is not split into a
  // program and its arguments.
  SetDefaultValue(root, classKey + L"\\LocalServer32", L"\"" + executablePath + L"\"");
}

void RemoveKeys(HKEY root, const std::wstring& prefix) {
  const std::wstring progId = WideFromUtf8(SimCadApplication::kProgId);
  const std::wstring clsid = WideFromUtf8(SimCadApplication::kClassId);
  // Failures, such as keys that do not exist, are ignored, so removing from a root that never had
  // the keys does not throw.
  RegDeleteTreeW(root, (prefix + progId).c_str());
  RegDeleteTreeW(root, (prefix + L"CLSID\\" + clsid).c_str());
}

bool ProgIdResolves() {
  CLSID found{};
  const std::wstring progId = WideFromUtf8(SimCadApplication::kProgId);
  return SUCCEEDED(CLSIDFromProgID(progId.c_str(), &found)) && found == ClsidFromString(SimCadApplication::kClassId);
}

}  // namespace

void RegisterServer(const std::wstring& executablePath) {
  // An earlier machine-wide registration would make the per-user one seem to work.
  RemoveKeys(HKEY_CLASSES_ROOT, L"");
  WriteKeys(HKEY_CURRENT_USER, kUserClasses, executablePath);
  // The per-user keys stay only if COM resolves the ProgID through them. Otherwise they are
  // removed and the machine-wide keys are written instead, which needs write access to
  // HKEY_CLASSES_ROOT.
  if (ProgIdResolves()) return;
  RemoveKeys(HKEY_CURRENT_USER, kUserClasses);
  WriteKeys(HKEY_CLASSES_ROOT, L"", executablePath);
  if (!ProgIdResolves())
    throw AutomationError(hresult::kInvalidClassString, std::string("ProgID '") + SimCadApplication::kProgId +
                                                            "' does not resolve after registering it");
}

void UnregisterServer() {
  RemoveKeys(HKEY_CURRENT_USER, kUserClasses);
  RemoveKeys(HKEY_CLASSES_ROOT, L"");
}

}  // namespace zelm::simcad
