/*
 * Turns a failing HRESULT into the text a user reads. IsConnectionLost groups the codes that mean
 * the CAD process or its objects are gone. CallFailureText puts a fixed Japanese message for that
 * group, for an unregistered or unstarted target, a rejected call or an abandoned wait, above the
 * technical text.
 */
#include "cadlink/win32/com_errors.h"

namespace zelm {
namespace {

// Keeps the low 16 bits and adds the failure bit and the Win32 facility, so error 5 becomes
// 0x80070005. Being constexpr, it can serve as a case label.
constexpr HRESULT Win32Code(DWORD error) { return static_cast<HRESULT>((error & 0xFFFF) | 0x80070000); }

// Puts corner brackets around the ProgID; an empty progId gives empty brackets.
std::string Quoted(std::string_view progId) { return "「" + std::string(progId) + "」"; }

}  // namespace

bool IsConnectionLost(HRESULT hr) {
  switch (hr) {
    case Win32Code(RPC_S_SERVER_UNAVAILABLE):
    case Win32Code(RPC_S_CALL_FAILED):
    case Win32Code(RPC_S_CALL_FAILED_DNE):
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE:
    case CO_E_OBJNOTCONNECTED: return true;
    default: return false;
  }
}

std::string CallFailureText(HRESULT hr, std::string_view technical, std::string_view progId) {
  std::string text;
  if (IsConnectionLost(hr)) {
    text =
        "CAD との接続が切れました。CAD が終了したか、異常終了したようです。"
        "CAD を起動し直してから、もう一度実行してください。";
  } else if (hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG) {
    text = "ターゲット CAD " + Quoted(progId) +
           " はこのコンピューターに登録されていません。「CAD」ボタンでターゲット CAD を選び直してください。";
  } else if (hr == MK_E_UNAVAILABLE) {
    text = "ターゲット CAD " + Quoted(progId) + " が起動していません。CAD を起動してから、もう一度実行してください。";
  } else if (hr == RPC_E_CALL_REJECTED) {
    text = "CAD が呼び出しを受け付けませんでした。CAD で実行中のコマンドを終えてから、もう一度実行してください。";
  } else if (hr == RPC_E_SERVERCALL_RETRYLATER) {
    text = "CAD の応答待ちを中止しました。CAD で実行中のコマンドを終えてから、もう一度実行してください。";
  } else {
    // Every other code returns the technical text unchanged, with no line feed.
    return std::string(technical);
  }
  return text + "\n" + std::string(technical);
}

}  // namespace zelm
