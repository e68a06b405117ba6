/*
 * Turns typed characters into inputs and routes each one. Type collects characters in pending_
 * until an input ends, EndInput sends Lisp text to EvaluateInput and other text to Submit, and
 * Submit feeds the running command or starts one through StartCommand. Lisp code calls back
 * through the Host methods, and Command and FeedFromLisp turn its values into the same inputs a
 * typist would give, so prompts and errors reach output_ by one path. inLisp_ marks an evaluation
 * in progress and, together with CMDECHO, decides whether prompts are printed.
 */
#include "simcad/command_line/command_interpreter.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "cadlink/automation_error.h"
#include "simcad/command_line/cad_commands.h"
#include "simcad/document.h"
#include "simcad/selection.h"

namespace zelm::simcad {
namespace {

using lisp::LispError;
using lisp::Value;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

CommandInterpreter::CommandInterpreter(SimDocument& doc) : doc_(doc), lisp_(*this) {}
CommandInterpreter::~CommandInterpreter() = default;

void CommandInterpreter::Print(std::string line) { output_.push_back(std::move(line)); }

void CommandInterpreter::Type(std::string_view text) {
  for (const char c : text) {
    // Decided before the character is added, so an input counts as Lisp only once its first
    // character is '('.
    const bool lisp = !pending_.empty() && pending_.front() == '(';
    if (c == '\x1b') {
      Cancel();
    } else if (c == '\r' || c == '\n' || c == ' ') {
      // In Lisp text, Enter or a space is kept while a parenthesis or a string is open; elsewhere
      // only a space inside quotes is kept, so Enter always ends a command-line input. Example:
      // "(setq a" followed by Enter stays pending because depth_ is 1.
      const bool open = lisp ? depth_ > 0 || inString_ : c == ' ' && inString_;
      if (open) pending_ += c;
      else EndInput();
    } else {
      pending_ += c;
      const bool inLispText = pending_.front() == '(';
      // A character after a backslash in a Lisp string is taken as it is, so it neither closes the
      // string nor starts another escape.
      if (escaped_) {
        escaped_ = false;
      } else if (c == '"') {
        inString_ = !inString_;
      } else if (inString_) {
        escaped_ = inLispText && c == '\\';
      } else if (inLispText && c == '(') {
        ++depth_;
      } else if (inLispText && c == ')') {
        --depth_;
      }
    }
  }
}

void CommandInterpreter::TextEnded() {
  // A point is asked for only when a running command waits for a click, a user callback is set and
  // nothing is half-typed; a null answer cancels the command.
  if (!running_ || !running_->WantsUserPoint() || !user_ || !pending_.empty()) return;
  const std::optional<Vec3> point = user_(running_->Prompt());
  if (!point) {
    Cancel();
    return;
  }
  CommandInput input;
  input.kind = CommandInput::Kind::Point;
  input.point = *point;
  Submit(input);
}

void CommandInterpreter::Cancel() {
  pending_.clear();
  depth_ = 0;
  inString_ = escaped_ = false;
  if (running_) {
    running_.reset();
    Print("*Cancel*");
  }
}

void CommandInterpreter::EndInput() {
  std::string text;
  // Swapping empties pending_ before the input is evaluated, so text typed during the evaluation
  // starts a fresh input.
  text.swap(pending_);
  depth_ = 0;
  inString_ = escaped_ = false;
  if (!text.empty() && text.front() == '(') {
    EvaluateInput(text);
    return;
  }
  CommandInput input;
  input.text = text;
  Submit(input);
}

bool CommandInterpreter::EchoPrompts() const {
  // A command started from Lisp echoes prompts only while CMDECHO is non-zero; if the variable
  // cannot be read, prompts show.
  if (!inLisp_) return true;
  try {
    return doc_.GetVariable("CMDECHO").ToInt() != 0;
  } catch (const AutomationError&) {
    return true;
  }
}

void CommandInterpreter::Submit(const CommandInput& input) {
  if (running_) {
    bool done = false;
    try {
      // Any exception from the command is printed and ends the command, so a failing command does
      // not stay running.
      done = running_->Feed(input);
    } catch (const std::exception& e) {
      Print(e.what());
      done = true;
    }
    if (done) running_.reset();
    else if (EchoPrompts()) Print(running_->Prompt());
    return;
  }
  // With no command running, points, selections and a bare Enter are ignored.
  if (input.kind != CommandInput::Kind::Text || input.text.empty()) return;
  StartCommand(input.text);
}

void CommandInterpreter::StartCommand(const std::string& typed) {
  std::string name = Upper(typed);
  // Leading prefix characters are dropped, so "_.line" becomes "LINE"; the error message below
  // keeps them.
  name.erase(0, name.find_first_not_of("_-.'"));
  running_ = MakeCommand(name, CommandEnvironment{doc_, *this});
  if (!running_) {
    Print("Unknown command \"" + Upper(typed) + "\".  Press F1 for help.");
    return;
  }
  bool done = false;
  try {
    done = running_->Start();
  } catch (const std::exception& e) {
    Print(e.what());
    done = true;
  }
  if (done) running_.reset();
  else if (EchoPrompts()) Print(running_->Prompt());
}

void CommandInterpreter::EvaluateInput(const std::string& text) {
  std::vector<Value> forms;
  try {
    forms = lisp::Read(text);
  } catch (const LispError& e) {
    Print(std::string("; error: ") + e.what());
    return;
  }
  // Only the outermost evaluation clears inLisp_ again, so Lisp run from a command that Lisp
  // itself started still has its prompts governed by CMDECHO.
  const bool outer = !inLisp_;
  inLisp_ = true;
  Value last;
  try {
    for (const Value& form : forms) last = lisp_.Eval(form);
  } catch (const std::exception& e) {
    inLisp_ = !outer;
    Print(std::string("; error: ") + e.what());
    return;
  }
  inLisp_ = !outer;
  if (std::holds_alternative<lisp::Quiet>(last.v)) return;
  // A non-nil result typed while a command runs answers that command's prompt, as when a point
  // list is typed at a point prompt.
  if (running_ && !last.IsNil()) {
    FeedFromLisp({last});
    return;
  }
  Print(lisp::Printed(last));
}

void CommandInterpreter::Command(const std::vector<Value>& args) {
  if (args.empty()) Cancel();
  else FeedFromLisp(args);
}

Variant CommandInterpreter::GetVariable(const std::string& name) { return doc_.GetVariable(name); }

void CommandInterpreter::SetVariable(const std::string& name, const Variant& value) { doc_.SetVariable(name, value); }

bool CommandInterpreter::HasEntity(std::uint64_t handle) { return doc_.Find(handle) != nullptr; }

std::optional<std::uint64_t> CommandInterpreter::LastEntity() {
  if (doc_.Count() == 0) return std::nullopt;
  return doc_.At(doc_.Count() - 1).handle;
}

std::vector<std::uint64_t> CommandInterpreter::Select(const lisp::SelectionQuery& query) {
  const SelectionFilter none;
  switch (query.mode) {
    case lisp::SelectionQuery::Mode::All: return SelectAll(doc_, none);
    case lisp::SelectionQuery::Mode::Fence: return SelectFence(doc_, query.points, none);
    // Window and Crossing read the first two points, so the query must hold at least two.
    case lisp::SelectionQuery::Mode::Window: return SelectWindow(doc_, query.points[0], query.points[1], none);
    case lisp::SelectionQuery::Mode::Crossing: return SelectCrossing(doc_, query.points[0], query.points[1], none);
  }
  return {};
}

void CommandInterpreter::FeedFromLisp(const std::vector<Value>& args) {
  // Each argument is submitted on its own, so an argument of a bad type throws only after the
  // earlier ones have already reached the command.
  for (const Value& arg : args) {
    CommandInput input;
    if (const auto* s = std::get_if<std::string>(&arg.v)) {
      input.text = *s;
    } else if (lisp::IsNumber(arg)) {
      input.text = NumberText(lisp::Number(arg));
    } else if (const std::optional<Vec3> p = lisp::PointValue(arg)) {
      input.kind = CommandInput::Kind::Point;
      input.point = *p;
    } else if (const auto* set = std::get_if<lisp::PickSet>(&arg.v)) {
      input.kind = CommandInput::Kind::Selection;
      input.handles = *set->handles;
    } else if (const auto* entity = std::get_if<lisp::EntityName>(&arg.v)) {
      input.kind = CommandInput::Kind::Selection;
      input.handles = {entity->handle};
    } else if (arg.IsNil()) {
      continue;
    } else {
      throw LispError("bad argument type: " + lisp::Printed(arg));
    }
    Submit(input);
  }
}

std::shared_ptr<SimDocument> NewDocument() {
  auto doc = std::make_shared<SimDocument>();
  // The interpreter keeps a reference to the document that owns it, so the document is placed on
  // the heap, where its address does not change.
  doc->SetCommandLine(std::make_unique<CommandInterpreter>(*doc));
  return doc;
}

}  // namespace zelm::simcad
