#include "simcad/dxf/group_reader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <string_view>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/numbers.h"

namespace zelm::simcad::dxf {
namespace {

constexpr int kCommentCode = 999;
constexpr int kLastGroupCode = 1071;

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "EOF", also with the DOS end-of-file mark (Ctrl-Z) or NUL padding on its line.
bool IsEndOfFile(std::string_view type) {
  while (!type.empty() && (type.back() == '\x1A' || type.back() == '\0')) type.remove_suffix(1);
  return Trim(type) == "EOF";
}

bool IsBinaryDxfSentinel(std::string_view firstLine) { return firstLine.starts_with("AutoCAD Binary DXF"); }

}  // namespace

GroupReader::GroupReader(std::istream& in, std::uint64_t largestInput)
    : in_(*in.rdbuf()), largestInput_(largestInput) {}

int GroupReader::Take() {
  const int c = in_.sbumpc();
  if (c != std::char_traits<char>::eof() && ++bytes_ > largestInput_) {
    throw DxfError(line_, "the file goes on past " + std::to_string(largestInput_ >> 20) +
                              " MiB, the most a drawing may hold here");
  }
  return c;
}

bool GroupReader::ReadLine(std::string& text) {
  constexpr int kEnd = std::char_traits<char>::eof();
  text.clear();
  if (emptyLinesAhead_ > 0) {
    --emptyLinesAhead_;
    ++line_;
    return true;
  }
  if (in_.sgetc() == kEnd) return false;
  ++line_;
  for (int c = Take(); c != kEnd; c = Take()) {
    if (c == '\n' && lineEnd_ != LineEnd::kCr) {
      lineEnd_ = LineEnd::kLf;
      break;
    }
    if (c == '\r' && lineEnd_ == LineEnd::kCr) break;
    if (c == '\r' && lineEnd_ == LineEnd::kUnknown) {
      // The first line end decides: CR LF (also CR CR LF, from a second conversion) or CR alone.
      int returns = 1;
      while (in_.sgetc() == '\r') {
        Take();
        ++returns;
      }
      if (in_.sgetc() == '\n') {
        Take();
        lineEnd_ = LineEnd::kLf;
      } else {
        lineEnd_ = LineEnd::kCr;
        emptyLinesAhead_ = returns - 1;
      }
      break;
    }
    text.push_back(static_cast<char>(c));
    if (text.size() > kLongestLine) {
      throw DxfError(line_,
                     "the line is longer than " + std::to_string(kLongestLine) + " bytes: this is not a drawing");
    }
  }
  if (lineEnd_ == LineEnd::kLf) {
    while (!text.empty() && text.back() == '\r') text.pop_back();
  }
  if (line_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return true;
}

std::optional<Group> GroupReader::ReadPair() {
  std::string codeText;
  if (!ReadLine(codeText)) return std::nullopt;
  if (line_ == 1 && IsBinaryDxfSentinel(codeText)) {
    throw DxfError(line_, "binary DXF is not supported; save the drawing as ASCII DXF");
  }
  const std::string_view trimmed = Trim(codeText);
  // A blank last line is a common artefact of editors, not a group.
  if (trimmed.empty() && in_.sgetc() == std::char_traits<char>::eof()) return std::nullopt;
  int code = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), code);
  if (error != std::errc{} || end != trimmed.data() + trimmed.size()) {
    throw DxfError(line_, "group code '" + Excerpt(trimmed) + "' is not an integer");
  }
  if (code < 0 || code > kLastGroupCode) {
    throw DxfError(line_, "group code " + std::to_string(code) + " is out of range");
  }
  Group group;
  group.code = code;
  std::string raw;
  if (!ReadLine(raw)) {
    throw DxfError(line_,
                   "group code " + std::to_string(code) + " has no value line (the file ends; odd number of lines)");
  }
  group.value = encoding_.Decode(raw);
  group.line = line_;
  return group;
}

std::optional<Group> GroupReader::Next() {
  if (pushedBack_) {
    std::optional<Group> group = std::move(pushedBack_);
    pushedBack_.reset();
    return group;
  }
  while (true) {
    std::optional<Group> group = ReadPair();
    if (!group || group->code != kCommentCode) return group;
  }
}

