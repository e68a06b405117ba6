/*
 * Calls members of a COM IDispatch by name. IdOf turns a name into a DISPID once and keeps it
 * under its lower-case form. Invoke repeats TryInvoke for as long as the server answers "retry
 * later", waiting between attempts. TryInvoke marshals the arguments, makes one IDispatch::Invoke
 * and converts the result and any by-reference arguments back. A member's own exception leaves
 * through RaiseException and any other failed HRESULT through RaiseFailure, both as
 * AutomationError. Name lookups and invoke attempts are counted in the process-wide tally that
 * ComCalls returns.
 */
#include "cadlink/win32/com_dispatch.h"

#include <cstdio>
#include <vector>

#include "cadlink/member_table.h"
#include "cadlink/win32/com_errors.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/retry_later.h"

namespace zelm {
namespace {

// Prints the code as eight upper-case hex digits after 0x, so a code of 5 gives "0x00000005"; the
// 16-byte buffer holds those 10 characters and the terminator.
std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// Gives the short phrase that RaiseFailure puts after the member name; any code not listed gets
// the generic "call failed".
const char* Reason(HRESULT hr) {
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND: return "member not found";
    case DISP_E_UNKNOWNNAME: return "unknown name";
    case DISP_E_TYPEMISMATCH: return "type mismatch";
    case DISP_E_PARAMNOTFOUND: return "parameter not found";
    case DISP_E_BADPARAMCOUNT: return "wrong number of arguments";
    case DISP_E_OVERFLOW: return "overflow";
    case DISP_E_BADVARTYPE: return "unsupported argument type";
    case DISP_E_NONAMEDARGS: return "named arguments not supported";
    case RPC_E_CALL_REJECTED: return "call rejected, the application is busy";
    case RPC_E_DISCONNECTED:
    case static_cast<HRESULT>(0x800706BA):  // RPC server unavailable
      return "the application is no longer reachable";
    default: return "call failed";
  }
}

// EXCEPINFO whose strings are freed however the call ends.
struct ExceptionInfo {
  // Value-initialised, so any string the callee never fills stays null, and SysFreeString does
  // nothing with null.
  EXCEPINFO info{};
  ExceptionInfo() = default;
  // Copying would make two destructors free the same three strings.
  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
  ~ExceptionInfo() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
};

// `info` has had its deferred fill-in.
[[noreturn]] void RaiseException(std::string_view member, HRESULT hr, EXCEPINFO& info) {
  // A 16-bit wCode is a Basic-style error number; it maps to the control facility.
  const std::int32_t code = info.scode != 0   ? info.scode
                            : info.wCode != 0 ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, info.wCode)
                                              : hr;
  // The callee's own description wins; only an empty one falls back to naming the member and the
  // code picked above, where a wCode of 5 becomes 0x800A0005.
  std::string text = Utf8FromBstr(info.bstrDescription);
  if (text.empty()) text = "Member '" + std::string(member) + "' raised error " + Hex(code);
  throw AutomationError(code, text);
}

// argCount is the number of arguments in the call, and the thrown AutomationError always carries
// the raw hr.
[[noreturn]] void RaiseFailure(std::string_view member, HRESULT hr, UINT argError, std::size_t argCount) {
  std::string text = "Member '" + std::string(member) + "' failed: " + Reason(hr);
  // The message filter cancels a call that the user gave up on, and it fails as rejected.
  const CommandInputGate* gate = CommandInputGate::Current();
  // told only chooses which user text CallFailureText writes. With no gate, or one whose user has
  // not given up, it equals hr.
  const HRESULT told = hr == RPC_E_CALL_REJECTED && gate && gate->GivenUp() ? RPC_E_SERVERCALL_RETRYLATER : hr;
  // argError counts from the last argument, as DISPPARAMS holds them.
  if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && argError < argCount)
    text += " in argument " + std::to_string(argCount - argError);
  // For example, with 3 arguments and an argError of 0, the text names argument 3, the last one;
  // the hex code is added before the user text is chosen.
  throw AutomationError(hr, CallFailureText(told, text + " (" + Hex(hr) + ")"));
}

// The callee left the very interface the argument already wraps: keep the argument, so
// that an untouched by-reference object stays the same object for the caller.
bool StillHolds(const Variant& arg, const VARIANT& v) {
  // Only an object argument whose slot still holds VT_DISPATCH can be kept; anything else is
  // converted back.
  if (!arg.IsObject() || v.vt != VT_DISPATCH) return false;
  // Only arguments that are ComDispatch wrappers can match; other Dispatch implementations give
  // false.
  const auto* wrapper = dynamic_cast<const ComDispatch*>(arg.ToObject().get());
  return wrapper && wrapper->get() == v.pdispVal;
}

}  // namespace

// Adds up the per-member invoke counts only; nameLookups and typeInfoRequests are not part of the
// total.
std::uint64_t ComCallTally::TotalCalls() const {
  std::uint64_t total = 0;
  for (const auto& [member, n] : calls) total += n;
  return total;
}

