/*
 * Evaluates AutoLISP forms that lisp.h's Read produced. Eval returns atoms as they are, looks
 * symbols up in the evaluator's own table (an unbound one gives nil) and hands each list to Apply
 * by its head symbol. Apply handles QUOTE, SETQ, IF, AND, OR and PROGN on unevaluated arguments.
 * For anything else it evaluates the arguments left to right and calls that name's entry in the
 * static Builtins table. Built-ins check their arguments with the helpers at the top, which throw
 * LispError with AutoLISP's message texts, and reach the drawing only through the Host. Selection
 * sets share their handle vector, so ssadd on a set changes it for every symbol bound to it.
 */
#include "simcad/command_line/lisp_evaluator.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string_view>

#include "cadlink/automation_error.h"

namespace zelm::simcad::lisp {
namespace {

using Args = std::vector<Value>;

// Returns a reference into the value; any non-string, nil included, is refused with the stringp
// message.
const std::string& String(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v.v)) return *s;
  throw LispError("bad argument type: stringp " + Printed(v));
}

const PickSet& PickSetOf(const Value& v) {
  if (const auto* s = std::get_if<PickSet>(&v.v)) return *s;
  throw LispError("bad argument type: lselsetp " + Printed(v));
}

const EntityName& EntityOf(const Value& v) {
  if (const auto* entity = std::get_if<EntityName>(&v.v)) return *entity;
  throw LispError("bad argument type: lentityp " + Printed(v));
}

// Two numbers give z 0, e.g. (1 2) becomes (1, 2, 0); anything PointValue refuses raises LispError
// instead of returning nothing.
Vec3 PointArg(const Value& v) {
  const std::optional<Vec3> p = PointValue(v);
  if (!p) throw LispError("bad point argument");
  return *p;
}

// Both bounds are inclusive; callers with no upper limit pass the largest size_t.
void ArgCount(const Args& args, std::size_t least, std::size_t most) {
  if (args.size() < least) throw LispError("too few arguments");
  if (args.size() > most) throw LispError("too many arguments");
}

// nil reads as an empty list, so car or a fence of nil accept it; the function-local static lets a
// reference be returned for it. Atoms other than nil are refused.
const List& ListArg(const Value& v) {
  static const List kEmpty;
  if (v.IsNil()) return kEmpty;
  if (const List* list = v.AsList()) return *list;
  throw LispError("bad argument type: consp " + Printed(v));
}

// Booleans become T or nil, every integer width a long long, Double and Currency a double, and
// arrays a list converted element by element. Any other variant type becomes nil.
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
      List items;
      for (const Variant& item : v.Array().items) items.push_back(FromVariant(item));
      return Value::Of(std::move(items));
    }
    default: return Value{};
  }
}

// Order matters: numbers and strings are tried first, then a list of two or three numbers as a
// point. nil, symbols, other lists and sets raise LispError.
Variant ToVariant(const Value& v) {
  if (const auto* i = std::get_if<long long>(&v.v)) return Variant(*i);
  if (const auto* d = std::get_if<double>(&v.v)) return Variant(*d);
  if (const auto* s = std::get_if<std::string>(&v.v)) return Variant(*s);
  if (const std::optional<Vec3> p = PointValue(v)) return AutomationPoint(p->x, p->y, p->z);
  throw LispError("bad argument type: " + Printed(v));
}

// The numeric comparisons: each argument against the next.
template <class Compare>
Value Chain(const Args& args, Compare compare) {
  // At least one argument is needed, and one alone is T. Each pair is compared as doubles, so (> 3
  // 2 1) is T and (> 3 3) is nil. The loop returns nil at the first failing pair, so later
  // operands are not checked.
  ArgCount(args, 1, static_cast<std::size_t>(-1));
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (!compare(Number(args[i]), Number(args[i + 1]))) return Value{};
  return Value::T();
}

