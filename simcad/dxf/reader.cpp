// Reading: the file's sections into the model and into the records kept of them (source.h);
// entity records are turned into entities in entity_codec.cpp.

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
#include "simcad/dxf/entity_codec.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/numbers.h"
#include "simcad/dxf/source.h"

namespace zelm::simcad {

// Messages quote the file: they are made printable here, so that no byte of it reaches a
// terminal as it is and a NUL byte does not cut the message short.
DxfError::DxfError(const std::string& message) : std::runtime_error(dxf::PrintableText(message)) {}

DxfError::DxfError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + dxf::PrintableText(message)), line_(line) {}

namespace dxf {

int VersionNumber(std::string_view acadver) {
  int number = 0;
  acadver = Trimmed(acadver);
  if (!acadver.starts_with("AC")) return kR12;
  const auto [end, error] = std::from_chars(acadver.data() + 2, acadver.data() + acadver.size(), number);
  return error == std::errc{} && end == acadver.data() + acadver.size() ? number : kR12;
}

namespace {

// Fresh handles start here at the least, as in a new drawing, which leaves the low handles
// to the tables and blocks of a new file.
constexpr std::uint64_t kFirstFreshHandle = 0x100;

// The model and paper space blocks hold no user geometry: model space entities are read from
// ENTITIES, and paper space is not part of the model.
bool IsLayoutBlock(std::string_view name) {
  if (name.size() >= 12 && EqualsIgnoringCase(name.substr(0, 12), "*Paper_Space")) return true;
  return EqualsIgnoringCase(name, "*Model_Space") || EqualsIgnoringCase(name, "$MODEL_SPACE") ||
         EqualsIgnoringCase(name, "$PAPER_SPACE");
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

// The value of a header variable: the group after its name (a name without one has none).
const Group* HeaderValue(const std::vector<Group>& groups, std::string_view name) {
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i].code == 9 && groups[i + 1].code != 9 && Trimmed(groups[i].value) == name) return &groups[i + 1];
  }
  return nullptr;
}

class DxfParser {
 public:
  explicit DxfParser(std::istream& in) : groups_(in), source_(std::make_shared<FileSource>()) {}

  Drawing Parse() {
    ReadPreamble();
    bool anySection = false;
    while (true) {
      std::optional<Record> record = NextRecord();
      if (!record && groups_.line() == 0) throw DxfError("the file is empty");
      if (!record) {
        throw DxfError(groups_.line(), "the file ends without its EOF record (it was cut short)");
      }
      if (record->type == "EOF") {
        if (!anySection) throw DxfError(record->line(), "EOF before any section: not a drawing");
        break;
      }
      if (record->type != "SECTION") {
        throw DxfError(record->line(), "expected SECTION, found " + Excerpt(record->type));
      }
      ReadSection(std::move(*record));
      anySection = true;
    }
    EnsureLayerZero();
    AssignHandles();
    source_->handles = handlesSeen_ || Version() >= kR13;
    source_->handleSeed = handseed_;
    drawing_.codePage = codePage_;
    drawing_.utf8 = Version() >= kR2007;
    drawing_.source = std::move(source_);
    return std::move(drawing_);
  }

 private:
  // Groups before the first record: some writers put header variables there. They are not
  // part of any section and are not written back; the version and code page they name count
  // when the header does not name its own.
  void ReadPreamble() {
    std::vector<Group> stray;
    while (std::optional<Group> group = groups_.Next()) {
      if (group->code == 0) {
        groups_.PushBack(std::move(*group));
        break;
      }
      stray.push_back(std::move(*group));
    }
    if (const Group* version = HeaderValue(stray, "$ACADVER")) source_->version = Trimmed(version->value);
    if (const Group* codePage = HeaderValue(stray, "$DWGCODEPAGE")) codePage_ = CodePageName(Trimmed(codePage->value));
    SetEncoding();
  }

  void SetEncoding() { source_->encoding = TextEncoding(codePage_, Version() >= kR2007); }

  std::optional<Record> NextRecord() {
    std::optional<Record> record;
    if (pending_) {
      record = std::move(pending_);
      pending_.reset();
    } else {
      record = groups_.NextRecord();
    }
    if (record) NoteHandles(*record);
    return record;
  }

