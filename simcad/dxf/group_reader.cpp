/*
 * Turns a byte stream into DXF groups and records. DetectFormat decides once, on the first
 * ReadPair, between ASCII line pairs and the binary sentinel; after that each pair comes from
 * ReadLine or ReadBinaryPair, both pulling bytes through Take so that every byte counts against
 * largestInput_. Next drops 999 comments and returns the one pushed-back group first. NextRecord
 * gathers groups up to the next group 0 and pushes that group back to start the following record.
 * The To* converters and CheckValue read typed values from the kept text and throw DxfError naming
 * the group's line.
 */
#include "simcad/dxf/group_reader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <string_view>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/numbers.h"

namespace zelm::simcad::dxf {

std::string_view Trimmed(std::string_view value) {
  // Only spaces and tabs count; a value of nothing but blanks gives an empty view.
  const auto first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = value.find_last_not_of(" \t");
  return value.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also compares lengths, so "LAYER" does not match "LAYERS".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

namespace {

constexpr int kCommentCode = 999;
// The highest code accepted; a larger code throws in both the ASCII and the binary path.
constexpr int kLastGroupCode = 1071;

// "EOF", also with the DOS end-of-file mark (Ctrl-Z) or NUL padding on its line.
bool IsEndOfFile(std::string_view type) {
  while (!type.empty() && (type.back() == '\x1A' || type.back() == '\0')) type.remove_suffix(1);
  // Marks are stripped before spaces, so "EOF \x1A" ends the file but "EOF\x1A " does not.
  return Trimmed(type) == "EOF";
}

// The first bytes of a binary DXF file.
constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

// How a binary file stores the value of a code (the codes of the kinds below; every other code
// holds a NUL-terminated string).
enum class BinaryValue { kString, kDouble, kInt16, kInt32, kInt64, kByte, kChunk };

// Binary storage sizes differ from KindOfCode's kinds: for example, 160-169 take eight bytes and
// 290-299 one byte, though both read as integers.
BinaryValue BinaryValueOf(int code) {
  const auto in = [code](int first, int last) { return code >= first && code <= last; };
  if (in(310, 319) || code == 1004) return BinaryValue::kChunk;
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059)) return BinaryValue::kDouble;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070)) {
    return BinaryValue::kInt16;
  }
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return BinaryValue::kInt32;
  if (in(160, 169)) return BinaryValue::kInt64;
  if (in(290, 299)) return BinaryValue::kByte;
  return BinaryValue::kString;
}

