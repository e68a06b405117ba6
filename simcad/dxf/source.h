#pragma once
// What a drawing read from a file keeps of that file, so that saving writes back everything
// the model does not hold: every section as its records, in the file's order. Entities the
// model holds leave a slot where they stood; their own records travel with them (EntitySource)
// and are written back over the model's values (entity_codec.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/dxf/text_codec.h"

namespace zelm::simcad::dxf {

// Where a model entity stood among the records of its container.
struct Slot {};
using Item = std::variant<Record, Slot>;

struct TableSource {
  std::string name;  // upper case: "LAYER", "BLOCK_RECORD", ...
  Record head;       // TABLE
  std::vector<Record> entries;
  Record end;  // ENDTAB
};

struct BlockSource {
  std::string name;       // decoded, as the model's blocks are keyed
  bool modelled = false;  // its entities are the model block's of that name
  Record head;            // BLOCK
  std::vector<Item> members;
  Record end;  // ENDBLK
};

struct SectionSource {
  std::string name;             // HEADER, CLASSES, TABLES, BLOCKS, ENTITIES, OBJECTS, ...
  Record head;                  // SECTION; a HEADER's variables are its groups after the name
  std::vector<Record> records;  // the records of any other section
  std::vector<TableSource> tables;
  std::vector<BlockSource> blocks;
  std::vector<Item> entities;
  Record end;  // ENDSEC
};

struct FileSource {
  std::string version;  // $ACADVER; empty when the file names none (then R12 rules hold)
  TextEncoding encoding;
  bool handles = false;          // its records carry handles
  std::uint64_t handleSeed = 0;  // $HANDSEED, or the highest handle in the file + 1
  std::vector<SectionSource> sections;
};

struct EntitySource {
  const FileSource* file = nullptr;  // for identity only: the file it was read from
  int section = -1;                  // its container: the section's entities or ...
  int block = -1;                    // ... one of its blocks' members
  std::size_t slot = 0;
  // The entity's record followed by those of its sequence (VERTEX, ATTRIB, SEQEND).
  std::vector<Record> records;
};

// Version numbers of $ACADVER: 1009 for "AC1009"; 1009 also when the text names none.
int VersionNumber(std::string_view acadver);
inline constexpr int kR12 = 1009;
inline constexpr int kR13 = 1012;
inline constexpr int kR14 = 1014;
inline constexpr int kR2007 = 1021;

}  // namespace zelm::simcad::dxf
