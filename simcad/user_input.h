#pragma once
// The user at the stand-in CAD's prompts: a script of answers, one per prompt, written as
// short texts ("pick 10,5", "select window 0,0 20,10", "cancel", ...), and after the script
// a person at the window, when there is one.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simcad/drawing.h"

namespace zelm::simcad {

struct UserAnswer {
  enum class Kind {
    Pick,   // a click at a point: picks the nearest entity there, or the one in `handles`
    Point,  // a point typed or clicked
    SelectAll,
    SelectWindow,    // entities entirely inside the rectangle
    SelectCrossing,  // entities inside or crossing the rectangle
    SelectFence,     // entities that the open fence line meets
    SelectHandles,   // the entities with these handles
    SelectNone,      // the selection ended with nothing chosen
    Cancel,          // ESC at the prompt
  };
  Kind kind = Kind::Cancel;
  std::vector<Vec3> points;
  std::vector<std::uint64_t> handles;
  std::string text;  // as written, for messages
};

// Raises std::invalid_argument with a message that names the text and the expected form.
UserAnswer ParseUserAnswer(std::string_view text);

// A point written as "X,Y" (or "X,Y,Z"): decimal numbers with a point as separator.
std::optional<Vec3> ParsePoint(std::string_view text);

// What a prompt asks for.
struct Question {
  enum class Kind {
    Entity,     // one entity, by a click on it
    Point,      // a point, clicked or typed; from `base` when given
    Corner,     // the opposite corner of a rectangle from `base`
    Selection,  // entities, by clicks and windows, until the user ends the selection
  };
  explicit Question(Kind asked, std::string text = {}) : kind(asked), prompt(std::move(text)) {}

  Kind kind;
  std::string prompt;
  std::optional<Vec3> base;
  // Selection: the entities it may take; empty takes any.
  std::function<bool(const Entity&)> accepts;
};

// Whoever answers the prompts. An answer of kind Cancel is ESC.
class User {
 public:
  virtual ~User() = default;
  virtual UserAnswer Ask(const Question& question) = 0;
};

// The scripted answers, used first and in order; once they run out, the person at the
// window answers, or without one the prompt is cancelled as ESC would.
class UserScript : public User {
 public:
  void Push(UserAnswer answer) { answers_.push_back(std::move(answer)); }
  void Push(std::string_view text) { Push(ParseUserAnswer(text)); }
  std::size_t Remaining() const { return answers_.size(); }
  // The user that answers after the script; nullptr for none. It must outlive its use here.
  void AnswerThenBy(User* live) { live_ = live; }

  UserAnswer Ask(const Question& question) override;

 private:
  std::deque<UserAnswer> answers_;
  User* live_ = nullptr;
};

}  // namespace zelm::simcad
