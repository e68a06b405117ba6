#pragma once
// Errors raised by late-bound automation calls. They carry a 32-bit status code with the
// values COM uses, so the same code reads alike whether the callee is in process or a
// real COM server.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelm {

namespace hresult {
constexpr std::int32_t Code(std::uint32_t value) { return static_cast<std::int32_t>(value); }

inline constexpr std::int32_t kFail = Code(0x80004005);                // E_FAIL
inline constexpr std::int32_t kAbort = Code(0x80004004);               // E_ABORT: the user cancelled
inline constexpr std::int32_t kInvalidArg = Code(0x80070057);          // E_INVALIDARG
inline constexpr std::int32_t kNoInterface = Code(0x80004002);         // E_NOINTERFACE
inline constexpr std::int32_t kMemberNotFound = Code(0x80020003);      // DISP_E_MEMBERNOTFOUND
inline constexpr std::int32_t kUnknownName = Code(0x80020006);         // DISP_E_UNKNOWNNAME
inline constexpr std::int32_t kTypeMismatch = Code(0x80020005);        // DISP_E_TYPEMISMATCH
inline constexpr std::int32_t kException = Code(0x80020009);           // DISP_E_EXCEPTION
inline constexpr std::int32_t kOverflow = Code(0x8002000A);            // DISP_E_OVERFLOW
inline constexpr std::int32_t kBadIndex = Code(0x8002000B);            // DISP_E_BADINDEX
inline constexpr std::int32_t kBadParamCount = Code(0x8002000E);       // DISP_E_BADPARAMCOUNT
inline constexpr std::int32_t kParamNotFound = Code(0x80020004);       // DISP_E_PARAMNOTFOUND
inline constexpr std::int32_t kInvalidClassString = Code(0x800401F3);  // CO_E_CLASSSTRING
inline constexpr std::int32_t kUnavailable = Code(0x800401E3);         // MK_E_UNAVAILABLE
inline constexpr std::int32_t kCallRejected = Code(0x80010001);        // RPC_E_CALL_REJECTED
}  // namespace hresult

class AutomationError : public std::runtime_error {
 public:
  AutomationError(std::int32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}

  std::int32_t code() const { return code_; }
  // A prompt that the user left with ESC (or that had no answer) raises this kind.
  bool IsCancel() const { return code_ == hresult::kAbort; }

 private:
  std::int32_t code_;
};

[[noreturn]] inline void RaiseCancel() { throw AutomationError(hresult::kAbort, "User cancelled the input"); }

}  // namespace zelm