std::uint64_t LittleEndian(const std::string& bytes) {
  std::uint64_t value = 0;
  // bytes[0] is the least significant byte: "\x34\x12" gives 0x1234. At most eight bytes are
  // passed here.
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

GroupReader::GroupReader(std::istream& in, std::uint64_t largestInput)
    : in_(*in.rdbuf()), largestInput_(largestInput) {}

void GroupReader::DetectFormat() {
  // Runs on every ReadPair, but only the first call does any work.
  if (format_ != Format::kUnknown) return;
  format_ = Format::kAscii;
  // The sentinel is matched in place: an ASCII file's first line is never this.
  for (std::size_t i = 0; i < kBinarySentinel.size(); ++i) {
    // sgetc peeks without consuming. A mismatch on the first byte leaves the stream untouched for
    // the ASCII reader; a later mismatch throws, because the bytes already taken cannot be given
    // back.
    if (in_.sgetc() != static_cast<unsigned char>(kBinarySentinel[i])) {
      if (i == 0) return;
      throw DxfError(1, "the file starts like a binary DXF file but is not one");
    }
    Take();
  }
  format_ = Format::kBinary;
  // The first group is "0 SECTION": one byte 0 then 'S' with one-byte codes (R12), two zero
  // bytes with two-byte codes (R13 on).
  if (in_.sgetc() == 0) {
    Take();
    wideCodes_ = in_.sgetc() == 0;
    in_.sungetc();
    --bytes_;
  }
}

// code serves only the error message.
std::string GroupReader::TakeBytes(std::size_t count, int code) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    const int c = Take();
    if (c == std::char_traits<char>::eof()) {
      throw DxfError(line_, "group " + std::to_string(code) + " is cut short (the file ends inside its value)");
    }
    bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

std::optional<Group> GroupReader::ReadBinaryPair() {
  constexpr int kEnd = std::char_traits<char>::eof();
  if (in_.sgetc() == kEnd) return std::nullopt;
  // Each binary group stands for two ASCII lines: its code at line_ - 1 and its value at line_.
  line_ += 2;
  int code = static_cast<int>(LittleEndian(TakeBytes(wideCodes_ ? 2 : 1, 0)));
  // In a file with one-byte codes, 255 means that a two-byte code follows.
  if (!wideCodes_ && code == 255) code = static_cast<int>(LittleEndian(TakeBytes(2, 0)));
  // Codes built from bytes cannot be negative, so only the upper bound is checked.
  if (code > kLastGroupCode) {
    throw DxfError(line_ - 1, "group code " + std::to_string(code) + " is out of range");
  }
  Group group;
  group.code = code;
  group.line = line_;
  switch (BinaryValueOf(code)) {
    case BinaryValue::kDouble: {
      const auto bits = LittleEndian(TakeBytes(8, code));
      // The eight bytes are the IEEE bit pattern. NaN and infinities are rejected, and
      // FormatDouble writes the shortest text that reads back to the same value.
      const double value = std::bit_cast<double>(bits);
      if (!std::isfinite(value)) {
        throw DxfError(line_, "group " + std::to_string(code) + " holds a number that is not finite");
      }
      group.value = FormatDouble(value);
      break;
    }
    case BinaryValue::kInt16:
      // The cast to a signed width makes the bytes FF FF read as -1, not 65535.
      group.value = std::to_string(static_cast<std::int16_t>(LittleEndian(TakeBytes(2, code))));
      break;
    case BinaryValue::kInt32:
      group.value = std::to_string(static_cast<std::int32_t>(LittleEndian(TakeBytes(4, code))));
      break;
    case BinaryValue::kInt64:
      group.value = std::to_string(static_cast<std::int64_t>(LittleEndian(TakeBytes(8, code))));
      break;
    case BinaryValue::kByte: group.value = std::to_string(LittleEndian(TakeBytes(1, code))); break;
    case BinaryValue::kChunk: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // A length byte (0-255) comes first; each data byte then becomes two upper-case hex digits,
      // so 0x3A gives "3A".
      const std::size_t length = LittleEndian(TakeBytes(1, code));
      for (const char c : TakeBytes(length, code)) {
        group.value += kHex[static_cast<unsigned char>(c) >> 4];
        group.value += kHex[static_cast<unsigned char>(c) & 0xF];
      }
      break;
    }
    case BinaryValue::kString:
      // The value runs to its NUL byte; reaching the end of input first throws.
      for (int c = Take(); c != 0; c = Take()) {
        if (c == kEnd) throw DxfError(line_, "group " + std::to_string(code) + " is cut short (no NUL at its end)");
        // A line end in a value is held as the escape an ASCII file would hold.
        if (c == '\r' || c == '\n') {
          group.value += c == '\r' ? "\\U+000D" : "\\U+000A";
          continue;
        }
        group.value.push_back(static_cast<char>(c));
        // The length is checked after each ordinary byte that is appended.
        if (group.value.size() > kLongestLine) {
          throw DxfError(line_,
                         "a value is longer than " + std::to_string(kLongestLine) + " bytes: this is not a drawing");
        }
      }
      break;
  }
  return group;
}

int GroupReader::Take() {
  const int c = in_.sbumpc();
  // End of input is not counted; the byte after the first largestInput_ bytes throws, and the
  // message gives the limit in MiB (the shift by 20).
  if (c != std::char_traits<char>::eof() && ++bytes_ > largestInput_) {
    throw DxfError(line_, "the file goes on past " + std::to_string(largestInput_ >> 20) +
                              " MiB, the most a drawing may hold here");
  }
  return c;
}

bool GroupReader::ReadLine(std::string& text) {
  constexpr int kEnd = std::char_traits<char>::eof();
  text.clear();
  // CR-only files: a run of CRs at the first line end stands for empty lines. For "0\r\r\r"
  // followed by another byte, returns becomes 3, so the next two calls give empty lines without
  // reading.
  if (emptyLinesAhead_ > 0) {
    --emptyLinesAhead_;
    ++line_;
    return true;
  }
  // Only a line start at the end of input gives false; a last line without a line end still counts
  // as a line.
  if (in_.sgetc() == kEnd) return false;
  ++line_;
  for (int c = Take(); c != kEnd; c = Take()) {
    // Once CR alone is the line end, an LF is an ordinary byte of the text.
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
      // CR LF or CR CR LF: every CR and the LF are consumed as one line end, and the file counts
      // as LF-ended.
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
  // In LF files, trailing CRs are dropped, so lines ending in LF, CR LF or CR CR LF give the same
  // text.
  if (lineEnd_ == LineEnd::kLf) {
    while (!text.empty() && text.back() == '\r') text.pop_back();
  }
  // A UTF-8 byte order mark is dropped from the first line only.
  if (line_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return true;
}

std::optional<Group> GroupReader::ReadPair() {
  DetectFormat();
  if (format_ == Format::kBinary) return ReadBinaryPair();
  std::string codeText;
  if (!ReadLine(codeText)) return std::nullopt;
  const std::string_view trimmed = Trimmed(codeText);
  // A blank last line is a common artefact of editors, not a group.
  if (trimmed.empty() && in_.sgetc() == std::char_traits<char>::eof()) return std::nullopt;
  int code = 0;
  // from_chars takes no leading '+', so "+10" throws; surrounding blanks were trimmed first.
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), code);
  if (error != std::errc{} || end != trimmed.data() + trimmed.size()) {
    throw DxfError(line_, "group code '" + Excerpt(trimmed) + "' is not an integer");
  }
  if (code < 0 || code > kLastGroupCode) {
    throw DxfError(line_, "group code " + std::to_string(code) + " is out of range");
  }
  Group group;
  group.code = code;
  // The value line is kept untrimmed, exactly as the file holds it.
  if (!ReadLine(group.value)) {
    throw DxfError(line_,
                   "group code " + std::to_string(code) + " has no value line (the file ends; odd number of lines)");
  }
  group.line = line_;
  return group;
}

