// Writing: the drawing over the records of the file it was read from, or over those of a new
// drawing (an R2000 file, or R2007 for a drawing that holds UTF-8). What the model does not hold
// goes back as it was read; entities and blocks the model holds go where they stood, new ones
// after them; table entries that new entities need and lack are added.

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/entity_codec.h"
#include "simcad/dxf/fields.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/group_writer.h"
#include "simcad/dxf/numbers.h"
#include "simcad/dxf/source.h"

namespace zelm::simcad {
namespace dxf {
namespace {

// A new drawing: the tables every R2000 reader expects, the layout blocks and the root
// dictionary. One record a line, its groups as CODE=VALUE between bars.
constexpr std::string_view kNewDrawing =
    "0=SECTION|2=HEADER|9=$ACADVER|1=AC1015|9=$DWGCODEPAGE|3=ANSI_1252|9=$INSBASE|10=0|20=0|30=0|9=$HANDSEED|5=1A\n"
    "0=ENDSEC\n"
    "0=SECTION|2=CLASSES\n"
    "0=ENDSEC\n"
    "0=SECTION|2=TABLES\n"
    "0=TABLE|2=VPORT|5=1|330=0|100=AcDbSymbolTable|70=1\n"
    "0=VPORT|5=10|330=1|100=AcDbSymbolTableRecord|100=AcDbViewportTableRecord|2=*Active|70=0|10=0|20=0|11=1|21=1"
    "|12=0|22=0|40=100|41=1.5\n"
    "0=ENDTAB\n"
    "0=TABLE|2=LTYPE|5=2|330=0|100=AcDbSymbolTable|70=3\n"
    "0=LTYPE|5=11|330=2|100=AcDbSymbolTableRecord|100=AcDbLinetypeTableRecord|2=ByBlock|70=0|3=|72=65|73=0|40=0\n"
    "0=LTYPE|5=12|330=2|100=AcDbSymbolTableRecord|100=AcDbLinetypeTableRecord|2=ByLayer|70=0|3=|72=65|73=0|40=0\n"
    "0=LTYPE|5=13|330=2|100=AcDbSymbolTableRecord|100=AcDbLinetypeTableRecord|2=Continuous|70=0|3=Solid line"
    "|72=65|73=0|40=0\n"
    "0=ENDTAB\n"
    "0=TABLE|2=LAYER|5=3|330=0|100=AcDbSymbolTable|70=1\n"
    "0=LAYER|5=14|330=3|100=AcDbSymbolTableRecord|100=AcDbLayerTableRecord|2=0|70=0|62=7|6=Continuous\n"
    "0=ENDTAB\n"
    "0=TABLE|2=STYLE|5=4|330=0|100=AcDbSymbolTable|70=1\n"
    "0=STYLE|5=15|330=4|100=AcDbSymbolTableRecord|100=AcDbTextStyleTableRecord|2=Standard|70=0|40=0|41=1|50=0"
    "|71=0|42=2.5|3=txt|4=\n"
    "0=ENDTAB\n"
    "0=TABLE|2=VIEW|5=5|330=0|100=AcDbSymbolTable|70=0\n"
    "0=ENDTAB\n"
    "0=TABLE|2=UCS|5=6|330=0|100=AcDbSymbolTable|70=0\n"
    "0=ENDTAB\n"
    "0=TABLE|2=APPID|5=7|330=0|100=AcDbSymbolTable|70=1\n"
    "0=APPID|5=16|330=7|100=AcDbSymbolTableRecord|100=AcDbRegAppTableRecord|2=ACAD|70=0\n"
    "0=ENDTAB\n"
    "0=TABLE|2=DIMSTYLE|5=8|330=0|100=AcDbSymbolTable|70=1|100=AcDbDimStyleTable\n"
    "0=DIMSTYLE|105=17|330=8|100=AcDbSymbolTableRecord|100=AcDbDimStyleTableRecord|2=Standard|70=0\n"
    "0=ENDTAB\n"
    "0=TABLE|2=BLOCK_RECORD|5=9|330=0|100=AcDbSymbolTable|70=2\n"
    "0=BLOCK_RECORD|5=A|330=9|100=AcDbSymbolTableRecord|100=AcDbBlockTableRecord|2=*Model_Space\n"
    "0=BLOCK_RECORD|5=B|330=9|100=AcDbSymbolTableRecord|100=AcDbBlockTableRecord|2=*Paper_Space\n"
    "0=ENDTAB\n"
    "0=ENDSEC\n"
    "0=SECTION|2=BLOCKS\n"
    "0=BLOCK|5=C|330=A|100=AcDbEntity|8=0|100=AcDbBlockBegin|2=*Model_Space|70=0|10=0|20=0|30=0|3=*Model_Space|1=\n"
    "0=ENDBLK|5=D|330=A|100=AcDbEntity|8=0|100=AcDbBlockEnd\n"
    "0=BLOCK|5=E|330=B|100=AcDbEntity|67=1|8=0|100=AcDbBlockBegin|2=*Paper_Space|70=0|10=0|20=0|30=0"
    "|3=*Paper_Space|1=\n"
    "0=ENDBLK|5=F|330=B|100=AcDbEntity|67=1|8=0|100=AcDbBlockEnd\n"
    "0=ENDSEC\n"
    "0=SECTION|2=ENTITIES\n"
    "0=ENDSEC\n"
    "0=SECTION|2=OBJECTS\n"
    "0=DICTIONARY|5=18|330=0|100=AcDbDictionary|281=1|3=ACAD_GROUP|350=19\n"
    "0=DICTIONARY|5=19|330=18|100=AcDbDictionary|281=1\n"
    "0=ENDSEC\n"
    "0=EOF\n";

// Group 105 carries the handle of DIMSTYLE entries, as in the template and in NewEntry; group 5
// carries it elsewhere.
bool IsHandleCode(int code) { return code == 5 || code == 105; }

// Group codes whose values this writer takes as handles of other records.
bool IsPointerCode(int code) {
  return (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481 || code == 1005;
}

// Handles of the new drawing's records that the model's entities use are moved above them.
void MoveHandles(FileSource& source, const std::set<std::uint64_t>& taken, std::uint64_t& next) {
  // Old handle to new handle. Because std::map is ordered, new handles are given in ascending
  // order of the old ones.
  std::map<std::uint64_t, std::uint64_t> moved;
  // Visits section heads and records, table heads and entries, and block heads and ends. Block
  // members and section entities are not visited; the template has none.
  const auto visit = [&](auto&& each) {
    for (SectionSource& section : source.sections) {
      each(section.head);
      for (Record& r : section.records) each(r);
      for (TableSource& table : section.tables) {
        each(table.head);
        for (Record& r : table.entries) each(r);
      }
      for (BlockSource& block : section.blocks) {
        each(block.head);
        each(block.end);
      }
    }
  };
  visit([&](Record& r) {
    for (Group& g : r.groups) {
      // Collects template handles that an entity of the model already uses.
      if (IsHandleCode(g.code) && taken.contains(ToHandle(g))) moved.emplace(ToHandle(g), 0);
    }
  });
  if (moved.empty()) return;
  // With colliding handles 0x10 and 0x11 and next at 0x40, they become 0x40 and 0x41, and next
  // ends at 0x42.
  for (auto& [from, to] : moved) to = next++;
  visit([&](Record& r) {
    if (r.type == "SECTION") return;  // the header's seed is set later
    for (Group& g : r.groups) {
      // Handle, pointer and owner (330) groups that name a moved handle are rewritten to its new
      // value.
      if (!IsHandleCode(g.code) && !IsPointerCode(g.code) && g.code != 330) continue;
      const auto found = moved.find(ToHandle(g));
      if (found != moved.end()) g.value = FormatHandle(found->second);
    }
  });
}

FileSource NewDrawingSource(const Drawing& drawing) {
  // Expands each "CODE=VALUE" of the template into the two lines "CODE" and "VALUE", so the
  // template is read by the same ReadDxf parser as a file.
  std::string text;
  std::size_t start = 0;
  while (start < kNewDrawing.size()) {
    // The template ends in a newline, so every line, including the last, finds one.
    const std::size_t end = kNewDrawing.find('\n', start);
    std::string_view line = kNewDrawing.substr(start, end - start);
    start = end + 1;
    while (!line.empty()) {
      const std::size_t bar = line.find('|');
      const std::string_view group = line.substr(0, bar);
      const std::size_t equals = group.find('=');
      text.append(group.substr(0, equals)).append("\n").append(group.substr(equals + 1)).append("\n");
      // Without another bar, this group was the last on the line.
      line = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
    }
  }
  std::istringstream in(text);
  FileSource source = *ReadDxf(in).source;
  // AC1021 for UTF-8 drawings, AC1015 otherwise.
  source.version = drawing.utf8 ? "AC1021" : "AC1015";
  source.encoding = TextEncoding(drawing.codePage, drawing.utf8);
  // The template's first section is HEADER, whose groups pair each variable name with its value in
  // the group that follows.
  std::vector<Group>& header = source.sections.front().head.groups;
  for (std::size_t i = 0; i + 1 < header.size(); ++i) {
    if (header[i].value == "$ACADVER") header[i + 1].value = source.version;
    // The code page name itself is encoded so that it is a valid value in the file.
    if (header[i].value == "$DWGCODEPAGE") header[i + 1].value = source.encoding.Encode(drawing.codePage);
    if (header[i].value == "$HANDSEED") header[i + 1].value = FormatHandle(drawing.nextHandle);
  }
  return source;
}

// Names that a new entity of a kind the model does not hold refers to: each needs an entry in
// its table. Extended data (from group 1001 on) counts only for application names.
struct References {
  // Each list holds a name once, compared ignoring case, spelled as first seen.
  std::vector<std::string> layers, styles, dimensionStyles, applications;

  static void Note(std::vector<std::string>& names, const std::string& name) {
    // Empty names need no table entry.
    if (name.empty()) return;
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return EqualsIgnoringCase(n, name); });
    if (!known) names.push_back(name);
  }