// Integers stay integers while every argument is one; a single argument to - is negated.
template <char op>
Value Arithmetic(const Args& args) {
  // The integer test runs before the empty check, and with no arguments every operator gives 0. (+
  // 1 2) stays 3, (+ 1 2.5) is 3.5, (/ 7 2) truncates to 3 and (- 5) is -5.
  const bool integers = std::all_of(args.begin(), args.end(),
                                    [](const Value& v) { return std::holds_alternative<long long>(v.v); });
  if (args.empty()) return Value{0LL};
  if (integers) {
    long long acc = std::get<long long>(args[0].v);
    if (args.size() == 1 && op == '-') return Value{-acc};
    for (std::size_t i = 1; i < args.size(); ++i) {
      const long long b = std::get<long long>(args[i].v);
      // Checked for each divisor, so (/ 6 0) raises before dividing; a zero first operand is
      // allowed.
      if (op == '/' && b == 0) throw LispError("divide by zero");
      acc = op == '+' ? acc + b : op == '-' ? acc - b : op == '*' ? acc * b : acc / b;
    }
    return Value{acc};
  }
  // Mixed or real operands are each converted by Number, with the same zero check against 0.0.
  double acc = Number(args[0]);
  if (args.size() == 1 && op == '-') return Value{-acc};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const double b = Number(args[i]);
    if (op == '/' && b == 0.0) throw LispError("divide by zero");
    acc = op == '+' ? acc + b : op == '-' ? acc - b : op == '*' ? acc * b : acc / b;
  }
  return Value{acc};
}

// not and null share this: T only for nil, and nil for any other value, 0 included.
Value Not(Evaluator&, const Args& args) {
  ArgCount(args, 1, 1);
  return args[0].IsNil() ? Value::T() : Value{};
}

// car and cadr are Nth<0> and Nth<1>; nil, or a list too short for the index, gives nil.
template <std::size_t index>
Value Nth(Evaluator&, const Args& args) {
  ArgCount(args, 1, 1);
  const List& list = ListArg(args[0]);
  return index < list.size() ? list[index] : Value{};
}

// Counts the shared handle vector, so it sees handles added through ssadd on the same set.
Value SsLength(Evaluator&, const Args& args) {
  ArgCount(args, 1, 1);
  return Value{static_cast<long long>(PickSetOf(args[0]).handles->size())};
}

// The index is taken as a number and truncated, so (ssname ss 1.7) gives the second entity; a
// negative index or one past the end gives nil.
Value SsName(Evaluator&, const Args& args) {
  ArgCount(args, 2, 2);
  const auto& handles = *PickSetOf(args[0]).handles;
  const double i = Number(args[1]);
  if (i < 0 || i >= static_cast<double>(handles.size())) return Value{};
  return Value{EntityName{handles[static_cast<std::size_t>(i)]}};
}

// (ssadd) makes an empty set, (ssadd e) a set of e, (ssadd e ss) adds e to ss and returns it.
Value SsAdd(Evaluator& e, const Args& args) {
  // The arguments are the entity, then the set. The two-argument form checks that the entity is in
  // the drawing and adds its handle at most once. It returns the same set value, whose vector is
  // shared, so the caller's symbol sees the change.
  ArgCount(args, 0, 2);
  if (args.size() == 2) {
    const PickSet& set = PickSetOf(args[1]);
    const EntityName& entity = EntityOf(args[0]);
    if (!e.host().HasEntity(entity.handle)) throw LispError("bad argument value: " + Printed(args[0]));
    if (std::find(set.handles->begin(), set.handles->end(), entity.handle) == set.handles->end())
      set.handles->push_back(entity.handle);
    return args[1];
  }
  // The zero- and one-argument forms make a new set, each taking the next set number.
  const PickSet set = e.NewPickSet({});
  if (args.size() == 1) set.handles->push_back(EntityOf(args[0]).handle);
  return Value{set};
}

// nil in an empty drawing, otherwise the name of the host's last model-space entity.
Value EntLast(Evaluator& e, const Args& args) {
  ArgCount(args, 0, 0);
  const std::optional<std::uint64_t> last = e.host().LastEntity();
  return last ? Value{EntityName{*last}} : Value{};
}

