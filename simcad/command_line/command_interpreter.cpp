#include "simcad/command_line/command_interpreter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

bool IsNumber(const Value& v) { return std::holds_alternative<long long>(v.v) || std::holds_alternative<double>(v.v); }

double Number(const Value& v) {
  if (const auto* i = std::get_if<long long>(&v.v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v.v)) return *d;
  throw LispError("bad argument type: numberp: " + lisp::Printed(v));
}

const std::string& String(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v.v)) return *s;
  throw LispError("bad argument type: stringp " + lisp::Printed(v));
}

const lisp::PickSet& PickSetOf(const Value& v) {
  if (const auto* s = std::get_if<lisp::PickSet>(&v.v)) return *s;
  throw LispError("bad argument type: lselsetp " + lisp::Printed(v));
}

// A point as AutoLISP writes it: a list of two or three numbers.
std::optional<Vec3> PointValue(const Value& v) {
  const lisp::List* list = v.AsList();
  if (!list || list->size() < 2 || list->size() > 3) return std::nullopt;
  if (!std::all_of(list->begin(), list->end(), IsNumber)) return std::nullopt;
  return Vec3{Number((*list)[0]), Number((*list)[1]), list->size() == 3 ? Number((*list)[2]) : 0.0};
}

Vec3 PointArg(const Value& v) {
  const std::optional<Vec3> p = PointValue(v);
  if (!p) throw LispError("bad point argument");
  return *p;
}

void ArgCount(const std::vector<Value>& args, std::size_t least, std::size_t most) {
  if (args.size() < least) throw LispError("too few arguments");
  if (args.size() > most) throw LispError("too many arguments");
}

Value FromVariant(const Variant& v) {
  switch (v.type()) {
    case VarType::Bool: return v.ToBool() ? Value::T() : Value{};
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64: return Value{static_cast<long long>(v.ToInt64())};
    case VarType::Double:
    case VarType::Currency: return Value{v.ToDouble()};
    case VarType::String: return Value{v.ToString()};
    case VarType::Array: {
      lisp::List items;
      for (const Variant& item : v.Array().items) items.push_back(FromVariant(item));
      return Value::Of(std::move(items));
    }
    default: return Value{};
  }
}

Variant ToVariant(const Value& v) {
  if (const auto* i = std::get_if<long long>(&v.v)) return Variant(*i);
  if (const auto* d = std::get_if<double>(&v.v)) return Variant(*d);
  if (const auto* s = std::get_if<std::string>(&v.v)) return Variant(*s);
  if (const std::optional<Vec3> p = PointValue(v)) return AutomationPoint(p->x, p->y, p->z);
  throw LispError("bad argument type: " + lisp::Printed(v));
}

// The numeric comparisons: each argument against the next.
template <class Compare>
Value Chain(const std::vector<Value>& args, Compare compare) {
  ArgCount(args, 1, static_cast<std::size_t>(-1));
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (!compare(Number(args[i]), Number(args[i + 1]))) return Value{};
  return Value::T();
}

Value Arithmetic(const std::vector<Value>& args, char op) {
  const bool integers = std::all_of(args.begin(), args.end(),
                                    [](const Value& v) { return std::holds_alternative<long long>(v.v); });
  if (args.empty()) return Value{0LL};
  if (integers) {
    long long acc = std::get<long long>(args[0].v);
    if (args.size() == 1 && op == '-') return Value{-acc};
    for (std::size_t i = 1; i < args.size(); ++i) {
      const long long b = std::get<long long>(args[i].v);
      if (op == '/' && b == 0) throw LispError("divide by zero");
      acc = op == '+' ? acc + b : op == '-' ? acc - b : op == '*' ? acc * b : acc / b;
    }
    return Value{acc};
  }
  double acc = Number(args[0]);
  if (args.size() == 1 && op == '-') return Value{-acc};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const double b = Number(args[i]);
    if (op == '/' && b == 0.0) throw LispError("divide by zero");
    acc = op == '+' ? acc + b : op == '-' ? acc - b : op == '*' ? acc * b : acc / b;
  }
  return Value{acc};
}

const lisp::List& ListArg(const Value& v) {
  static const lisp::List kEmpty;
  if (v.IsNil()) return kEmpty;
  if (const lisp::List* list = v.AsList()) return *list;
  throw LispError("bad argument type: consp " + lisp::Printed(v));
}

}  // namespace

CommandInterpreter::CommandInterpreter(SimDocument& doc) : doc_(doc) {}
CommandInterpreter::~CommandInterpreter() = default;

void CommandInterpreter::Print(std::string line) { output_.push_back(std::move(line)); }