  // Only entities held as raw groups (OtherEntity) add styles, dimension styles and applications
  // here. Group 7 names a text style; group 3 names a dimension style only for the kinds listed.
  void NoteGroups(const Entity& entity) {
    static constexpr std::string_view kDimensionKinds[] = {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION",
                                                           "LEADER", "TOLERANCE"};
    const auto* other = std::get_if<OtherEntity>(&entity.shape);
    if (other == nullptr) return;
    const bool dimension = std::find(std::begin(kDimensionKinds), std::end(kDimensionKinds), entity.dxfType) !=
                           std::end(kDimensionKinds);
    bool xdata = false;
    for (const Group& g : other->groups) {
      // From the first 1001 on, every group is extended data; each 1001 still names an
      // application.
      xdata = xdata || g.code == 1001;
      if (g.code == 1001) Note(applications, g.value);
      if (xdata) continue;
      if (g.code == 7) Note(styles, g.value);
      if (g.code == 3 && dimension) Note(dimensionStyles, g.value);
    }
  }
};

class DxfWriter {
 public:
  DxfWriter(const Drawing& drawing, const FileSource& source, bool newDrawing)
      : drawing_(drawing), source_(source), newDrawing_(newDrawing) {
    // context_ is copied into every entity write. newHandle lets the entity codec draw handles
    // from the same allocator.
    context_.version = VersionNumber(source.version);
    context_.encoding = &source_.encoding;
    context_.handles = source.handles;
    context_.file = &source_;
    context_.newHandle = [this] { return NewHandle(); };
    // Must run before any NewHandle so that new handles avoid everything the file and the model
    // use.
    NoteTakenHandles();
  }