// (ssget "X"), (ssget "F" points), (ssget "W" a b), (ssget "C" a b); nil when nothing is found.
Value SsGet(Evaluator& e, const Args& args) {
  // The mode is upper-cased and its leading underscores are stripped, so "_f" and "F" are the same
  // mode.
  if (args.empty()) throw LispError("too few arguments");
  std::string mode = String(args[0]);
  for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  mode.erase(0, mode.find_first_not_of('_'));
  SelectionQuery query;
  if (mode == "X") {
    // Every entity: the query keeps its default mode and has no points.
    ArgCount(args, 1, 1);
  } else if (mode == "F") {
    ArgCount(args, 2, 2);
    query.mode = SelectionQuery::Mode::Fence;
    for (const Value& p : ListArg(args[1])) query.points.push_back(PointArg(p));
    // A fence needs at least two points; any list element that is not a point has already raised.
    if (query.points.size() < 2) throw LispError("bad argument value: " + Printed(args[1]));
  } else if (mode == "W" || mode == "C") {
    ArgCount(args, 3, 3);
    query.mode = mode == "W" ? SelectionQuery::Mode::Window : SelectionQuery::Mode::Crossing;
    query.points = {PointArg(args[1]), PointArg(args[2])};
  } else {
    throw LispError("bad ssget mode string");
  }
  // An empty result is nil, not an empty set, and uses no set number; callers test it with (and ss
  // ...).
  std::vector<std::uint64_t> handles = e.host().Select(query);
  if (handles.empty()) return Value{};
  return Value{e.NewPickSet(std::move(handles))};
}

// Hands the evaluated arguments, sets and entity names included, to the host's command line; the
// value is always nil.
Value Command(Evaluator& e, const Args& args) {
  e.host().Command(args);
  return Value{};
}

// princ prints strings without quotes, prin1 and print as they are read; (princ) prints nothing.
template <bool quoted>
Value Print(Evaluator& e, const Args& args) {
  // (princ) with no argument returns Quiet, which the command line does not echo. Otherwise the
  // printed text goes to the host and the argument itself is returned.
  ArgCount(args, 0, 1);
  if (args.empty()) return Value{Quiet{}};
  e.host().Print(quoted ? Printed(args[0]) : Princ(args[0]));
  return args[0];
}

// The name must be a string. Any exception from the conversion or the host, ToVariant's LispError
// included, is rethrown as one LispError naming both arguments. The new value is returned.
Value SetVar(Evaluator& e, const Args& args) {
  ArgCount(args, 2, 2);
  const std::string& variable = String(args[0]);
  try {
    e.host().SetVariable(variable, ToVariant(args[1]));
  } catch (const std::exception&) {
    throw LispError("AutoCAD variable setting rejected: " + Printed(args[0]) + " " + Printed(args[1]));
  }
  return args[1];
}

// An unknown variable, which the host reports as AutomationError, reads as nil; other errors
// propagate.
Value GetVar(Evaluator& e, const Args& args) {
  ArgCount(args, 1, 1);
  try {
    return FromVariant(e.host().GetVariable(String(args[0])));
  } catch (const AutomationError&) {
    return Value{};
  }
}

using Builtin = Value (*)(Evaluator&, const Args&);

// Built once on first use. The keys are upper case because the reader folds symbol names, and
// std::less<> lets find take the name without building a key. Each entry is called with its
// arguments already evaluated.
const std::map<std::string, Builtin, std::less<>>& Builtins() {
  static const std::map<std::string, Builtin, std::less<>> table{
      {"LIST", [](Evaluator&, const Args& args) { return Value::Of(args); }},
      {">", [](Evaluator&, const Args& args) { return Chain(args, std::greater<double>()); }},
      {"<", [](Evaluator&, const Args& args) { return Chain(args, std::less<double>()); }},
      {">=", [](Evaluator&, const Args& args) { return Chain(args, std::greater_equal<double>()); }},
      {"<=", [](Evaluator&, const Args& args) { return Chain(args, std::less_equal<double>()); }},
      {"=", [](Evaluator&, const Args& args) { return Chain(args, std::equal_to<double>()); }},
      {"+", [](Evaluator&, const Args& args) { return Arithmetic<'+'>(args); }},
      {"-", [](Evaluator&, const Args& args) { return Arithmetic<'-'>(args); }},
      {"*", [](Evaluator&, const Args& args) { return Arithmetic<'*'>(args); }},
      {"/", [](Evaluator&, const Args& args) { return Arithmetic<'/'>(args); }},
      {"NOT", Not},
      {"NULL", Not},
      {"CAR", Nth<0>},
      {"CADR", Nth<1>},
      {"SSLENGTH", SsLength},
      {"SSNAME", SsName},
      {"SSADD", SsAdd},
      {"SSGET", SsGet},
      {"ENTLAST", EntLast},
      {"COMMAND", Command},
      {"PRINC", Print<false>},
      {"PRIN1", Print<true>},
      {"PRINT", Print<true>},
      {"SETVAR", SetVar},
      {"GETVAR", GetVar},
  };
  return table;
}

}  // namespace