// A function-local static, so the process has one tally, created on first use.
ComCallTally& ComCalls() {
  static ComCallTally tally;
  return tally;
}

// object must not be null: the constructor AddRefs it unconditionally, and the destructor releases
// that same reference.
ComDispatch::ComDispatch(IDispatch* object) : object_(object) { object_->AddRef(); }

ComDispatch::~ComDispatch() { object_->Release(); }

// Only successful lookups are stored, so a name that fails is asked for again on the next call.
DISPID ComDispatch::IdOf(std::string_view member) {
  std::string key = LowerAscii(member);
  if (const auto it = ids_.find(key); it != ids_.end()) return it->second;
  std::wstring name = WideFromUtf8(member);
  // GetIDsOfNames takes an array of names; one name with no parameter names yields exactly one
  // DISPID.
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  // The counter rises inside the lambda, so every run of it counts as a lookup.
  const HRESULT hr = RetryWhileBusy([&] {
    ++ComCalls().nameLookups;
    return object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  });
  if (FAILED(hr))
    throw AutomationError(hr, CallFailureText(hr, "Unknown member '" + std::string(member) + "' (" + Hex(hr) + ")"));
  ids_.emplace(std::move(key), id);
  return id;
}

// The id is resolved once, before the loop, so retries repeat only the Invoke. The loop ends only
// with a result or with a throw from TryInvoke.
Variant ComDispatch::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  const DISPID id = IdOf(member);
  BusyCadNotice notice;
  for (;;) {
    if (auto result = TryInvoke(member, id, kind, args)) return std::move(*result);
    // Waits kRetryLaterIntervalMs between attempts through the one notice that lives across all of
    // them.
    notice.Wait(kRetryLaterIntervalMs);
  }
}

std::optional<Variant> ComDispatch::TryInvoke(std::string_view member, DISPID id, InvokeKind kind,
                                              std::span<Variant> args) {
  // values owns the converted arguments and frees them on return or throw. wire's by-reference
  // slots point into values, so values must not grow once wire is built.
  const std::size_t n = args.size();
  std::vector<ComVariant> values;
  values.reserve(n);
  for (const Variant& arg : args) values.push_back(ToComVariant(arg));

  // DISPPARAMS holds the arguments last first. An omitted one goes by value: callees
  // recognise VT_ERROR/DISP_E_PARAMNOTFOUND only as such.
  std::vector<VARIANTARG> wire(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Reverses the order, so arguments a, b, c go out as wire c, b, a.
    VARIANTARG& slot = wire[n - 1 - i];
    if (args[i].IsMissing()) {
      // The slot is a bitwise copy; a VT_ERROR owns nothing, and wire is never cleared, so nothing
      // is freed twice.
      slot = values[i].get();
    } else {
      VariantInit(&slot);
      slot.vt = VT_BYREF | VT_VARIANT;
      // The callee writes through this pointer into values[i], which the copy-back loop reads.
      slot.pvarVal = &values[i].get();
    }
  }
  // params points at putId, so it has to stay alive until Invoke returns.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{wire.data(), nullptr, static_cast<UINT>(n), 0};
  // Both flags let one name work whether the server exposes it as a method or as a property.
  WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  if (kind == InvokeKind::PropertyPut) {
    flags = DISPATCH_PROPERTYPUT;
    // A put with no arguments sends no named argument at all.
    if (n > 0) {
      // The named DISPID_PROPERTYPUT marks wire[0], the caller's last argument, as the value being
      // assigned.
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
  }

  ComVariant result;
  ExceptionInfo exception;
  // Cast to UINT, -1 is the largest value, so if the callee never sets it, the argError < argCount
  // test in RaiseFailure fails and no position is named.
  UINT argError = static_cast<UINT>(-1);
  // Counted before the call, so failed and retried attempts count as well.
  ++ComCalls().calls[LowerAscii(member)];
  // A put passes no result slot, so result stays VT_EMPTY and converts to an empty Variant.
  const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                     kind == InvokeKind::PropertyPut ? nullptr : &result.get(), &exception.info,
                                     &argError);
  // Returns before any copy-back, so args are untouched; the next attempt converts them afresh.
  if (IsRetryLater(hr)) return std::nullopt;
  if (hr == DISP_E_EXCEPTION) {
    // The deferred fill-in must run before scode or the description is read.
    if (exception.info.pfnDeferredFillIn) exception.info.pfnDeferredFillIn(&exception.info);
    // A server may also pass its busy answer on as the exception's code.
    if (IsRetryLater(exception.info.scode)) return std::nullopt;
    RaiseException(member, hr, exception.info);
  }
  // Exceptions were handled above, so this path covers every other failing code.
  if (FAILED(hr)) RaiseFailure(member, hr, argError, n);

  // Missing arguments travelled by value and get nothing back; an object the callee left unchanged
  // keeps the caller's wrapper.
  for (std::size_t i = 0; i < n; ++i)
    if (!args[i].IsMissing() && !StillHolds(args[i], values[i].get())) args[i] = FromComVariant(values[i].get());
  return FromComVariant(result.get());
}

}  // namespace zelm