  std::string Write() {
    // Order matters. PlanBlocks reserves block record handles and lists new blocks. Writing the
    // other sections and MissingSections fills references_. TABLES then adds the entries those
    // need. HEADER comes last so $HANDSEED lies above every handle written.
    PlanBlocks();
    // Tables take entries for what blocks and entities need; the header the handle seed.
    std::vector<std::string> texts(source_.sections.size());
    for (std::size_t i = 0; i < source_.sections.size(); ++i) {
      const std::string& name = source_.sections[i].name;
      if (name != "TABLES" && name != "HEADER") texts[i] = SectionText(source_.sections[i]);
    }
    extra_ = MissingSections();
    for (std::size_t i = 0; i < source_.sections.size(); ++i) {
      if (source_.sections[i].name == "TABLES") texts[i] = SectionText(source_.sections[i]);
    }
    for (std::size_t i = 0; i < source_.sections.size(); ++i) {
      if (source_.sections[i].name == "HEADER") texts[i] = SectionText(source_.sections[i]);
    }
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      out += texts[i];
      // Blocks and entities the file had no section for go after its last section before OBJECTS.
      const bool beforeObjects = i + 1 < texts.size() && source_.sections[i + 1].name == "OBJECTS";
      // extra_ is emptied on use, so it is written once. With sections HEADER, TABLES and OBJECTS
      // it goes after TABLES; with no OBJECTS section it goes after the last section.
      if (beforeObjects || i + 1 == texts.size()) out += std::exchange(extra_, {});
    }
    AppendGroup(out, 0, "EOF");
    return out;
  }

 private:
  // record is the handle reserved for the block's BLOCK_RECORD entry, or 0 when none is written.
  struct NewBlock {
    const Block* block;
    std::uint64_t record = 0;
  };

  // Records the model has no handle of (vertices, table entries, block records) take the lowest
  // handles that nothing in the file or the model uses or points to, so that a drawing read back
  // keeps its next handle whenever there is room below it.
  std::uint64_t NewHandle() {
    while (taken_.contains(cursor_)) ++cursor_;
    taken_.insert(cursor_);
    return cursor_++;
  }

