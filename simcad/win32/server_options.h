#pragma once
// The command line of simcad.exe, the stand-in CAD as a COM server:
//
//   simcad.exe /RegServer | /UnregServer
//   simcad.exe [--drawing IN.dxf] [--input TEXT]... [--save-on-exit OUT.dxf] [--report OUT.json]
//              [--prompt-timeout SECONDS] [--retry-later SECONDS] [--delay-calls SECONDS]
//
// COM adds -Embedding when it starts the server for a client; it changes nothing here.

#include <optional>
#include <string>
#include <vector>

namespace zelm::simcad {

struct ServerOptions {
  enum class Action { Serve, Register, Unregister };
  Action action = Action::Serve;
  std::optional<std::string> drawing;
  std::vector<std::string> inputs;  // answers to the prompts, in the runner's grammar, used first
  // Once the inputs have run out, a prompt waits this long for the user at the window and then
  // ends as ESC would; without it, it waits as long as the user takes.
  std::optional<double> promptTimeoutSeconds;
  std::optional<std::string> saveOnExit;
  std::optional<std::string> report;
  // For tests of clients: from the first automation call on, the application object answers
  // every automation call "retry later" for this long (see RetryLaterGate).
  double retryLaterSeconds = 0.0;
  // For tests of clients: every automation call waits this long before it runs (see
  // ServerMessageFilter).
  double delayCallsSeconds = 0.0;
};

// Raises std::invalid_argument with a one-line message for a usage error, including an
// input that the answer grammar rejects.
ServerOptions ParseServerArguments(const std::vector<std::string>& args);

}  // namespace zelm::simcad
