#pragma once
// The AutoLISP values the stand-in's command line works with, their reader and their printed
// forms. The evaluator is lisp_evaluator.h.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelm::simcad::lisp {

struct Value;

struct Symbol {
  std::string name;  // upper case, as the reader folds it
  friend bool operator==(const Symbol&, const Symbol&) = default;
};

// A selection set: shared, because ssadd changes the set its caller holds.
struct PickSet {
  std::shared_ptr<std::vector<std::uint64_t>> handles;
  int id = 0;  // shown in its printed form
};

struct EntityName {
  std::uint64_t handle = 0;
};

// The value of (princ) without arguments: the command line prints nothing for it.
struct Quiet {};

using List = std::vector<Value>;

// nil is the empty list: std::monostate, never an empty List.
struct Value {
  std::variant<std::monostate, bool, long long, double, std::string, Symbol, std::shared_ptr<const List>, PickSet,
               EntityName, Quiet>
      v;

  static Value T() { return Value{true}; }
  static Value Of(List items);
  bool IsNil() const { return std::holds_alternative<std::monostate>(v); }
  const List* AsList() const;  // nullptr unless a non-empty list
  const Symbol* AsSymbol() const { return std::get_if<Symbol>(&v); }
};

// An AutoLISP error; the command line prints it as "; error: " + what().
class LispError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every expression of the text, in order. Raises LispError for unbalanced parentheses or an
// unterminated string, so that a malformed input is refused before anything is evaluated.
std::vector<Value> Read(std::string_view text);

// As the command line echoes a value (strings quoted); princ prints strings without quotes.
std::string Printed(const Value& value);
std::string Princ(const Value& value);

}  // namespace zelm::simcad::lisp