  void NoteTakenHandles() {
    const auto noteGroups = [&](const std::vector<Group>& groups) {
      for (const Group& g : groups) {
        if (IsHandleCode(g.code) || IsPointerCode(g.code)) {
          if (const std::optional<std::uint64_t> h = ParseHandle(Trimmed(g.value))) taken_.insert(*h);
        }
      }
    };
    const auto noteRecord = [&](const Record& r) { noteGroups(r.groups); };
    // Recurses through self into the attributes of inserts.
    const auto noteEntity = [&](const Entity& e, auto&& self) -> void {
      taken_.insert(e.handle);
      if (const auto* other = std::get_if<OtherEntity>(&e.shape)) noteGroups(other->groups);
      if (const auto* insert = std::get_if<Insert>(&e.shape)) {
        for (const Entity& a : insert->attributes) self(a, self);
      }
      // Only records read from this file are noted.
      if (e.source && e.source->file == &source_)
        std::for_each(e.source->records.begin(), e.source->records.end(), noteRecord);
    };
    for (const auto& [name, block] : drawing_.blocks) {
      for (const Entity& e : block.entities) noteEntity(e, noteEntity);
    }
    for (const Entity& e : drawing_.modelSpace) noteEntity(e, noteEntity);
    for (const SectionSource& section : source_.sections) {
      // The header's head holds variables; their handle-coded values, such as the $HANDSEED value,
      // name no record.
      if (section.name != "HEADER") noteRecord(section.head);
      std::for_each(section.records.begin(), section.records.end(), noteRecord);
      for (const TableSource& t : section.tables) {
        noteRecord(t.head);
        std::for_each(t.entries.begin(), t.entries.end(), noteRecord);
      }
      for (const BlockSource& b : section.blocks) {
        noteRecord(b.head);
        noteRecord(b.end);
        for (const Item& item : b.members) {
          if (const auto* r = std::get_if<Record>(&item)) noteRecord(*r);
        }
      }
      for (const Item& item : section.entities) {
        if (const auto* r = std::get_if<Record>(&item)) noteRecord(*r);
      }
    }
  }

  // ---- output

  void Put(std::string& out, const Record& record) {
    AppendGroup(out, 0, record.head.value);
    for (const Group& g : record.groups) {
      AppendGroup(out, g.code, g.value);
      // In an R12 dimension style, group 5 names the arrow block.
      if (IsHandleCode(g.code) && (g.code != 5 || record.type != "DIMSTYLE")) {
        highestWritten_ = std::max(highestWritten_, ParseHandle(Trimmed(g.value)).value_or(0));
      }
    }
  }

  std::string SectionText(const SectionSource& section) {
    std::string out;
    // A copy is patched so that source_ stays unchanged.
    if (section.name == "HEADER") {
      Record head = section.head;
      PatchHeader(head);
      Put(out, head);
    } else {
      Put(out, section.head);
    }
    for (const Record& r : section.records) Put(out, r);
    if (section.name == "TABLES") WriteTables(section, out);
    if (section.name == "BLOCKS") WriteBlocks(section, out);
    if (section.name == "ENTITIES") {
      WriteContainer(section.entities, drawing_.modelSpace, Index(section), -1, ModelSpaceRecord(), out);
    }
    Put(out, section.end);
    return out;
  }

  // `section` must be an element of source_.sections; its index is found by pointer difference.
  int Index(const SectionSource& section) const { return static_cast<int>(&section - source_.sections.data()); }

  const SectionSource* Find(std::string_view name) const {
    for (const SectionSource& s : source_.sections) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }

  // A file without a BLOCKS or ENTITIES section gets one when the model has something for it.
  std::string MissingSections() {
    std::string out;
    const auto open = [&](std::string_view name) {
      Record head;
      head.type = "SECTION";
      head.head = {0, "SECTION"};
      head.groups = {{2, std::string(name)}};
      Put(out, head);
    };
    const auto close = [&] {
      Record end;
      end.type = "ENDSEC";
      end.head = {0, "ENDSEC"};
      Put(out, end);
    };
    // Such sections are written as SECTION, their content and ENDSEC, placed by Write through
    // extra_. Entities go to the model space record as owner.
    if (Find("BLOCKS") == nullptr && !newBlocks_.empty()) {
      open("BLOCKS");
      WriteNewBlocks(out);
      close();
    }
    if (Find("ENTITIES") == nullptr && !drawing_.modelSpace.empty()) {
      open("ENTITIES");
      WriteContainer({}, drawing_.modelSpace, -1, -1, ModelSpaceRecord(), out);
      close();
    }
    return out;
  }

