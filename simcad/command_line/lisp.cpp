/*
 * Reads Lisp source text into Values and prints Values back as text. Reader walks the text with
 * one cursor, pos_, descending recursively into lists and turning quote marks, strings and atoms
 * into values; Read returns every top-level form in order. Printed puts quotes around strings and
 * Princ does not; both go through one visitor over the value's variant.
 */
#include "simcad/command_line/lisp.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "simcad/drawing.h"

namespace zelm::simcad::lisp {
namespace {

bool IsDelimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '\'' || c == '"' || c == ';';
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::vector<Value> All() {
    std::vector<Value> out;
    for (SkipBlank(); pos_ < text_.size(); SkipBlank()) {
      // Several top-level forms may follow one another, and a stray ')' between them is an error.
      if (text_[pos_] == ')') throw LispError("extra right paren on input");
      out.push_back(Expression());
    }
    return out;
  }

 private:
  void SkipBlank() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // A ';' starts a comment that runs to the end of the line.
      if (c == ';') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  Value Expression() {
    SkipBlank();
    if (pos_ >= text_.size()) throw LispError("malformed list on input");
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      List items;
      for (SkipBlank(); pos_ < text_.size() && text_[pos_] != ')'; SkipBlank()) items.push_back(Expression());
      if (pos_ >= text_.size()) throw LispError("malformed list on input");
      ++pos_;
      return Value::Of(std::move(items));
    }
    if (c == ')') throw LispError("extra right paren on input");
    if (c == '\'') {
      ++pos_;
      // 'x reads as (QUOTE x).
      return Value::Of({Value{Symbol{"QUOTE"}}, Expression()});
    }
    if (c == '"') return String();
    return Atom();
  }

  Value String() {
    ++pos_;
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\' && pos_ < text_.size()) {
        const char e = text_[pos_++];
        // Besides n, r, t and e, a backslash takes the next character literally, so an escaped
        // quote or backslash gives that character.
        c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 'e' ? '\x1b' : e;
      }
      out += c;
    }
    if (pos_ >= text_.size()) throw LispError("malformed string on input");
    ++pos_;
    return Value{std::move(out)};
  }

  Value Atom() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsDelimiter(text_[pos_])) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // The word is never empty here, because Expression deals with every delimiter before calling
    // Atom. A leading '+' is skipped because from_chars does not accept it.
    if (*first == '+') ++first;
    const char lead = first + 1 < last && *first == '-' ? first[1] : first < last ? *first : 'x';
    // Only a word whose first character after an optional sign is a digit or '.' may be a number,
    // so "-x", "-" and "+" read as symbols.
    const bool numeric = std::isdigit(static_cast<unsigned char>(lead)) || lead == '.';
    long long integer = 0;
    // The whole word must parse. "1e3" stops at 'e' as an integer and reads as the real 1000, and
    // an integer too large for long long falls through to a real.
    if (auto [p, ec] = std::from_chars(first, last, integer); numeric && ec == std::errc() && p == last)
      return Value{integer};
    double real = 0.0;
    if (auto [p, ec] = std::from_chars(first, last, real); numeric && ec == std::errc() && p == last)
      return Value{real};
    std::string name(word);
    // Symbols are upper-cased, so foo and FOO are one symbol.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (name == "NIL") return Value{};
    if (name == "T") return Value::T();
    return Value{Symbol{std::move(name)}};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string RealText(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  std::string s(buf);
  // %.6g prints 3.0 as "3", so ".0" is added to keep it a real; exponent forms, and inf and nan
  // (which contain 'n'), are left alone.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string Text(const Value& value, bool quoteStrings) {
  struct Visitor {
    bool quote;
    std::string operator()(std::monostate) const { return "nil"; }
    std::string operator()(bool) const { return "T"; }
    std::string operator()(long long i) const { return std::to_string(i); }
    std::string operator()(double d) const { return RealText(d); }
    // The quoted form wraps the text as it stands, without escaping.
    std::string operator()(const std::string& s) const { return quote ? "\"" + s + "\"" : s; }
    std::string operator()(const Symbol& s) const { return s.name; }
    std::string operator()(const std::shared_ptr<const List>& list) const {
      std::string out = "(";
      for (std::size_t i = 0; i < list->size(); ++i) out += (i ? " " : "") + Text((*list)[i], quote);
      return out + ")";
    }
    std::string operator()(const PickSet& s) const {
      return "<Selection set: " + HandleText(static_cast<std::uint64_t>(s.id)) + ">";
    }
    std::string operator()(const EntityName& e) const { return "<Entity name: " + HandleText(e.handle) + ">"; }
    std::string operator()(Quiet) const { return ""; }
  };
  return std::visit(Visitor{quoteStrings}, value.v);
}

}  // namespace

Value Value::Of(List items) {
  // An empty list becomes nil, so "()" reads as nil and the lists built here are never empty.
  if (items.empty()) return Value{};
  return Value{std::make_shared<const List>(std::move(items))};
}

const List* Value::AsList() const {
  const auto* p = std::get_if<std::shared_ptr<const List>>(&v);
  // Nil and other non-list values give nullptr.
  return p ? p->get() : nullptr;
}

std::vector<Value> Read(std::string_view text) { return Reader(text).All(); }

std::string Printed(const Value& value) { return Text(value, true); }
std::string Princ(const Value& value) { return Text(value, false); }

}  // namespace zelm::simcad::lisp