bool IsNumber(const Value& v) { return std::holds_alternative<long long>(v.v) || std::holds_alternative<double>(v.v); }

// Integers widen to double; any other value raises with the numberp message.
double Number(const Value& v) {
  if (const auto* i = std::get_if<long long>(&v.v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v.v)) return *d;
  throw LispError("bad argument type: numberp: " + Printed(v));
}

// Only a non-empty list of two or three numbers is a point; nil, longer lists or a list holding a
// symbol give nothing.
std::optional<Vec3> PointValue(const Value& v) {
  const List* list = v.AsList();
  if (!list || list->size() < 2 || list->size() > 3) return std::nullopt;
  if (!std::all_of(list->begin(), list->end(), IsNumber)) return std::nullopt;
  return Vec3{Number((*list)[0]), Number((*list)[1]), list->size() == 3 ? Number((*list)[2]) : 0.0};
}

// The counter is incremented first, so the first set is numbered 1.
PickSet Evaluator::NewPickSet(std::vector<std::uint64_t> handles) {
  return PickSet{std::make_shared<std::vector<std::uint64_t>>(std::move(handles)), ++pickSets_};
}

// A symbol evaluates to its binding, or nil if unbound; anything that is not a list, nil included,
// evaluates to itself.
Value Evaluator::Eval(const Value& form) {
  if (const Symbol* s = form.AsSymbol()) {
    const auto it = symbols_.find(s->name);
    return it == symbols_.end() ? Value{} : it->second;
  }
  const List* list = form.AsList();
  if (!list) return form;
  // AsList returns only non-empty lists, so front() has an element here. A head that is not a
  // symbol, as in (1 2), raises bad function.
  const Symbol* head = list->front().AsSymbol();
  if (!head) throw LispError("bad function: " + Printed(list->front()));
  return Apply(head->name, *list);
}

// The special forms take their arguments unevaluated; a function gets them evaluated, in order,
// before its name is looked up.
Value Evaluator::Apply(const std::string& name, const List& form) {
  // The number of arguments after the head.
  const std::size_t n = form.size() - 1;
  if (name == "QUOTE") {
    if (n != 1) throw LispError(n ? "too many arguments" : "too few arguments");
    return form[1];
  }
  if (name == "SETQ") {
    // An odd count such as (setq a) also reports too few arguments. Each value is evaluated and
    // bound before the next pair, so (setq a 1 b a) binds b to 1; the last value is returned.
    if (n == 0 || n % 2) throw LispError("too few arguments");
    Value value;
    for (std::size_t i = 1; i < form.size(); i += 2) {
      const Symbol* target = form[i].AsSymbol();
      if (!target) throw LispError("bad argument type: symbolp " + Printed(form[i]));
      value = Eval(form[i + 1]);
      symbols_[target->name] = value;
    }
    return value;
  }
  if (name == "IF") {
    // Only the chosen branch is evaluated; with no else and a nil test the result is nil.
    if (n < 2) throw LispError("too few arguments");
    if (n > 3) throw LispError("too many arguments");
    if (!Eval(form[1]).IsNil()) return Eval(form[2]);
    return n == 3 ? Eval(form[3]) : Value{};
  }
  // Both stop at the first deciding operand and return T or nil, never that operand's value: (and
  // nil x) does not evaluate x, and (or 0 x) gives T.
  if (name == "AND" || name == "OR") {
    const bool isAnd = name == "AND";
    for (std::size_t i = 1; i < form.size(); ++i)
      if (Eval(form[i]).IsNil() == isAnd) return isAnd ? Value{} : Value::T();
    return isAnd ? Value::T() : Value{};
  }
  if (name == "PROGN") {
    // (progn) with no forms gives nil.
    Value last;
    for (std::size_t i = 1; i < form.size(); ++i) last = Eval(form[i]);
    return last;
  }
  // Arguments are evaluated before the lookup, so an unknown function's arguments still run, side
  // effects included, before "no function definition" is raised.
  Args args;
  args.reserve(n);
  for (std::size_t i = 1; i < form.size(); ++i) args.push_back(Eval(form[i]));
  const auto builtin = Builtins().find(name);
  if (builtin == Builtins().end()) throw LispError("no function definition: " + name);
  return builtin->second(*this, args);
}

}  // namespace zelm::simcad::lisp
