#pragma once
// The commands in front of the stand-in CAD, each in the frame the main window runs it in,
// with the controls it reads: what the command tests and benchmarks drive them with.

#include <functional>
#include <optional>
#include <string>

#include "commands/command_context.h"
#include "commands/command_frame.h"
#include "simcad/host/stand_in_cad.h"

namespace zelm::testing {

struct CommandHost : simcad::StandInCad {
  FormControls form;
  std::optional<std::string> lastError;

  // A command's body in the command frame; what the body returns is left to the caller.
  template <class Body>
  void Run(const FrameVariant& frame, Body body) {
    RunInCommandFrame(
        connection, desktop, form, frame, [&](CommandContext& ctx) { body(ctx); }, lastError);
  }
  // A handler without a frame of its own, whose errors reach the toolkit's error box.
  void RunShowingErrors(const std::function<void()>& handler) { zelm::RunShowingErrors(desktop, lastError, handler); }
  const std::optional<std::string>& LastDiscardedError() const { return lastError; }
};

}  // namespace zelm::testing
