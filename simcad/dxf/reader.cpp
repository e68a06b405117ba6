// Reading: sections, tables and blocks; entity records are turned into entities in
// entity_reader.cpp.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/entity_reader.h"
#include "simcad/dxf/group_reader.h"

namespace zelm::simcad {

// Messages quote the file: they are made printable here, so that no byte of it reaches a
// terminal as it is and a NUL byte does not cut the message short.
DxfError::DxfError(const std::string& message) : std::runtime_error(dxf::PrintableText(message)) {}

DxfError::DxfError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + dxf::PrintableText(message)), line_(line) {}

namespace dxf {
namespace {

// Fresh handles start here at the least, as in a new drawing, which leaves the low handles
// to the writer's tables and blocks.
constexpr std::uint64_t kFirstFreshHandle = 0x100;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The model and paper space blocks hold no user geometry: model space entities are read from
// ENTITIES, and paper space is not part of the model.
bool IsLayoutBlock(std::string_view name) {
  if (name.size() >= 12 && EqualsIgnoringCase(name.substr(0, 12), "*Paper_Space")) return true;
  return EqualsIgnoringCase(name, "*Model_Space") || EqualsIgnoringCase(name, "$MODEL_SPACE") ||
         EqualsIgnoringCase(name, "$PAPER_SPACE");
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// R2007 (AC1021) and later files hold UTF-8.
bool HoldsUtf8(std::string_view version) {
  int number = 0;
  if (!version.starts_with("AC")) return false;
  const auto [end, error] = std::from_chars(version.data() + 2, version.data() + version.size(), number);
  return error == std::errc{} && end == version.data() + version.size() && number >= 1021;
}

// The code page as the file names it, when that name can be written back as it is.
std::string CodePageName(std::string_view name) {
  constexpr std::size_t kLongestName = 32;
  const bool plain = !name.empty() && name.size() <= kLongestName && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
  return plain ? std::string(name) : std::string("ANSI_1252");
}

const Group* FindGroup(const Record& record, int code) {
  for (const Group& group : record.groups) {
    if (group.code == code) return &group;
  }
  return nullptr;
}

class DxfParser {
 public:
  explicit DxfParser(std::istream& in) : groups_(in) {}

  Drawing Parse() {
    bool anySection = false;
    while (true) {
      std::optional<Record> record = NextRecord();
      if (!record && groups_.line() == 0) throw DxfError("the file is empty");
      if (!record) {
        throw DxfError(groups_.line(), "the file ends without its EOF record (it was cut short)");
      }
      if (record->type == "EOF") {
        if (!anySection) throw DxfError(record->line, "EOF before any section: not a drawing");
        break;
      }
      if (record->type != "SECTION") {
        throw DxfError(record->line, "expected SECTION, found " + Excerpt(record->type));
      }
      ReadSection(*record);
      anySection = true;
    }
    EnsureLayerZero();
    AssignHandles();
    return std::move(drawing_);
  }

 private:
  std::optional<Record> NextRecord() {
    if (!pending_) return groups_.NextRecord();
    std::optional<Record> record = std::move(pending_);
    pending_.reset();
    return record;
  }

  // The next record inside a section; the end of the input there is a truncated file.
  Record TakeRecord(const std::string& context) {
    std::optional<Record> record = NextRecord();
    if (!record) throw DxfError(groups_.line(), "the file ends inside " + context);
    if (record->type == "SECTION" || record->type == "EOF") {
      throw DxfError(record->line, record->type + " inside " + context);
    }
    return std::move(*record);
  }

  void ReadSection(const Record& section) {
    const Group* name = FindGroup(section, 2);
    if (name == nullptr) throw DxfError(section.line, "SECTION without a name (group 2)");
    const std::string_view sectionName = Trim(name->value);
    const std::string context = "section " + Excerpt(sectionName) + " (line " + std::to_string(section.line) + ")";
    if (sectionName == "HEADER") {
      ReadHeader(section);
      SkipSection(context);  // up to its ENDSEC
    } else if (sectionName == "TABLES") {
      ReadTables(context);
    } else if (sectionName == "BLOCKS") {
      ReadBlocks(context);
    } else if (sectionName == "ENTITIES") {
      ReadEntities(context);
    } else {
      SkipSection(context);
    }
  }

  // The header's variables are the groups of the SECTION record itself. Texts after it are
  // read in the encoding it gives.
  void ReadHeader(const Record& section) {
    for (std::size_t i = 0; i + 1 < section.groups.size(); ++i) {
      if (section.groups[i].code != 9) continue;
      const std::string_view variable = Trim(section.groups[i].value);
      const Group& value = section.groups[i + 1];
      if (variable == "$HANDSEED") handseed_ = ToHandle(value);
      if (variable == "$ACADVER") drawing_.utf8 = HoldsUtf8(Trim(value.value));
      if (variable == "$DWGCODEPAGE") drawing_.codePage = CodePageName(Trim(value.value));
    }
    groups_.SetEncoding(TextEncoding(drawing_.codePage, drawing_.utf8));
  }

  void SkipSection(const std::string& context) {
    while (TakeRecord(context).type != "ENDSEC") {
    }
  }

  void ReadTables(const std::string& context) {
    std::optional<Record> openTable;
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "ENDSEC") {
        if (openTable)
          throw DxfError(record.line, "ENDSEC before ENDTAB of the TABLE at line " + std::to_string(openTable->line));
        return;
      }
      if (record.type == "TABLE") {
        if (openTable) throw DxfError(record.line, "TABLE inside the TABLE at line " + std::to_string(openTable->line));
        openTable = std::move(record);
      } else if (record.type == "ENDTAB") {
        if (!openTable) throw DxfError(record.line, "ENDTAB without TABLE");
        openTable.reset();
      } else if (!openTable) {
        throw DxfError(record.line, Excerpt(record.type) + " outside a TABLE");
      } else if (record.type == "LAYER") {
        ReadLayer(record);
      }
    }
  }

