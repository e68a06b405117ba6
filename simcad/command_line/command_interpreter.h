#pragma once
// The stand-in CAD's command line: everything that SendCommand types goes through here, as a
// user's keystrokes would. Enter (CR or LF) ends an input, and so does a space outside an
// AutoLISP expression or a quoted string; ESC cancels the running command and clears the
// line. An input that starts with "(" is AutoLISP; any other input at the command prompt
// names a command, and inside a command it answers the command's prompt.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simcad/command_line/lisp_evaluator.h"
#include "simcad/document.h"

namespace zelm::simcad {

// One answer to a command's prompt.
struct CommandInput {
  enum class Kind { Text, Selection, Point };
  Kind kind = Kind::Text;
  std::string text;                    // Text: as typed; empty is Enter
  std::vector<std::uint64_t> handles;  // Selection
  Vec3 point;                          // Point
};

class CommandInterpreter;

// What a running command may use.
struct CommandEnvironment {
  SimDocument& doc;
  CommandInterpreter& line;
};

// A command in progress: it shows a prompt and takes one input at a time.
class CadCommand {
 public:
  virtual ~CadCommand() = default;
  // Runs what the command does before its first prompt; returns true when that ends it.
  virtual bool Start() { return false; }
  // Whether the prompt waits for the user to click a point, not for typed text.
  virtual bool WantsUserPoint() const { return false; }
  virtual std::string Prompt() const = 0;
  // Returns true when the command has ended.
  virtual bool Feed(const CommandInput& input) = 0;
};

// Splits the typed text into inputs and hands each on: to the running command, to a new
// command, or to the AutoLISP evaluator, whose host it is.
class CommandInterpreter : public CommandProcessor, private lisp::Host {
 public:
  explicit CommandInterpreter(SimDocument& doc);
  ~CommandInterpreter() override;
  CommandInterpreter(const CommandInterpreter&) = delete;
  CommandInterpreter& operator=(const CommandInterpreter&) = delete;

  void Type(std::string_view text) override;
  void TextEnded() override;
  void SetUser(UserPoint user) override { user_ = std::move(user); }
  void Cancel() override;

  const std::vector<std::string>& Output() const override { return output_; }
  const std::string& PendingInput() const override { return pending_; }
  bool CommandRunning() const override { return static_cast<bool>(running_); }

  void Print(std::string line) override;

 private:
  void EndInput();
  void Submit(const CommandInput& input);
  void StartCommand(const std::string& name);
  void EvaluateInput(const std::string& text);
  // Prompts show unless a command runs from AutoLISP with CMDECHO off.
  bool EchoPrompts() const;
  void FeedFromLisp(const std::vector<lisp::Value>& args);

  // What AutoLISP reaches through the command line.
  void Command(const std::vector<lisp::Value>& args) override;
  Variant GetVariable(const std::string& name) override;
  void SetVariable(const std::string& name, const Variant& value) override;
  bool HasEntity(std::uint64_t handle) override;
  std::optional<std::uint64_t> LastEntity() override;
  std::vector<std::uint64_t> Select(const lisp::SelectionQuery& query) override;

  SimDocument& doc_;
  std::string pending_;
  std::unique_ptr<CadCommand> running_;
  int depth_ = 0;          // open parentheses of the AutoLISP input being typed
  bool inString_ = false;  // inside a quoted string
  bool escaped_ = false;   // after a backslash in an AutoLISP string
  bool inLisp_ = false;    // an AutoLISP input is being evaluated
  std::vector<std::string> output_;
  lisp::Evaluator lisp_;
  UserPoint user_;
};

// A new empty drawing with its command line.
std::shared_ptr<SimDocument> NewDocument();

}  // namespace zelm::simcad
