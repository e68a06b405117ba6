#pragma once
// The stand-in CAD's command line: everything that SendCommand types goes through here, as a
// user's keystrokes would. Enter (CR or LF) ends an input, and so does a space outside an
// AutoLISP expression or a quoted string; ESC cancels the running command and clears the
// line. An input that starts with "(" is AutoLISP; any other input at the command prompt
// names a command, and inside a command it answers the command's prompt.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simcad/command_line/lisp.h"
#include "simcad/drawing.h"

namespace zelm::simcad {

class SimDocument;

// One answer to a command's prompt.
struct CommandInput {
  enum class Kind { Text, Selection, Point };
  Kind kind = Kind::Text;
  std::string text;                    // Text: as typed; empty is Enter
  std::vector<std::uint64_t> handles;  // Selection
  Vec3 point;                          // Point
};

// Entities taken out by ERASE, with their model-space positions, for OOPS.
struct ErasedEntity {
  std::size_t index = 0;
  Entity entity;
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

class CommandInterpreter {
 public:
  explicit CommandInterpreter(SimDocument& doc);
  ~CommandInterpreter();
  CommandInterpreter(const CommandInterpreter&) = delete;
  CommandInterpreter& operator=(const CommandInterpreter&) = delete;

  void Type(std::string_view text);
  // The end of one text sent to the command line: a command left waiting for a click at its
  // prompt gets it from the user now.
  void TextEnded();

  // The user at the CAD's prompts: a clicked point, or nothing when the user pressed ESC.
  using UserPoint = std::function<std::optional<Vec3>(const std::string& prompt)>;
  void SetUser(UserPoint user) { user_ = std::move(user); }
  // ESC: the running command ends without effect and the typed line is cleared.
  void Cancel();

  // Every line the command line has shown: prompts, messages, echoed values, errors.
  const std::vector<std::string>& Output() const { return output_; }
  // The text typed since the last input ended.
  const std::string& PendingInput() const { return pending_; }
  bool CommandRunning() const { return static_cast<bool>(running_); }

  // OOPS has nothing to bring back into another drawing.
  void DrawingReplaced() { lastErased_.clear(); }

  void Print(std::string line);
  std::vector<ErasedEntity>& LastErased() { return lastErased_; }

 private:
  void EndInput();
  void Submit(const CommandInput& input);
  void StartCommand(const std::string& name);
  void EvaluateInput(const std::string& text);
  // Prompts show unless a command runs from AutoLISP with CMDECHO off.
  bool EchoPrompts() const;

  lisp::Value Eval(const lisp::Value& form);
  lisp::Value Apply(const std::string& name, const lisp::List& form);
  lisp::Value CallBuiltin(const std::string& name, const std::vector<lisp::Value>& args);
  lisp::Value SelectionSet(const std::vector<lisp::Value>& args);
  void FeedFromLisp(const std::vector<lisp::Value>& args);

  SimDocument& doc_;
  std::string pending_;
  std::unique_ptr<CadCommand> running_;
  int depth_ = 0;          // open parentheses of the AutoLISP input being typed
  bool inString_ = false;  // inside a quoted string
  bool escaped_ = false;   // after a backslash in an AutoLISP string
  bool inLisp_ = false;    // an AutoLISP input is being evaluated
  std::vector<std::string> output_;
  std::vector<ErasedEntity> lastErased_;
  std::map<std::string, lisp::Value> symbols_;
  int pickSets_ = 0;
  UserPoint user_;
};

}  // namespace zelm::simcad
