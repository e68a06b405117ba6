#pragma once
// A CAD application watched and made to fail on purpose: every automation call on it and on the
// objects it hands out is counted and forwarded to the stand-in, except the one call numbered
// `failAt`, which raises instead.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/testing/command_host.h"

namespace zelm::testing {

struct CallLog {
  int failAt = 0;                                      // 0: none
  std::vector<std::string> calls;                      // member names; SendCommand with its text
  std::function<void(const std::string&)> beforeCall;  // sees each call before the stand-in does
  std::vector<std::uint64_t> polylinesAdded;           // by AddLightWeightPolyline, in order
};

class FailingObject : public Dispatch {
 public:
  FailingObject(std::shared_ptr<CallLog> log, DispatchPtr target) : log_(std::move(log)), target_(std::move(target)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    std::string call(member);
    if (call == "SendCommand" && !args.empty()) call += " " + args[0].ToString();
    log_->calls.push_back(call);
    if (log_->beforeCall) log_->beforeCall(call);
    if (static_cast<int>(log_->calls.size()) == log_->failAt)
      throw AutomationError(hresult::kFail, "injected failure at " + call);
    Variant result = target_->Invoke(member, kind, args);
    if (member == "AddLightWeightPolyline")
      log_->polylinesAdded.push_back(*simcad::ParseHandleText(result.Get("Handle").ToString()));
    if (result.IsObject()) return Variant(DispatchPtr(std::make_shared<FailingObject>(log_, result.ToObject())));
    return result;
  }

 private:
  std::shared_ptr<CallLog> log_;
  DispatchPtr target_;
};

// Makes the host's target the failing wrapper of its stand-in.
inline std::shared_ptr<CallLog> TargetFailingCad(simcad::StandInCad& host, int failAt) {
  auto log = std::make_shared<CallLog>();
  log->failAt = failAt;
  const char* classId = "{0F0F0F0F-0000-4000-8000-00000000FA11}";
  host.registry.RegisterProgId("Failing.Application", classId);
  host.registry.RegisterRunning(classId, Variant(DispatchPtr(std::make_shared<FailingObject>(log, host.cad))));
  host.connection.TargetProgId = "Failing.Application";
  return log;
}

// The number of the first call whose text contains `text`; 0 when there is none.
inline int CallNumber(const CallLog& log, const std::string& text) {
  for (std::size_t i = 0; i < log.calls.size(); ++i)
    if (log.calls[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
  return 0;
}

// Runs the command once without a failure to count its calls, then once more for each call
// from the first that names `from` to the last, failing that call; `check` sees each failed
// run with the call that failed. Scene is a fresh drawing on a command host (`host`); `run`
// runs the command on it.
template <class Scene, class Run, class Check>
void ForEachFailureFrom(const std::string& from, const Run& run, const Check& check) {
  int calls = 0, first = 0;
  {
    Scene dry;
    const auto log = TargetFailingCad(dry.host, 0);
    run(dry.host);
    ASSERT_FALSE(dry.host.LastDiscardedError()) << *dry.host.LastDiscardedError();
    calls = static_cast<int>(log->calls.size());
    first = CallNumber(*log, from);
    ASSERT_GT(first, 0) << from << " was never called";
  }
  for (int k = first; k <= calls; ++k) {
    Scene s;
    const auto log = TargetFailingCad(s.host, k);
    run(s.host);
    check(s, *log, log->calls[static_cast<std::size_t>(k - 1)]);
  }
}

}  // namespace zelm::testing