  // ---- entities

  // The model's entities of one container among the records kept there: each entity read
  // from the container goes where it stood, others after the one before them.
  void WriteContainer(const std::vector<Item>& items, const std::vector<Entity>& entities, int section, int block,
                      std::uint64_t owner, std::string& out) {
    // used keeps a second entity that claims the same slot from also being put there.
    std::vector<char> used(items.size(), 0);
    std::size_t flushed = 0;
    // Writes the kept records up to a slot. Slot items write nothing themselves, so an entity the
    // model dropped leaves no trace.
    const auto flush = [&](std::size_t to) {
      for (; flushed < to; ++flushed) {
        if (const auto* r = std::get_if<Record>(&items[flushed])) Put(out, *r);
      }
    };
    // With items [R0, S1, R2, S3] and entities E (slot 1), N (new) and F (slot 3), the output is
    // R0, E, N, R2, F. N follows E and gets the container as owner.
    for (const Entity& entity : entities) {
      const EntitySource* source = entity.source.get();
      const bool ours = source != nullptr && source->file == &source_;
      // A file with more than one ENTITIES section has each entity written in its own.
      if (ours && block == -1 && source->block == -1 && source->section != section) continue;
      const bool inPlace = ours && source->section == section && source->block == block &&
                           source->slot < items.size() && std::holds_alternative<Slot>(items[source->slot]) &&
                           used[source->slot] == 0;
      if (inPlace) {
        flush(source->slot);
        // max keeps flushed from moving back when a later entity names an earlier slot.
        flushed = std::max(flushed, source->slot + 1);
        used[source->slot] = 1;
      }
      // An entity where it stood keeps the owner it has; one put elsewhere gets its container.
      WriteOne(entity, inPlace ? 0 : owner, out);
    }
    flush(items.size());
  }

  // `owner` 0 keeps the owner the entity's record names.
  void WriteOne(const Entity& entity, std::uint64_t owner, std::string& out) {
    std::uint64_t handle = entity.handle;
    // A handle of 0, or one already written because the model repeats it, is replaced by a new
    // handle.
    if (handle == 0 || !written_.insert(handle).second) {
      handle = NewHandle();
      written_.insert(handle);
    }
    WriteContext context = context_;
    context.owner = owner;
    const EntitySource* source = entity.source && entity.source->file == &source_ ? entity.source.get() : nullptr;
    // Only entities not read from this file add style, dimension style and application references.
    // A layer counts when the entity is new or its layer differs from the one named by its first
    // record.
    if (source == nullptr) references_.NoteGroups(entity);
    if (source == nullptr || source->records.empty() ||
        LayerOf(source->records.front(), source_.encoding) != entity.layer) {
      References::Note(references_.layers, entity.layer);
    }
    for (const Record& r : WriteEntity(entity, handle, source, context)) Put(out, r);
  }

  // ---- blocks

  const BlockSource* KeptBlock(const std::string& name) const {
    for (const SectionSource& s : source_.sections) {
      for (const BlockSource& b : s.blocks) {
        // Blocks not modelled are written back as read, so only modelled ones count as kept.
        if (b.modelled && b.name == name) return &b;
      }
    }
    return nullptr;
  }

  void PlanBlocks() {
    for (const auto& [name, block] : drawing_.blocks) {
      if (KeptBlock(name) == nullptr) {
        // The record handle is reserved before anything is written, so the table entry and the
        // block head name the same one. Block records are reserved only for R13 and later files
        // with handles.
        newBlocks_.push_back({&block, context_.version >= kR13 && context_.handles ? NewHandle() : 0});
      }
    }
  }

  void WriteBlocks(const SectionSource& section, std::string& out) {
    for (std::size_t i = 0; i < section.blocks.size(); ++i) {
      const BlockSource& kept = section.blocks[i];
      const auto found = drawing_.blocks.find(kept.name);
      // A block the model does not hold goes back group for group.
      if (!kept.modelled) {
        Put(out, kept.head);
        for (const Item& item : kept.members) Put(out, std::get<Record>(item));
        Put(out, kept.end);
        continue;
      }
      if (found == drawing_.blocks.end()) continue;  // the model dropped it
      Record head = kept.head;
      // The kept head is patched in place (not fresh), and its entities take the block record
      // named by the head's 330 group as owner.
      PatchBlockHead(head, found->second, false, 0, 0);
      Put(out, head);
      WriteContainer(kept.members, found->second.entities, Index(section), static_cast<int>(i), BlockRecordOf(kept),
                     out);
      Put(out, kept.end);
    }
    // New blocks follow the kept ones.
    WriteNewBlocks(out);
  }

