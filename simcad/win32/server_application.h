#pragma once
// The application object that simcad.exe serves: the stand-in CAD's application, plus the
// members that only a CAD running as its own program has (Quit), and the record of what a
// run did to the drawing for the report written at exit.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cadlink/variant.h"
#include "simcad/application.h"

namespace zelm::simcad {

// The text typed at the command line and not cancelled yet, split into its lines at carriage
// returns and line feeds (an Enter ends a line); an unfinished last line is kept.
std::vector<std::string> CommandLineLines(std::string_view text);

class ServerApplication final : public Dispatch {
 public:
  // `quit` runs when a client calls Quit; it must end the program only after the call has
  // returned (post a message), since the client waits for the answer.
  ServerApplication(std::shared_ptr<SimCadApplication> cad, std::function<void()> quit);

  // The entities present now are the drawing as loaded: the report's created and deleted
  // lists are measured against them.
  void MarkStart();

  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;
  // The application's members and Quit.
  const InterfaceMembers* Members() const override;

  // The runner's report keys for the whole run: "created" (handle and DXF type, in drawing
  // order), "deleted", "prompts", "commands", "command_line" (the lines typed and not yet
  // cancelled), and "error" (null, or why the drawing could not be saved).
  void WriteReport(std::ostream& out, const std::optional<std::string>& error) const;

 private:
  std::shared_ptr<SimCadApplication> cad_;
  std::function<void()> quit_;
  std::set<std::uint64_t> start_;
};

}  // namespace zelm::simcad
