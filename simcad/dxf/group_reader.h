#pragma once
// The lowest layer of the reader: a DXF file is a sequence of (group code, value) line pairs.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "simcad/dxf/text_codec.h"

namespace zelm::simcad::dxf {

struct Group {
  int code = 0;
  std::string value;  // in UTF-8, without the line end; numbers are trimmed by the converters below
  int line = 0;       // line number of the value
};

// One record: a "0 TYPE" group and the groups up to the next group 0.
struct Record {
  std::string type;  // upper case
  int line = 0;      // line number of the type name
  std::vector<Group> groups;
};

// Reads group pairs one at a time, counting lines, and turns every malformation of the pair
// structure into DxfError. Comments (group 999) are skipped here. Lines end in LF, CR LF or CR
// alone, as the first line end shows. Reading stops with DxfError at a line or input that is
// longer than any drawing's, so that a file that is not one cannot eat the memory.
class GroupReader {
 public:
  static constexpr std::size_t kLongestLine = 64 * 1024;
  static constexpr std::uint64_t kLargestInput = std::uint64_t{512} << 20;

  explicit GroupReader(std::istream& in, std::uint64_t largestInput = kLargestInput);

  // The next group, or nothing at the end of the input.
  std::optional<Group> Next();
  // Hands a group back so that the next Next() returns it again (one group deep).
  void PushBack(Group group);
  // The next record, or nothing at the end of the input. A record must start with group 0. An
  // EOF record ends the reading: it has no groups, and nothing after it is read.
  std::optional<Record> NextRecord();

  int line() const { return line_; }
  // How the values read from now on hold their texts; Windows-1252 until the header says.
  void SetEncoding(const TextEncoding& encoding) { encoding_ = encoding; }

 private:
  enum class LineEnd { kUnknown, kLf, kCr };

  int Take();  // the next byte, counted against the limit
  bool ReadLine(std::string& text);
  std::optional<Group> ReadPair();

  std::streambuf& in_;
  std::uint64_t largestInput_;
  std::uint64_t bytes_ = 0;
  LineEnd lineEnd_ = LineEnd::kUnknown;
  int emptyLinesAhead_ = 0;  // CR-only files: the empty lines of the first line end's CR run
  int line_ = 0;
  std::optional<Group> pushedBack_;
  TextEncoding encoding_;
};

// The kind of value a group code carries, as the DXF reference assigns code ranges.
enum class ValueKind { kText, kDouble, kInteger, kHandle };
ValueKind KindOfCode(int code);

// Converters that throw DxfError naming the group's line when the value is not of that kind.
double ToDouble(const Group& group);
std::int64_t ToInteger(const Group& group);
int ToInt(const Group& group);
std::uint64_t ToHandle(const Group& group);
// Degrees in the file, radians in the model, converted so that writing gives back the text.
double ToRadians(const Group& group);
// Text values, with their \U+XXXX escapes turned into the characters they name.
std::string ToText(const Group& group);

// Checks that a value fits the kind of its code, for groups kept as they are.
void CheckValue(const Group& group);

}  // namespace zelm::simcad::dxf