void CommandInterpreter::Type(std::string_view text) {
  for (const char c : text) {
    const bool lisp = !pending_.empty() && pending_.front() == '(';
    if (c == '\x1b') {
      Cancel();
    } else if (c == '\r' || c == '\n' || c == ' ') {
      const bool open = lisp ? depth_ > 0 || inString_ : c == ' ' && inString_;
      if (open) pending_ += c;
      else EndInput();
    } else {
      pending_ += c;
      const bool inLispText = pending_.front() == '(';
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
      done = running_->Feed(input);
    } catch (const std::exception& e) {
      Print(e.what());
      done = true;
    }
    if (done) running_.reset();
    else if (EchoPrompts()) Print(running_->Prompt());
    return;
  }
  if (input.kind != CommandInput::Kind::Text || input.text.empty()) return;
  StartCommand(input.text);
}

void CommandInterpreter::StartCommand(const std::string& typed) {
  std::string name = Upper(typed);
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
  const bool outer = !inLisp_;
  inLisp_ = true;
  Value last;
  try {
    for (const Value& form : forms) last = Eval(form);
  } catch (const std::exception& e) {
    inLisp_ = !outer;
    Print(std::string("; error: ") + e.what());
    return;
  }
  inLisp_ = !outer;
  if (std::holds_alternative<lisp::Quiet>(last.v)) return;
  if (running_ && !last.IsNil()) {
    FeedFromLisp({last});
    return;
  }
  Print(lisp::Printed(last));
}

Value CommandInterpreter::Eval(const Value& form) {
  if (const lisp::Symbol* s = form.AsSymbol()) {
    const auto it = symbols_.find(s->name);
    return it == symbols_.end() ? Value{} : it->second;
  }
  const lisp::List* list = form.AsList();
  if (!list) return form;
  const lisp::Symbol* head = list->front().AsSymbol();
  if (!head) throw LispError("bad function: " + lisp::Printed(list->front()));
  return Apply(head->name, *list);
}

Value CommandInterpreter::Apply(const std::string& name, const lisp::List& form) {
  const std::size_t n = form.size() - 1;
  if (name == "QUOTE") {
    if (n != 1) throw LispError(n ? "too many arguments" : "too few arguments");
    return form[1];
  }
  if (name == "SETQ") {
    if (n == 0 || n % 2) throw LispError("too few arguments");
    Value value;
    for (std::size_t i = 1; i < form.size(); i += 2) {
      const lisp::Symbol* target = form[i].AsSymbol();
      if (!target) throw LispError("bad argument type: symbolp " + lisp::Printed(form[i]));
      value = Eval(form[i + 1]);
      symbols_[target->name] = value;
    }
    return value;
  }
  if (name == "IF") {
    if (n < 2) throw LispError("too few arguments");
    if (n > 3) throw LispError("too many arguments");
    if (!Eval(form[1]).IsNil()) return Eval(form[2]);
    return n == 3 ? Eval(form[3]) : Value{};
  }
  if (name == "AND" || name == "OR") {
    const bool isAnd = name == "AND";
    for (std::size_t i = 1; i < form.size(); ++i)
      if (Eval(form[i]).IsNil() == isAnd) return isAnd ? Value{} : Value::T();
    return isAnd ? Value::T() : Value{};
  }
  if (name == "PROGN") {
    Value last;
    for (std::size_t i = 1; i < form.size(); ++i) last = Eval(form[i]);
    return last;
  }
  std::vector<Value> args;
  args.reserve(n);
  for (std::size_t i = 1; i < form.size(); ++i) args.push_back(Eval(form[i]));
  return CallBuiltin(name, args);
}