  void PatchBlockHead(Record& head, const Block& block, bool fresh, std::uint64_t handle, std::uint64_t owner) {
    FieldPatcher io(head, fresh, context_, owner, handle);
    // Only a fresh head gets its handle and owner groups set.
    if (fresh) {
      io.Handle(handle);
      io.Owner();
    }
    io.Subclass("AcDbEntity");
    io.Fixed(8, "0");
    io.Subclass("AcDbBlockBegin");
    io.Text(2, block.name, "", kRequired);
    // Flag 70 is "1" for names starting with '*', else "0". Group 3 repeats the name, encoded.
    io.Fixed(70, block.name.starts_with("*") ? "1" : "0");
    io.Point(10, block.basePoint, {}, kRequired);
    io.Fixed(3, source_.encoding.Encode(block.name));
    io.Fixed(1, "");
  }

  void WriteNewBlocks(std::string& out) {
    for (const NewBlock& nb : newBlocks_) {
      // BLOCK and ENDBLK each take a new handle when the file has handles. Both are owned by the
      // reserved record, which is 0 when none was reserved.
      const std::uint64_t handle = context_.handles ? NewHandle() : 0;
      Record head;
      head.type = "BLOCK";
      head.head = {0, "BLOCK"};
      PatchBlockHead(head, *nb.block, true, handle, nb.record);
      Put(out, head);
      // Block index -2 matches no read block, so every entity here gets nb.record as owner.
      WriteContainer({}, nb.block->entities, -1, -2, nb.record, out);  // nothing stood there
      Record end;
      end.type = "ENDBLK";
      end.head = {0, "ENDBLK"};
      FieldPatcher io(end, true, context_, nb.record, context_.handles ? NewHandle() : 0);
      io.Handle(0);
      io.Owner();
      io.Subclass("AcDbEntity");
      io.Fixed(8, "0");
      io.Subclass("AcDbBlockEnd");
      Put(out, end);
    }
  }

  // ---- owners

  const TableSource* Table(std::string_view name) const {
    // The first table of that name in any section.
    for (const SectionSource& s : source_.sections) {
      for (const TableSource& t : s.tables) {
        if (t.name == name) return &t;
      }
    }
    return nullptr;
  }

  // The first handle group's value; 0 when there is none or it does not parse.
  static std::uint64_t HandleOf(const Record& record) {
    for (const Group& g : record.groups) {
      if (IsHandleCode(g.code)) return ParseHandle(Trimmed(g.value)).value_or(0);
    }
    return 0;
  }

  std::string NameOf(const Record& record) const {
    for (const Group& g : record.groups) {
      // The name in group 2, decoded to UTF-8.
      if (g.code == 2) return ToText(g, source_.encoding);
    }
    return {};
  }

  // 0 when the file has no BLOCK_RECORD table or no *Model_Space entry.
  std::uint64_t ModelSpaceRecord() const {
    if (const TableSource* records = Table("BLOCK_RECORD")) {
      for (const Record& r : records->entries) {
        if (EqualsIgnoringCase(NameOf(r), "*Model_Space")) return HandleOf(r);
      }
    }
    return 0;
  }

  static std::uint64_t BlockRecordOf(const BlockSource& kept) {
    for (const Group& g : kept.head.groups) {
      // The 330 group of a BLOCK head names its block record.
      if (g.code == 330) return ParseHandle(Trimmed(g.value)).value_or(0);
    }
    return 0;
  }

  // ---- tables

  struct Entry {
    std::string name;
    std::vector<Group> groups;  // after the name and flags
    std::uint64_t handle = 0;   // given already (block records), or 0
  };

  void WriteTables(const SectionSource& section, std::string& out) {
    // Each table the file has is taken out of wanted, so what remains afterwards is tables the
    // file lacks. A wanted entry already present, compared ignoring case, is not added again.
    std::map<std::string, std::vector<Entry>> wanted = WantedEntries();
    for (const TableSource& table : section.tables) {
      std::vector<Entry> added;
      const auto want = wanted.find(table.name);
      if (want != wanted.end()) {
        for (Entry& entry : want->second) {
          const bool present = std::any_of(table.entries.begin(), table.entries.end(),
                                           [&](const Record& r) { return EqualsIgnoringCase(NameOf(r), entry.name); });
          if (!present) added.push_back(std::move(entry));
        }
        wanted.erase(want);
      }
      WriteTable(table, added, out);
    }
    // Tables the file lacks, when something needs them.
    for (auto& [name, entries] : wanted) {
      // No BLOCK_RECORD table is created for a file without one.
      if (entries.empty() || name == "BLOCK_RECORD") continue;
      TableSource table;
      table.name = name;
      table.head.type = "TABLE";
      table.head.head = {0, "TABLE"};
      table.head.groups = {{2, name}};
      // The new table head gets 2, then 5 when the file has handles, then 330 and AcDbSymbolTable
      // for R13 and later, then 70.
      if (context_.handles) table.head.groups.push_back({5, FormatHandle(NewHandle())});
      if (context_.version >= kR13) {
        table.head.groups.insert(table.head.groups.end(), {{330, "0"}, {100, "AcDbSymbolTable"}});
      }
      table.head.groups.push_back({70, "0"});
      table.end.type = "ENDTAB";
      table.end.head = {0, "ENDTAB"};
      WriteTable(table, entries, out);
    }
  }

