/*
 * Turns the short answer texts of a script into UserAnswer values and hands them to prompts.
 * ParseUserAnswer splits a text into whitespace-separated words, chooses the kind by the first
 * word (and the second, after "select"), checks the word count, and reads points through
 * ParsePoint or handles through ParseHandleText. Any mismatch throws std::invalid_argument naming
 * the text and the accepted forms. UserScript::Ask serves queued answers front first, then asks
 * the live user, and without one returns a default answer of kind Cancel.
 */
#include "simcad/user_input.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace zelm::simcad {
namespace {

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  // The general format takes plain and exponent notation, but from_chars takes no leading '+' or
  // whitespace, so "+1" is refused.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Refuses partial reads such as "1x", out-of-range values, and infinities or NaN, so every
  // accepted coordinate is finite.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

[[noreturn]] void Reject(std::string_view text, std::string_view why) {
  throw std::invalid_argument("bad input \"" + std::string(text) + "\": " + std::string(why));
}

constexpr const char* kForms =
    "expected \"pick X,Y\", \"point X,Y\", \"select all\", \"select window X1,Y1 X2,Y2\", "
    "\"select crossing X1,Y1 X2,Y2\", \"select fence X1,Y1 X2,Y2 ...\", "
    "\"select handles H1 H2 ...\", \"select none\" or \"cancel\"";

std::vector<Vec3> PointsOf(std::string_view text, const std::vector<std::string>& words, std::size_t first) {
  std::vector<Vec3> points;
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::optional<Vec3> p = ParsePoint(words[i]);
    if (!p) Reject(text, "\"" + words[i] + "\" is not a point X,Y");
    points.push_back(*p);
  }
  return points;
}

}  // namespace

std::optional<Vec3> ParsePoint(std::string_view text) {
  std::vector<double> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // On the last piece comma is npos, and substr clamps the huge length to the rest. "10,5" gives
    // "10" then "5"; an empty piece, as in "1,,2" or "1,2,", fails ParseNumber.
    const std::optional<double> v = ParseNumber(text.substr(start, comma - start));
    if (!v) return std::nullopt;
    values.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Only two or three numbers make a point; a missing Z is 0, so "10,5" becomes (10,5,0).
  if (values.size() < 2 || values.size() > 3) return std::nullopt;
  return Vec3{values[0], values[1], values.size() == 3 ? values[2] : 0.0};
}

UserAnswer ParseUserAnswer(std::string_view text) {
  const std::vector<std::string> w = Words(text);
  UserAnswer a;
  a.text = std::string(text);
  using Kind = UserAnswer::Kind;
  if (w.empty()) Reject(text, kForms);
  const std::string& verb = w[0];
  if (verb == "cancel" && w.size() == 1) {
    a.kind = Kind::Cancel;
  } else if ((verb == "pick" || verb == "point") && w.size() == 2) {
    a.kind = verb == "pick" ? Kind::Pick : Kind::Point;
    a.points = PointsOf(text, w, 1);
  } else if (verb == "select" && w.size() >= 2) {
    const std::string& mode = w[1];
    if (mode == "all" && w.size() == 2) {
      a.kind = Kind::SelectAll;
    } else if (mode == "none" && w.size() == 2) {
      a.kind = Kind::SelectNone;
    } else if ((mode == "window" || mode == "crossing") && w.size() == 4) {
      a.kind = mode == "window" ? Kind::SelectWindow : Kind::SelectCrossing;
      a.points = PointsOf(text, w, 2);
    } else if (mode == "fence" && w.size() >= 4) {
      a.kind = Kind::SelectFence;
      a.points = PointsOf(text, w, 2);
    } else if (mode == "handles" && w.size() >= 3) {
      a.kind = Kind::SelectHandles;
      for (std::size_t i = 2; i < w.size(); ++i) {
        const std::optional<std::uint64_t> h = ParseHandleText(w[i]);
        if (!h) Reject(text, "\"" + w[i] + "\" is not a hexadecimal handle");
        a.handles.push_back(*h);
      }
    } else {
      Reject(text, kForms);
    }
  } else {
    Reject(text, kForms);
  }
  return a;
}

UserAnswer UserScript::Ask(const Question& question) {
  if (answers_.empty()) return live_ ? live_->Ask(question) : UserAnswer{};  // Cancel
  UserAnswer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

}  // namespace zelm::simcad