std::optional<Group> GroupReader::Next() {
  // A pushed-back group is returned before any reading; since comments were dropped when it was
  // read, it is never a comment.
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

// Only one group is held: a second PushBack before Next replaces the first.
void GroupReader::PushBack(Group group) { pushedBack_ = std::move(group); }

std::optional<Record> GroupReader::NextRecord() {
  std::optional<Group> head = Next();
  if (!head) return std::nullopt;
  if (head->code != 0) {
    // head->line is the value line, so the code line is one before it.
    throw DxfError(head->line - 1, "expected group 0 to start a record, found group " + std::to_string(head->code));
  }
  Record record;
  record.type = std::string(Trimmed(head->value));
  if (record.type.empty()) throw DxfError(head->line, "record without a type (empty group 0)");
  // Upper case makes types compare without regard to the case of their letters.
  for (char& c : record.type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  record.head = std::move(*head);
  // Nothing after the end of the file is read: padding, a DOS end-of-file mark, anything.
  if (IsEndOfFile(record.type)) {
    // The type may still hold a Ctrl-Z or NUL, so it is set to plain "EOF"; returning here reads
    // nothing past it.
    record.type = "EOF";
    return record;
  }
  while (std::optional<Group> group = Next()) {
    // The next record's group 0 is handed back for the following NextRecord; end of input also
    // ends the record.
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
  // Ranges rise in order and do not overlap. Codes outside them, for example 0-4, 310-319, 999 and
  // 1000-1004, are text.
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
  // Trimmed first; ParseDouble also rejects values that are not finite.
  const std::optional<double> value = ParseDouble(Trimmed(group.value));
  if (!value) {
    throw DxfError(group.line,
                   "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) + "' is not a number");
  }
  return *value;
}

std::int64_t ToInteger(const Group& group) {
  const std::optional<std::int64_t> value = ParseInteger(Trimmed(group.value));
  if (!value) {
    throw DxfError(group.line,
                   "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) + "' is not an integer");
  }
  return *value;
}

int ToInt(const Group& group) {
  const std::int64_t value = ToInteger(group);
  // Limits the value to the 32-bit range, e.g. 3000000000 throws.
  if (value < INT32_MIN || value > INT32_MAX) {
    throw DxfError(group.line,
                   "group " + std::to_string(group.code) + ": " + std::to_string(value) + " is out of range");
  }
  return static_cast<int>(value);
}

std::uint64_t ToHandle(const Group& group) {
  // A blank value gives 0 before any hex parse.
  if (Trimmed(group.value).empty()) return 0;
  const std::optional<std::uint64_t> value = ParseHandle(Trimmed(group.value));
  if (!value) {
    throw DxfError(group.line, "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) +
                                   "' is not a hexadecimal handle");
  }
  return *value;
}

double ToRadians(const Group& group) {
  // Converts from the degree text, not from a parsed double, so that DegreeTextFromRadians can
  // write back the same text.
  const std::optional<double> value = RadiansFromDegreeText(Trimmed(group.value));
  if (!value) {
    throw DxfError(group.line, "group " + std::to_string(group.code) + ": '" + Excerpt(group.value) +
                                   "' is not an angle in degrees");
  }
  return *value;
}

std::string ToText(const Group& group, const TextEncoding& encoding) {
  // Decodes from the file's encoding first, so that escapes are expanded within UTF-8 text.
  return DecodeEscapes(encoding.Decode(group.value));
}

void CheckValue(const Group& group) {
  // The converted value is discarded: only the throw matters, and text codes always pass.
  switch (KindOfCode(group.code)) {
    case ValueKind::kDouble: ToDouble(group); break;
    case ValueKind::kInteger: ToInteger(group); break;
    case ValueKind::kHandle: ToHandle(group); break;
    case ValueKind::kText: break;
  }
}

}  // namespace zelm::simcad::dxf