  void ReadLayer(const Record& record) {
    const Group* name = FindGroup(record, 2);
    if (name == nullptr) throw DxfError(record.line, "LAYER without a name (group 2)");
    Layer layer;
    layer.name = ToText(*name);
    if (const Group* color = FindGroup(record, 62)) layer.color = ToInt(*color);
    const bool known = std::any_of(drawing_.layers.begin(), drawing_.layers.end(),
                                   [&](const Layer& l) { return l.name == layer.name; });
    if (!known) drawing_.layers.push_back(std::move(layer));
  }

  void ReadBlocks(const std::string& context) {
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "ENDSEC") return;
      if (record.type != "BLOCK") {
        throw DxfError(record.line, Excerpt(record.type) + " outside a BLOCK");
      }
      ReadBlock(record);
    }
  }

  void ReadBlock(const Record& head) {
    const Group* name = FindGroup(head, 2);
    if (name == nullptr) throw DxfError(head.line, "BLOCK without a name (group 2)");
    Block block;
    block.name = ToText(*name);
    for (const Group& g : head.groups) {
      if (g.code == 10) block.basePoint.x = ToDouble(g);
      if (g.code == 20) block.basePoint.y = ToDouble(g);
      if (g.code == 30) block.basePoint.z = ToDouble(g);
    }
    const std::string context = "BLOCK " + Excerpt(block.name) + " (line " + std::to_string(head.line) + ")";
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "ENDBLK") break;
      if (record.type == "BLOCK" || record.type == "ENDSEC") {
        throw DxfError(record.line, record.type + " inside " + context + " before its ENDBLK");
      }
      block.entities.push_back(ReadEntityRecords(std::move(record), context).entity);
    }
    if (!IsLayoutBlock(block.name) && !block.name.empty()) {
      drawing_.blocks.try_emplace(block.name, std::move(block));
    }
  }

  void ReadEntities(const std::string& context) {
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "ENDSEC") return;
      ReadEntity read = ReadEntityRecords(std::move(record), context);
      if (!read.paperSpace) drawing_.modelSpace.push_back(std::move(read.entity));
    }
  }

  // One entity with the records of its sequence (POLYLINE ... SEQEND, INSERT ... SEQEND).
  ReadEntity ReadEntityRecords(Record head, const std::string& context) {
    if (IsSequenceMember(head.type)) {
      throw DxfError(head.line, head.type + " outside a POLYLINE or INSERT sequence");
    }
    std::vector<Record> followers;
    if (StartsSequence(head)) followers = ReadSequence(head, context);
    return EntityFromRecords(head, followers);
  }

  std::vector<Record> ReadSequence(const Record& head, const std::string& context) {
    const std::string member = head.type == "POLYLINE" ? "VERTEX" : "ATTRIB";
    std::vector<Record> followers;
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "SEQEND") {
        followers.push_back(std::move(record));
        return followers;
      }
      if (record.type != member) {
        // Some writers flag attributes on a block reference that has none.
        if (head.type == "INSERT" && followers.empty()) {
          pending_ = std::move(record);
          return followers;
        }
        throw DxfError(record.line, head.type + " at line " + std::to_string(head.line) + " has no SEQEND (found " +
                                        Excerpt(record.type) + ")");
      }
      followers.push_back(std::move(record));
    }
  }

  void EnsureLayerZero() {
    const bool hasZero = std::any_of(drawing_.layers.begin(), drawing_.layers.end(),
                                     [](const Layer& l) { return l.name == "0"; });
    if (!hasZero) drawing_.layers.insert(drawing_.layers.begin(), Layer{"0", 7});
  }

  // Every entity keeps its handle unless it has none or an earlier entity has it already;
  // those get fresh handles above every handle in use and above the file's handle seed.
  void AssignHandles() {
    std::vector<Entity*> entities;
    for (auto& [name, block] : drawing_.blocks) {
      for (Entity& entity : block.entities) entities.push_back(&entity);
    }
    for (Entity& entity : drawing_.modelSpace) entities.push_back(&entity);

    std::set<std::uint64_t> used;
    std::vector<Entity*> needFresh;
    std::uint64_t highest = 0;
    for (Entity* entity : entities) {
      if (entity->handle == 0 || !used.insert(entity->handle).second) {
        needFresh.push_back(entity);
      } else {
        highest = std::max(highest, entity->handle);
      }
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (highest == kMax || handseed_ > kMax - needFresh.size() - 1) {
      throw DxfError(groups_.line(), "handles are exhausted (a handle or $HANDSEED is too large)");
    }
    drawing_.nextHandle = std::max({handseed_, highest + 1, kFirstFreshHandle});
    for (Entity* entity : needFresh) entity->handle = drawing_.NewHandle();
  }

  GroupReader groups_;
  std::optional<Record> pending_;  // a record read one too far
  Drawing drawing_;
  std::uint64_t handseed_ = 0;
};

}  // namespace
}  // namespace dxf

Drawing ReadDxf(std::istream& in) {
  Drawing drawing = dxf::DxfParser(in).Parse();
  return drawing;
}

Drawing ReadDxfFile(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw DxfError(std::make_error_code(std::errc::is_a_directory).message());
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DxfError(errno != 0 ? std::generic_category().message(errno) : "cannot open the file");
  return ReadDxf(in);
}

}  // namespace zelm::simcad