  void WriteTable(const TableSource& table, const std::vector<Entry>& added, std::string& out) {
    Record head = table.head;
    if (!added.empty()) {
      for (Group& g : head.groups) {
        const auto count = static_cast<std::int64_t>(table.entries.size() + added.size());
        // Group 70 is raised to at least the total entry count: 70=1 with two entries read and one
        // added becomes 3. A larger value read stays.
        if (g.code == 70) g.value = std::to_string(std::max(ParseInteger(Trimmed(g.value)).value_or(0), count));
      }
    }
    Put(out, head);
    // The table's handle is the owner of patched and added entries.
    const std::uint64_t tableHandle = HandleOf(table.head);
    for (const Record& entry : table.entries) {
      // Only LAYER entries are patched; others go as read.
      if (table.name != "LAYER") {
        Put(out, entry);
        continue;
      }
      Record patched = entry;
      PatchLayer(patched, tableHandle);
      Put(out, patched);
    }
    for (const Entry& entry : added) Put(out, NewEntry(table.name, entry, tableHandle));
    Put(out, table.end);
  }

  // A layer's colour as the model has it.
  void PatchLayer(Record& entry, std::uint64_t table) {
    const std::string name = NameOf(entry);
    const auto layer = std::find_if(drawing_.layers.begin(), drawing_.layers.end(),
                                    [&](const Layer& l) { return l.name == name; });
    // Layers the model does not hold are left as read.
    if (layer == drawing_.layers.end()) return;
    FieldPatcher io(entry, false, context_, table, 0);
    io.Int(62, layer->color, 7);
  }

  Record NewEntry(const std::string& table, const Entry& entry, std::uint64_t tableHandle) {
    static const std::map<std::string, std::string, std::less<>> kSubclasses = {
        {"LAYER", "AcDbLayerTableRecord"},       {"LTYPE", "AcDbLinetypeTableRecord"},
        {"STYLE", "AcDbTextStyleTableRecord"},   {"APPID", "AcDbRegAppTableRecord"},
        {"DIMSTYLE", "AcDbDimStyleTableRecord"}, {"BLOCK_RECORD", "AcDbBlockTableRecord"}};
    Record record;
    record.type = table;
    record.head = {0, table};
    // Owner and subclass markers are written only for R13 and later.
    const bool markers = context_.version >= kR13;
    if (context_.handles) {
      record.groups.push_back(
          {table == "DIMSTYLE" ? 105 : 5, FormatHandle(entry.handle != 0 ? entry.handle : NewHandle())});
    }
    if (markers) {
      record.groups.insert(record.groups.end(), {{330, FormatHandle(tableHandle)}, {100, "AcDbSymbolTableRecord"}});
      const auto subclass = kSubclasses.find(table);
      if (subclass != kSubclasses.end()) record.groups.push_back({100, subclass->second});
    }
    record.groups.push_back({2, source_.encoding.Encode(entry.name)});
    // Block records get no flags group.
    if (table != "BLOCK_RECORD") record.groups.push_back({70, "0"});
    record.groups.insert(record.groups.end(), entry.groups.begin(), entry.groups.end());
    return record;
  }

