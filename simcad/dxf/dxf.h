#pragma once
// Reading and writing the stand-in CAD's drawings as ASCII DXF.
//
// The reader takes R12 to R2018 files (AC1009 .. AC1032); the writer produces R2000 (AC1015).
// What the drawing model does not hold (linetypes, text styles, layouts, objects, attributes
// of block references) is dropped on reading; entity kinds the model does not know are kept
// as OtherEntity with their own groups and written back.

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "simcad/drawing.h"

namespace zelm::simcad {

// Malformed or unreadable DXF input. The message starts with "line N: " when a line is known.
class DxfError : public std::runtime_error {
 public:
  explicit DxfError(const std::string& message);
  DxfError(int line, const std::string& message);
  int line() const { return line_; }  // 0 when the error has no line

 private:
  int line_ = 0;
};

Drawing ReadDxf(std::istream& in);
Drawing ReadDxfFile(const std::filesystem::path& path);

// Throws std::invalid_argument for drawings that cannot be written (an OtherEntity without a
// type, a coordinate that is not finite) and DxfError when the file cannot be written.
void WriteDxf(const Drawing& drawing, std::ostream& out);
void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path);

}  // namespace zelm::simcad
