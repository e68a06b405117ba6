#pragma once
// zelm3-cli: loads a DXF drawing into the stand-in CAD, runs one command of the main window
// with scripted answers to its prompts, and reports and writes the result.
//
//   zelm3-cli run COMMAND --drawing IN.dxf [--input TEXT]... [--dist TEXT] [--deg TEXT]
//             [--check1|--check3|--check4|--check5 on|off] [--target PROGID]
//             [--register-as PROGID]... [--out OUT.dxf] [--svg OUT.svg] [--json]

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zelm::cli {

enum ExitCode {
  kExitOk = 0,          // the command ran, also when it ended quietly
  kExitFailure = 1,     // an output could not be written
  kExitUsage = 2,       // a usage error, an unknown answer text, an output naming the drawing
  kExitBadDrawing = 3,  // the drawing cannot be read
};

struct RunOptions {
  std::string command;
  std::string drawing;
  std::vector<std::string> inputs;
  std::optional<std::string> dist, deg;
  std::optional<bool> check1, check3, check4, check5;
  std::optional<std::string> target;
  std::vector<std::string> registerAs;  // further ProgIDs the stand-in answers to
  std::optional<std::string> out, svg;
  bool json = false;
};

// Raises std::invalid_argument with a one-line message for a usage error.
RunOptions ParseArguments(const std::vector<std::string>& args);

// Runs and reports; returns the process exit code. Errors go to `err` as one printable line.
// Outputs are written through temporary files renamed into place.
int Run(const RunOptions& options, std::ostream& out, std::ostream& err);

// The whole program: arguments without the program name.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zelm::cli
