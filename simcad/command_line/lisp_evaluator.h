#pragma once
// The AutoLISP evaluator of the stand-in's command line: symbols, the special forms and a table
// of built-in functions. What a function needs beyond the language (the drawing's variables and
// entities, selections, the command line itself) it asks of its Host.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cadlink/variant.h"
#include "simcad/command_line/lisp.h"
#include "simcad/drawing.h"

namespace zelm::simcad::lisp {

// What ssget asks for: every entity, those a fence crosses, or those in or crossing a window
// (points: its two corners).
struct SelectionQuery {
  enum class Mode { All, Fence, Window, Crossing };
  Mode mode = Mode::All;
  std::vector<Vec3> points;
};

class Host {
 public:
  virtual ~Host() = default;
  // A line printed on the command line (princ, prin1, print).
  virtual void Print(std::string line) = 0;
  // (command ...): the values fed to the command line, in order; no values cancel the running
  // command.
  virtual void Command(const std::vector<Value>& args) = 0;
  // The drawing's system variables; both raise AutomationError for a name the drawing does not
  // have, and SetVariable for a value it refuses.
  virtual Variant GetVariable(const std::string& name) = 0;
  virtual void SetVariable(const std::string& name, const Variant& value) = 0;
  virtual bool HasEntity(std::uint64_t handle) = 0;
  // The handle of the last entity in model space; nothing in an empty drawing.
  virtual std::optional<std::uint64_t> LastEntity() = 0;
  virtual std::vector<std::uint64_t> Select(const SelectionQuery& query) = 0;
};

class Evaluator {
 public:
  explicit Evaluator(Host& host) : host_(host) {}

  // The value of one form; raises LispError (or the host's errors) for what cannot be evaluated.
  Value Eval(const Value& form);

  Host& host() { return host_; }
  // A new selection set of these handles, numbered for its printed form.
  PickSet NewPickSet(std::vector<std::uint64_t> handles);

 private:
  Value Apply(const std::string& name, const List& form);

  Host& host_;
  std::map<std::string, Value> symbols_;
  int pickSets_ = 0;
};

// The number of a number value; LispError for any other value.
double Number(const Value& v);
bool IsNumber(const Value& v);
// A point as AutoLISP writes it: a list of two or three numbers.
std::optional<Vec3> PointValue(const Value& v);

}  // namespace zelm::simcad::lisp
