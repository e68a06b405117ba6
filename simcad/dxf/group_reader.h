#pragma once
// The lowest layer of the reader: a DXF file is a sequence of (group code, value) pairs, as line
// pairs in an ASCII file or typed values in a binary one. Values are kept as the file has them;
// the converters below read numbers and texts from them.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/dxf/text_codec.h"

namespace zelm::simcad::dxf {

// Reads group pairs one at a time, counting lines, and turns every malformation of the pair
// structure into DxfError. Comments (group 999) are skipped here. Lines end in LF, CR LF or CR
// alone, as the first line end shows. Reading stops with DxfError at a line or input that is
// longer than any drawing's, so that a file that is not one cannot eat the memory.
//
// A binary file (it starts with "AutoCAD Binary DXF") gives the same groups: numbers as the
// shortest text that reads back to the same value, binary chunks as hexadecimal text, as an
// ASCII file holds them. Its groups are numbered as the lines of that ASCII file would be.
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

 private:
  enum class LineEnd { kUnknown, kLf, kCr };
  enum class Format { kUnknown, kAscii, kBinary };

  int Take();  // the next byte, counted against the limit
  bool ReadLine(std::string& text);
  std::optional<Group> ReadPair();
  std::optional<Group> ReadBinaryPair();
  void DetectFormat();
  std::string TakeBytes(std::size_t count, int code);

  std::streambuf& in_;
  std::uint64_t largestInput_;
  std::uint64_t bytes_ = 0;
  Format format_ = Format::kUnknown;
  bool wideCodes_ = true;  // binary: two-byte group codes (R13 on), else one byte
  LineEnd lineEnd_ = LineEnd::kUnknown;
  int emptyLinesAhead_ = 0;  // CR-only files: the empty lines of the first line end's CR run
  int line_ = 0;
  std::optional<Group> pushedBack_;
};

// The kind of value a group code carries, as the DXF reference assigns code ranges.
enum class ValueKind { kText, kDouble, kInteger, kHandle };
ValueKind KindOfCode(int code);

// Converters that throw DxfError naming the group's line when the value is not of that kind.
double ToDouble(const Group& group);
std::int64_t ToInteger(const Group& group);
int ToInt(const Group& group);
// An empty handle is no handle: 0.
std::uint64_t ToHandle(const Group& group);
// Degrees in the file, radians in the model, converted so that writing gives back the text.
double ToRadians(const Group& group);
// The text of a value in UTF-8: read in the file's encoding, \U+XXXX escapes turned into the
// characters they name.
std::string ToText(const Group& group, const TextEncoding& encoding);

// Checks that a value fits the kind of its code.
void CheckValue(const Group& group);

// The value without the spaces and tabs around it, as numbers and names are read.
std::string_view Trimmed(std::string_view value);

// Names (of blocks, table entries) compare without regard to the case of their letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zelm::simcad::dxf