void GroupReader::PushBack(Group group) { pushedBack_ = std::move(group); }

std::optional<Record> GroupReader::NextRecord() {
  std::optional<Group> head = Next();
  if (!head) return std::nullopt;
  if (head->code != 0) {
    throw DxfError(head->line - 1, "expected group 0 to start a record, found group " + std::to_string(head->code));
  }
  Record record;
  record.type = std::string(Trim(head->value));
  if (record.type.empty()) throw DxfError(head->line, "record without a type (empty group 0)");
  for (char& c : record.type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  record.line = head->line;
  // Nothing after the end of the file is read: padding, a DOS end-of-file mark, anything.
  if (IsEndOfFile(record.type)) {
    record.type = "EOF";
    return record;
  }
  while (std::optional<Group> group = Next()) {
    if (group->code == 0) {
      PushBack(std::move(*group));
      break;
    }
    record.groups.push_back(std::move(*group));
  }
  return record;
}

ValueKind KindOfCode(int code) {
  struct Range {
    int first;
    int last;
    ValueKind kind;
  };
  static constexpr Range kRanges[] = {
      {5, 5, ValueKind::kHandle},       {10, 59, ValueKind::kDouble},      {60, 79, ValueKind::kInteger},
      {90, 99, ValueKind::kInteger},    {105, 105, ValueKind::kHandle},    {110, 149, ValueKind::kDouble},
      {160, 179, ValueKind::kInteger},  {210, 239, ValueKind::kDouble},    {270, 299, ValueKind::kInteger},
      {320, 369, ValueKind::kHandle},   {370, 389, ValueKind::kInteger},   {390, 399, ValueKind::kHandle},
      {400, 409, ValueKind::kInteger},  {420, 429, ValueKind::kInteger},   {440, 459, ValueKind::kInteger},
      {460, 469, ValueKind::kDouble},   {480, 481, ValueKind::kHandle},    {1005, 1005, ValueKind::kHandle},
      {1010, 1059, ValueKind::kDouble}, {1060, 1071, ValueKind::kInteger},
  };
  for (const Range& range : kRanges) {
    if (code >= range.first && code <= range.last) return range.kind;
  }
  return ValueKind::kText;
}

double ToDouble(const Group& group) {
  const std::optional<double> value = ParseDouble(Trim(group.value));
  if (!value) {
    throw DxfError(group.line,
                   "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) + "' is not a number");
  }
  return *value;
}

std::int64_t ToInteger(const Group& group) {
  const std::optional<std::int64_t> value = ParseInteger(Trim(group.value));
  if (!value) {
    throw DxfError(group.line,
                   "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) + "' is not an integer");
  }
  return *value;
}

int ToInt(const Group& group) {
  const std::int64_t value = ToInteger(group);
  if (value < INT32_MIN || value > INT32_MAX) {
    throw DxfError(group.line,
                   "group " + std::to_string(group.code) + ": " + std::to_string(value) + " is out of range");
  }
  return static_cast<int>(value);
}

std::uint64_t ToHandle(const Group& group) {
  const std::optional<std::uint64_t> value = ParseHandle(Trim(group.value));
  if (!value) {
    throw DxfError(group.line, "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) +
                                   "' is not a hexadecimal handle");
  }
  return *value;
}

double ToRadians(const Group& group) {
  const std::optional<double> value = RadiansFromDegreeText(Trim(group.value));
  if (!value) {
    throw DxfError(group.line, "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) +
                                   "' is not an angle in degrees");
  }
  return *value;
}

std::string ToText(const Group& group) { return DecodeEscapes(group.value); }

void CheckValue(const Group& group) {
  switch (KindOfCode(group.code)) {
    case ValueKind::kDouble: ToDouble(group); break;
    case ValueKind::kInteger: ToInteger(group); break;
    case ValueKind::kHandle: ToHandle(group); break;
    case ValueKind::kText: break;
  }
}

}  // namespace zelm::simcad::dxf
