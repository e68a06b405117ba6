/*
 * Writes JSON straight to an ostream as calls arrive, keeping no tree in memory. Every value, key
 * and opening bracket first goes through Separate, which decides from two flags whether a comma is
 * due. first_ is set just after an opening bracket, and afterKey_ is set just after a key, so the
 * value that follows a key never gets a comma. The caller must balance Begin and End calls and
 * give each key exactly one value; the writer checks neither.
 */
#pragma once
// A small streaming JSON writer: enough for the reports of the runner and the stand-in CAD.

#include <cstdio>
#include <ostream>
#include <string_view>
#include <vector>

namespace zelm {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }

  JsonWriter& Key(std::string_view key) {
    Separate();
    Quoted(key);
    out_ << ':';
    afterKey_ = true;
    return *this;
  }
  JsonWriter& String(std::string_view value) {
    Separate();
    Quoted(value);
    return *this;
  }
  JsonWriter& Null() {
    Separate();
    out_ << "null";
    return *this;
  }
  template <class Range>
  JsonWriter& Strings(const Range& values) {
    BeginArray();
    for (const auto& v : values) String(v);
    return EndArray();
  }

 private:
  JsonWriter& Open(char c) {
    Separate();
    out_ << c;
    first_ = true;
    return *this;
  }
  // Clearing first_ here means the next sibling of the closed container gets a comma. For example,
  // BeginArray, BeginArray, EndArray, BeginArray, EndArray, EndArray writes [[],[]].
  JsonWriter& Close(char c) {
    out_ << c;
    first_ = false;
    return *this;
  }
  // A value right after a key consumes the afterKey_ flag instead of writing a comma. It also
  // clears first_, so the next key in the same object is preceded by a comma.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      first_ = false;
      return;
    }
    if (!first_) out_ << ',';
    first_ = false;
  }
  // UTF-8 passes through; quotes, backslashes and control characters (C0, DEL, C1) are escaped.
  void Quoted(std::string_view text) {
    out_ << '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
      if (c == '\x7F' || (c == '\xC2' && next >= 0x80 && next <= 0x9F)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c == '\x7F' ? 0x7Fu : next);
        out_ << buf;
        i += c == '\x7F' ? 0 : 1;
        continue;
      }
      switch (c) {
        case '"': out_ << "\\\""; break;
        case '\\': out_ << "\\\\"; break;
        case '\n': out_ << "\\n"; break;
        case '\r': out_ << "\\r"; break;
        case '\t': out_ << "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out_ << buf;
          } else {
            out_ << c;
          }
      }
    }
    out_ << '"';
  }

  std::ostream& out_;
  // True while nothing has been written in the current container; at the top level it starts true
  // as well.
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace zelm
