#pragma once
// Reading and writing the stand-in CAD's drawings as DXF.
//
// The reader takes ASCII and binary files of R12 to R2018 (AC1009 .. AC1032). A drawing read
// keeps the file's records (source.h): what the model does not hold comes back on writing as it
// was read, and the model's entities are written over the records they were read from, so that
// only what changed in the model changes in the file (entity_codec.h). The file keeps its
// version and code page; a binary file is written as ASCII. A drawing made here is written as
// R2000 (AC1015), or R2007 (AC1021) when it holds UTF-8.
//
// Texts: R2007 and later files hold UTF-8; older files the code page their $DWGCODEPAGE names
// (see text_codec.h). Kinds the model does not know are kept as OtherEntity, their groups
// decoded, so that selections and extents see them.
//
// Handles: an entity keeps its handle unless it has none or an earlier one has it; those get
// fresh handles above every handle of the file, above $HANDSEED and at least 0x100. Records the
// model has no handle of (new vertices, table entries, block records) take the lowest handles
// nothing uses, so a drawing read back keeps its nextHandle whenever there is room below it;
// $HANDSEED is written above every handle of the file.
//
// Angles (arc angles, text and block reference rotations) are converted between degrees and
// radians so that every radian value from 1e-7 to 1e30 in magnitude reads back exactly.

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

#include "simcad/drawing.h"

namespace zelm::simcad {

// Malformed or unreadable DXF input. The message starts with "line N: " when a line is known;
// it is one printable line, whatever bytes of the file it quotes (see PrintableText).
class DxfError : public std::runtime_error {
 public:
  explicit DxfError(const std::string& message);
  DxfError(int line, const std::string& message);
  int line() const { return line_; }  // 0 when the error has no line

 private:
  int line_ = 0;
};

// A drawing ends with its EOF record; what follows it is not read. Input without it, or
// without any section, is not a drawing.
Drawing ReadDxf(std::istream& in);
// A file that cannot be opened gives DxfError with the system's reason alone.
Drawing ReadDxfFile(const std::filesystem::path& path);

// Throws std::invalid_argument for drawings that cannot be written (an OtherEntity without a
// type, a coordinate that is not finite) and DxfError when the file cannot be written.
void WriteDxf(const Drawing& drawing, std::ostream& out);
void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path);

// Writes a whole file through a temporary file in the same folder that is renamed into place,
// so that a failed write leaves the old file as it was; through a symbolic link, the file it
// names. Throws DxfError "cannot write PATH: REASON" with the system's reason.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view content);

}  // namespace zelm::simcad