Value CommandInterpreter::CallBuiltin(const std::string& name, const std::vector<Value>& args) {
  if (name == "LIST") return Value::Of(args);
  if (name == ">") return Chain(args, [](double a, double b) { return a > b; });
  if (name == "<") return Chain(args, [](double a, double b) { return a < b; });
  if (name == ">=") return Chain(args, [](double a, double b) { return a >= b; });
  if (name == "<=") return Chain(args, [](double a, double b) { return a <= b; });
  if (name == "=") return Chain(args, [](double a, double b) { return a == b; });
  if (name == "+" || name == "-" || name == "*" || name == "/") return Arithmetic(args, name[0]);
  if (name == "NOT" || name == "NULL") {
    ArgCount(args, 1, 1);
    return args[0].IsNil() ? Value::T() : Value{};
  }
  if (name == "CAR" || name == "CADR") {
    ArgCount(args, 1, 1);
    const lisp::List& list = ListArg(args[0]);
    const std::size_t i = name == "CAR" ? 0 : 1;
    return i < list.size() ? list[i] : Value{};
  }
  if (name == "SSLENGTH") {
    ArgCount(args, 1, 1);
    return Value{static_cast<long long>(PickSetOf(args[0]).handles->size())};
  }
  if (name == "SSNAME") {
    ArgCount(args, 2, 2);
    const auto& handles = *PickSetOf(args[0]).handles;
    const double i = Number(args[1]);
    if (i < 0 || i >= static_cast<double>(handles.size())) return Value{};
    return Value{lisp::EntityName{handles[static_cast<std::size_t>(i)]}};
  }
  if (name == "SSADD") {
    ArgCount(args, 0, 2);
    if (args.size() == 2) {
      const lisp::PickSet& set = PickSetOf(args[1]);
      const auto* entity = std::get_if<lisp::EntityName>(&args[0].v);
      if (!entity) throw LispError("bad argument type: lentityp " + lisp::Printed(args[0]));
      if (!doc_.Find(entity->handle)) throw LispError("bad argument value: " + lisp::Printed(args[0]));
      if (std::find(set.handles->begin(), set.handles->end(), entity->handle) == set.handles->end())
        set.handles->push_back(entity->handle);
      return args[1];
    }
    lisp::PickSet set{std::make_shared<std::vector<std::uint64_t>>(), ++pickSets_};
    if (args.size() == 1) {
      const auto* entity = std::get_if<lisp::EntityName>(&args[0].v);
      if (!entity) throw LispError("bad argument type: lentityp " + lisp::Printed(args[0]));
      set.handles->push_back(entity->handle);
    }
    return Value{set};
  }
  if (name == "ENTLAST") {
    ArgCount(args, 0, 0);
    if (doc_.Count() == 0) return Value{};
    return Value{lisp::EntityName{doc_.At(doc_.Count() - 1).handle}};
  }
  if (name == "SSGET") return SelectionSet(args);
  if (name == "COMMAND") {
    if (args.empty()) Cancel();
    else FeedFromLisp(args);
    return Value{};
  }
  if (name == "PRINC" || name == "PRIN1" || name == "PRINT") {
    ArgCount(args, 0, 1);
    if (args.empty()) return Value{lisp::Quiet{}};
    Print(name == "PRINC" ? lisp::Princ(args[0]) : lisp::Printed(args[0]));
    return args[0];
  }
  if (name == "SETVAR") {
    ArgCount(args, 2, 2);
    const std::string& variable = String(args[0]);
    try {
      doc_.SetVariable(variable, ToVariant(args[1]));
    } catch (const std::exception&) {
      throw LispError("AutoCAD variable setting rejected: " + lisp::Printed(args[0]) + " " + lisp::Printed(args[1]));
    }
    return args[1];
  }
  if (name == "GETVAR") {
    ArgCount(args, 1, 1);
    try {
      return FromVariant(doc_.GetVariable(String(args[0])));
    } catch (const AutomationError&) {
      return Value{};
    }
  }
  throw LispError("no function definition: " + name);
}

Value CommandInterpreter::SelectionSet(const std::vector<Value>& args) {
  std::vector<std::uint64_t> handles;
  const SelectionFilter none;
  if (args.empty()) throw LispError("too few arguments");
  std::string mode = Upper(String(args[0]));
  mode.erase(0, mode.find_first_not_of('_'));
  if (mode == "X") {
    ArgCount(args, 1, 1);
    handles = SelectAll(doc_, none);
  } else if (mode == "F") {
    ArgCount(args, 2, 2);
    std::vector<Vec3> fence;
    for (const Value& p : ListArg(args[1])) fence.push_back(PointArg(p));
    if (fence.size() < 2) throw LispError("bad argument value: " + lisp::Printed(args[1]));
    handles = SelectFence(doc_, fence, none);
  } else if (mode == "W" || mode == "C") {
    ArgCount(args, 3, 3);
    handles = mode == "W" ? SelectWindow(doc_, PointArg(args[1]), PointArg(args[2]), none)
                          : SelectCrossing(doc_, PointArg(args[1]), PointArg(args[2]), none);
  } else {
    throw LispError("bad ssget mode string");
  }
  if (handles.empty()) return Value{};
  return Value{lisp::PickSet{std::make_shared<std::vector<std::uint64_t>>(std::move(handles)), ++pickSets_}};
}

void CommandInterpreter::FeedFromLisp(const std::vector<Value>& args) {
  for (const Value& arg : args) {
    CommandInput input;
    if (const auto* s = std::get_if<std::string>(&arg.v)) {
      input.text = *s;
    } else if (IsNumber(arg)) {
      input.text = NumberText(Number(arg));
    } else if (const std::optional<Vec3> p = PointValue(arg)) {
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

}  // namespace zelm::simcad