  // Every handle in the file counts: new ones go above them all.
  void NoteHandles(const Record& record) {
    if (record.type == "SECTION") return;  // the header's $HANDSEED is no handle in use
    for (const Group& g : record.groups) {
      // In an R12 dimension style, group 5 names the arrow block; from R13 on its handle is 105.
      if ((g.code != 5 || record.type == "DIMSTYLE") && g.code != 105) continue;
      const std::uint64_t handle = ParseHandle(Trimmed(g.value)).value_or(0);
      highest_ = std::max(highest_, handle);
      handlesSeen_ = handlesSeen_ || handle != 0;
    }
  }

  // The next record inside a section; the end of the input there is a truncated file.
  Record TakeRecord(const std::string& context) {
    std::optional<Record> record = NextRecord();
    if (!record) throw DxfError(groups_.line(), "the file ends inside " + context);
    if (record->type == "SECTION" || record->type == "EOF") {
      throw DxfError(record->line(), record->type + " inside " + context);
    }
    return std::move(*record);
  }

  void ReadSection(Record head) {
    const Group* name = FindGroup(head, 2);
    if (name == nullptr) throw DxfError(head.line(), "SECTION without a name (group 2)");
    SectionSource& section = source_->sections.emplace_back();
    section.name = std::string(Trimmed(name->value));
    const std::string context = "section " + Excerpt(section.name) + " (line " + std::to_string(head.line()) + ")";
    section.head = std::move(head);
    const int index = static_cast<int>(source_->sections.size() - 1);
    if (section.name == "HEADER") ReadHeader(section);
    if (section.name == "TABLES") {
      ReadTables(index, context);
    } else if (section.name == "BLOCKS") {
      ReadBlocks(index, context);
    } else if (section.name == "ENTITIES") {
      ReadEntities(index, context);
    } else {
      ReadRecords(index, context);
    }
  }

  SectionSource& Section(int index) { return source_->sections[static_cast<std::size_t>(index)]; }

  // The header's variables are the groups of the SECTION record itself. Texts are read in the
  // encoding it gives.
  void ReadHeader(const SectionSource& section) {
    const std::vector<Group>& groups = section.head.groups;
    if (const Group* seed = HeaderValue(groups, "$HANDSEED")) handseed_ = ToHandle(*seed);
    if (const Group* version = HeaderValue(groups, "$ACADVER")) source_->version = Trimmed(version->value);
    if (const Group* codePage = HeaderValue(groups, "$DWGCODEPAGE")) codePage_ = CodePageName(Trimmed(codePage->value));
    if (const Group* handling = HeaderValue(groups, "$HANDLING")) handlesSeen_ = handlesSeen_ || ToInt(*handling) != 0;
    SetEncoding();
  }

  // The next record of the section, or nothing at its ENDSEC, which the section keeps.
  std::optional<Record> NextInSection(int index, const std::string& context) {
    Record record = TakeRecord(context);
    if (record.type != "ENDSEC") return record;
    Section(index).end = std::move(record);
    return std::nullopt;
  }

  void ReadRecords(int index, const std::string& context) {
    while (std::optional<Record> record = NextInSection(index, context)) {
      Section(index).records.push_back(std::move(*record));
    }
  }