  // Entries that new entities, new blocks and the model's layers need.
  std::map<std::string, std::vector<Entry>> WantedEntries() {
    std::map<std::string, std::vector<Entry>> wanted;
    std::vector<std::string> layers;
    // For a new drawing every model layer is wanted, since the template holds only layer "0";
    // entries already present are dropped in WriteTables.
    if (newDrawing_) {
      for (const Layer& layer : drawing_.layers) References::Note(layers, layer.name);
    }
    for (const std::string& name : references_.layers) References::Note(layers, name);
    // A new layer's linetype must resolve too.
    const TableSource* layerTable = Table("LAYER");
    // New layers name Continuous in group 6, so that linetype is wanted whenever some layer is
    // missing from the file, or the file has no LAYER table.
    const bool anyLayer = std::any_of(layers.begin(), layers.end(), [&](const std::string& name) {
      return layerTable == nullptr ||
             std::none_of(layerTable->entries.begin(), layerTable->entries.end(),
                          [&](const Record& r) { return EqualsIgnoringCase(NameOf(r), name); });
    });
    for (const std::string& name : layers) {
      const auto layer = std::find_if(drawing_.layers.begin(), drawing_.layers.end(),
                                      [&](const Layer& l) { return l.name == name; });
      // A referenced name that is not a model layer gets colour 7.
      const int color = layer != drawing_.layers.end() ? layer->color : 7;
      wanted["LAYER"].push_back({name, {{62, std::to_string(color)}, {6, "Continuous"}}});
    }
    if (anyLayer) wanted["LTYPE"].push_back({"Continuous", {{3, "Solid line"}, {72, "65"}, {73, "0"}, {40, "0"}}});
    for (const std::string& name : references_.styles) {
      wanted["STYLE"].push_back({name, {{40, "0"}, {41, "1"}, {50, "0"}, {71, "0"}, {42, "2.5"}, {3, "txt"}, {4, ""}}});
    }
    for (const std::string& name : references_.dimensionStyles) wanted["DIMSTYLE"].push_back({name, {}});
    for (const std::string& name : references_.applications) wanted["APPID"].push_back({name, {}});
    for (const NewBlock& nb : newBlocks_) {
      // Only blocks with a reserved record handle need an entry.
      if (nb.record != 0) wanted["BLOCK_RECORD"].push_back({nb.block->name, {}, nb.record});
    }
    return wanted;
  }

  // ---- header

  void PatchHeader(Record& head) {
    // The seed is only raised. With 0x2F as the highest handle written, a seed of 0x40 stays and a
    // seed of 0x20 becomes 0x30.
    const std::uint64_t needed = highestWritten_ + 1;
    std::vector<Group>& groups = head.groups;
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
      // The name must be followed by its value, not by the next variable.
      if (groups[i].code == 9 && groups[i + 1].code != 9 && Trimmed(groups[i].value) == "$HANDSEED") {
        if (ParseHandle(Trimmed(groups[i + 1].value)).value_or(0) < needed) groups[i + 1].value = FormatHandle(needed);
        return;
      }
    }
    // A file without handles gets no seed.
    if (context_.handles) groups.insert(groups.end(), {{9, "$HANDSEED"}, {5, FormatHandle(needed)}});
  }

  const Drawing& drawing_;
  const FileSource& source_;
  bool newDrawing_;
  WriteContext context_;
  // Holds 0 from the start so that 0 is never handed out.
  std::set<std::uint64_t> taken_{0};
  std::uint64_t cursor_ = 1;
  // Highest handle written so far; PatchHeader sets the seed one above it.
  std::uint64_t highestWritten_ = 0;
  // Entity handles already written, used to catch repeats.
  std::set<std::uint64_t> written_;
  std::vector<NewBlock> newBlocks_;
  References references_;
  // BLOCKS and ENTITIES sections the file lacked, waiting for their place in Write.
  std::string extra_;
};

}  // namespace
}  // namespace dxf

void WriteDxf(const Drawing& drawing, std::ostream& out) {
  // A drawing read from a file is written over that file's records.
  if (drawing.source) {
    out << dxf::DxfWriter(drawing, *drawing.source, false).Write();
    return;
  }
  dxf::FileSource source = dxf::NewDrawingSource(drawing);
  // Handles of the model's top-level entities, which template records must not reuse.
  std::set<std::uint64_t> taken;
  const auto note = [&](const Entity& e) { taken.insert(e.handle); };
  for (const auto& [name, block] : drawing.blocks) std::for_each(block.entities.begin(), block.entities.end(), note);
  std::for_each(drawing.modelSpace.begin(), drawing.modelSpace.end(), note);
  // Template handles that collide move to one past the highest entity handle, or to nextHandle if
  // that is larger: with entities at 0x10 to 0x20 and nextHandle 0x1A, they move from 0x21 on.
  std::uint64_t next = std::max(drawing.nextHandle, taken.empty() ? 0 : *taken.rbegin() + 1);
  dxf::MoveHandles(source, taken, next);
  out << dxf::DxfWriter(drawing, source, true).Write();
}

void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path) {
  // The whole text is built first, so ReplaceFileContents receives it only once it is complete.
  std::ostringstream text;
  WriteDxf(drawing, text);
  ReplaceFileContents(path, text.str());
}

}  // namespace zelm::simcad
