#pragma once
// The user at the stand-in CAD's prompts is a script: a queue of answers, one per prompt,
// written as short texts ("pick 10,5", "select window 0,0 20,10", "cancel", ...).

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simcad/drawing.h"

namespace zelm::simcad {

struct UserAnswer {
  enum class Kind {
    Pick,   // a click at a point: picks the nearest entity there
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

class UserScript {
 public:
  void Push(UserAnswer answer) { answers_.push_back(std::move(answer)); }
  void Push(std::string_view text) { Push(ParseUserAnswer(text)); }
  // The next answer; an empty queue answers as a user pressing ESC would.
  UserAnswer Next();
  std::size_t Remaining() const { return answers_.size(); }

 private:
  std::deque<UserAnswer> answers_;
};

}  // namespace zelm::simcad