  void ReadTables(int index, const std::string& context) {
    TableSource* open = nullptr;
    while (std::optional<Record> next = NextInSection(index, context)) {
      Record& record = *next;
      std::vector<TableSource>& tables = Section(index).tables;
      if (record.type == "TABLE") {
        if (open != nullptr) {
          throw DxfError(record.line(), "TABLE inside the TABLE at line " + std::to_string(open->head.line()));
        }
        TableSource& table = tables.emplace_back();
        const Group* name = FindGroup(record, 2);
        table.name = name != nullptr ? std::string(Trimmed(name->value)) : std::string();
        for (char& c : table.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        table.head = std::move(record);
        open = &table;
      } else if (record.type == "ENDTAB") {
        if (open == nullptr) throw DxfError(record.line(), "ENDTAB without TABLE");
        open->end = std::move(record);
        open = nullptr;
      } else if (open == nullptr) {
        throw DxfError(record.line(), Excerpt(record.type) + " outside a TABLE");
      } else {
        if (record.type == "LAYER") ReadLayer(record);
        open->entries.push_back(std::move(record));
      }
    }
    if (open != nullptr) {
      const Record& end = Section(index).end;
      throw DxfError(end.line(), "ENDSEC before ENDTAB of the TABLE at line " + std::to_string(open->head.line()));
    }
  }

  void ReadLayer(const Record& record) {
    const Group* name = FindGroup(record, 2);
    if (name == nullptr) throw DxfError(record.line(), "LAYER without a name (group 2)");
    Layer layer;
    layer.name = ToText(*name, source_->encoding);
    if (const Group* color = FindGroup(record, 62)) layer.color = ToInt(*color);
    const bool known = std::any_of(drawing_.layers.begin(), drawing_.layers.end(),
                                   [&](const Layer& l) { return l.name == layer.name; });
    if (!known) drawing_.layers.push_back(std::move(layer));
  }

  void ReadBlocks(int index, const std::string& context) {
    while (std::optional<Record> record = NextInSection(index, context)) {
      if (record->type != "BLOCK") throw DxfError(record->line(), Excerpt(record->type) + " outside a BLOCK");
      ReadBlock(index, std::move(*record));
    }
  }

  void ReadBlock(int index, Record head) {
    const Group* name = FindGroup(head, 2);
    if (name == nullptr) throw DxfError(head.line(), "BLOCK without a name (group 2)");
    Block block;
    block.name = ToText(*name, source_->encoding);
    for (const Group& g : head.groups) {
      if (g.code == 10) block.basePoint.x = ToDouble(g);
      if (g.code == 20) block.basePoint.y = ToDouble(g);
      if (g.code == 30) block.basePoint.z = ToDouble(g);
    }
    const std::string context = "BLOCK " + Excerpt(block.name) + " (line " + std::to_string(head.line()) + ")";
    const auto blockIndex = static_cast<int>(Section(index).blocks.size());
    {
      BlockSource& kept = Section(index).blocks.emplace_back();
      kept.name = block.name;
      kept.modelled = !IsLayoutBlock(block.name) && !block.name.empty() && !drawing_.blocks.contains(block.name);
      kept.head = std::move(head);
    }
    const bool modelled = Section(index).blocks.back().modelled;
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "ENDBLK") {
        Section(index).blocks[static_cast<std::size_t>(blockIndex)].end = std::move(record);
        break;
      }
      if (record.type == "BLOCK" || record.type == "ENDSEC") {
        throw DxfError(record.line(), record.type + " inside " + context + " before its ENDBLK");
      }
      std::vector<Item>& members = Section(index).blocks[static_cast<std::size_t>(blockIndex)].members;
      std::vector<Record> records = EntityRecords(std::move(record), context);
      if (modelled) {
        block.entities.push_back(MakeEntity(std::move(records), index, blockIndex, members));
      } else {
        Check(records);
        for (Record& r : records) members.emplace_back(std::move(r));
      }
    }
    if (modelled) drawing_.blocks.emplace(block.name, std::move(block));
  }

  void ReadEntities(int index, const std::string& context) {
    while (std::optional<Record> record = NextInSection(index, context)) {
      std::vector<Record> records = EntityRecords(std::move(*record), context);
      std::vector<Item>& items = Section(index).entities;
      if (InPaperSpace(records.front())) {
        Check(records);
        for (Record& r : records) items.emplace_back(std::move(r));
      } else {
        drawing_.modelSpace.push_back(MakeEntity(std::move(records), index, -1, items));
      }
    }
  }

  // Entities the model does not hold (paper space) are read all the same: what the model would
  // refuse, the file is refused for.
  void Check(const std::vector<Record>& records) { ReadEntity(records, source_->encoding, Version()); }

  int Version() const { return VersionNumber(source_->version); }

  // The entity of the records, which keeps them; it stands in `items` as a slot.
  Entity MakeEntity(std::vector<Record> records, int section, int block, std::vector<Item>& items) {
    Entity entity = ReadEntity(records, source_->encoding, Version());
    auto source = std::make_shared<EntitySource>();
    source->file = source_.get();
    source->section = section;
    source->block = block;
    source->slot = items.size();
    if (auto* insert = std::get_if<Insert>(&entity.shape)) {
      // Each attribute keeps its own record, as a member of the reference's sequence.
      std::size_t next = 1;
      for (Entity& attribute : insert->attributes) {
        while (records[next].type != "ATTRIB") ++next;
        auto kept = std::make_shared<EntitySource>();
        kept->file = source_.get();
        kept->records = {records[next++]};
        attribute.source = std::move(kept);
      }
    }
    source->records = std::move(records);
    entity.source = std::move(source);
    items.emplace_back(Slot{});
    return entity;
  }

  // One entity with the records of its sequence (POLYLINE ... SEQEND, INSERT ... SEQEND).
  std::vector<Record> EntityRecords(Record head, const std::string& context) {
    if (IsSequenceMember(head.type)) {
      throw DxfError(head.line(), head.type + " outside a POLYLINE or INSERT sequence");
    }
    std::vector<Record> records;
    const bool sequence = StartsSequence(head);
    const std::string type = head.type;
    const int line = head.line();
    records.push_back(std::move(head));
    if (!sequence) return records;
    const std::string member = type == "POLYLINE" ? "VERTEX" : "ATTRIB";
    while (true) {
      Record record = TakeRecord(context);
      if (record.type == "SEQEND") {
        records.push_back(std::move(record));
        return records;
      }
      if (record.type != member) {
        // Some writers flag attributes on a block reference that has none.
        if (type == "INSERT" && records.size() == 1) {
          pending_ = std::move(record);
          return records;
        }
        throw DxfError(record.line(), type + " at line " + std::to_string(line) + " has no SEQEND (found " +
                                          Excerpt(record.type) + ")");
      }
      records.push_back(std::move(record));
    }
  }

  void EnsureLayerZero() {
    const bool hasZero = std::any_of(drawing_.layers.begin(), drawing_.layers.end(),
                                     [](const Layer& l) { return l.name == "0"; });
    if (!hasZero) drawing_.layers.insert(drawing_.layers.begin(), Layer{"0", 7});
  }

  // Every entity keeps its handle unless it has none or an earlier entity has it already;
  // those get fresh handles above every handle of the file and above its handle seed.
  void AssignHandles() {
    std::vector<Entity*> entities;
    const auto note = [&](Entity& entity) {
      entities.push_back(&entity);
      if (auto* insert = std::get_if<Insert>(&entity.shape)) {
        for (Entity& attribute : insert->attributes) entities.push_back(&attribute);
      }
    };
    for (auto& [name, block] : drawing_.blocks) std::for_each(block.entities.begin(), block.entities.end(), note);
    std::for_each(drawing_.modelSpace.begin(), drawing_.modelSpace.end(), note);

    std::set<std::uint64_t> used;
    std::vector<Entity*> needFresh;
    for (Entity* entity : entities) {
      if (entity->handle == 0 || !used.insert(entity->handle).second) needFresh.push_back(entity);
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (highest_ == kMax || handseed_ > kMax - needFresh.size() - 1) {
      throw DxfError(groups_.line(), "handles are exhausted (a handle or $HANDSEED is too large)");
    }
    drawing_.nextHandle = std::max({handseed_, highest_ + 1, kFirstFreshHandle});
    for (Entity* entity : needFresh) entity->handle = drawing_.NewHandle();
  }

  GroupReader groups_;
  std::shared_ptr<FileSource> source_;
  std::optional<Record> pending_;  // a record read one too far
  Drawing drawing_;
  std::string codePage_ = "ANSI_1252";
  std::uint64_t handseed_ = 0;
  std::uint64_t highest_ = 0;
  bool handlesSeen_ = false;
};

}  // namespace
}  // namespace dxf

Drawing ReadDxf(std::istream& in) { return dxf::DxfParser(in).Parse(); }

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
