// Writing R2000 (AC1015) DXF, or R2007 (AC1021) for drawings that hold UTF-8: the header, the
// tables every R2000 reader expects, the blocks, the entities with their subclass markers and
// owners, and the root dictionary. Text styles,
// dimension styles and applications that kept entities name get plain table entries, so that
// the names resolve; their original settings are not part of the model.

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <stdexcept>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/group_writer.h"
#include "simcad/dxf/numbers.h"

namespace zelm::simcad {
namespace dxf {
namespace {

constexpr int kBlockAnonymous = 1;
constexpr int kPolylineClosed = 1;
constexpr int kPolyline3d = 8;
constexpr int kVertex3dPolyline = 32;
constexpr int kLwPolylineClosed = 1;

// Handles for what the writer adds around the entities (tables, block records, vertices):
// the lowest numbers that no entity uses and no kept group points to, so that a drawing read
// back keeps its nextHandle whenever there is room below it.
class HandleAllocator {
 public:
  explicit HandleAllocator(const Drawing& drawing) : nextHandle_(drawing.nextHandle) {
    auto note = [&](const Entity& entity) {
      taken_.insert(entity.handle);
      highestEntity_ = std::max(highestEntity_, entity.handle);
      if (const auto* other = std::get_if<OtherEntity>(&entity.shape)) NotePointers(*other);
    };
    for (const auto& [name, block] : drawing.blocks) std::for_each(block.entities.begin(), block.entities.end(), note);
    std::for_each(drawing.modelSpace.begin(), drawing.modelSpace.end(), note);
  }

  std::uint64_t Next() {
    while (taken_.contains(cursor_)) ++cursor_;
    return cursor_++;
  }

  // The entity's own handle, or a fresh one when it has none or an earlier entity had it.
  std::uint64_t ForEntity(const Entity& entity) {
    if (entity.handle != 0 && written_.insert(entity.handle).second) return entity.handle;
    return Next();
  }

  std::uint64_t Seed() const { return std::max({nextHandle_, highestEntity_ + 1, cursor_}); }

 private:
  void NotePointers(const OtherEntity& other) {
    for (const auto& [code, value] : other.groups) {
      if (code == 5 || code == 105 || KindOfCode(code) != ValueKind::kHandle) continue;
      if (const std::optional<std::uint64_t> handle = ParseHandle(value)) taken_.insert(*handle);
    }
  }

  std::set<std::uint64_t> taken_{0};
  std::set<std::uint64_t> written_;
  std::uint64_t cursor_ = 1;
  std::uint64_t nextHandle_;
  std::uint64_t highestEntity_ = 0;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Names that kept groups refer to, after `first`: each needs an entry in its table. A group
// counts when `refers` says so for the entity's type and the group's code; extended data
// (from group 1001 on) counts only for application names.
std::vector<std::string> ReferencedNames(const Drawing& drawing, std::string first,
                                         bool (*refers)(std::string_view type, int code)) {
  std::vector<std::string> names{std::move(first)};
  auto note = [&](const Entity& entity) {
    const auto* other = std::get_if<OtherEntity>(&entity.shape);
    if (other == nullptr) return;
    bool inXdata = false;
    for (const auto& group : other->groups) {
      inXdata = inXdata || group.first == 1001;
      if (!refers(entity.dxfType, group.first) || (inXdata && group.first != 1001)) continue;
      const bool known = std::any_of(names.begin(), names.end(),
                                     [&](const std::string& n) { return EqualsIgnoringCase(n, group.second); });
      if (!known && !group.second.empty()) names.push_back(group.second);
    }
  };
  for (const auto& [name, block] : drawing.blocks) std::for_each(block.entities.begin(), block.entities.end(), note);
  std::for_each(drawing.modelSpace.begin(), drawing.modelSpace.end(), note);
  return names;
}

bool NamesApplication(std::string_view, int code) { return code == 1001; }

bool NamesTextStyle(std::string_view, int code) { return code == 7; }

bool NamesDimensionStyle(std::string_view type, int code) {
  static constexpr std::string_view kKinds[] = {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER",
                                                "TOLERANCE"};
  return code == 3 && std::find(std::begin(kKinds), std::end(kKinds), type) != std::end(kKinds);
}

// Where 39 and 210 go back into kept groups: the end of the kind's first subclass, before
// extended data and before sequence members.
std::size_t CommonGroupsPosition(const std::vector<std::pair<int, std::string>>& groups) {
  int subclasses = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int code = groups[i].first;
    if (code == 100 && ++subclasses == 2) return i;
    if (code == 1001 || code == 0) return i;
  }
  return groups.size();
}

class DxfWriter {
 public:
  DxfWriter(const Drawing& drawing, const TextEncoding& encoding, std::ostream& body)
      : drawing_(drawing), handles_(drawing), out_(body, encoding) {}

  // Writes everything after the header; the header needs the handle seed known only then.
  void WriteBody() {
    AllocateStructure();
    Section("CLASSES", [] {});
    Section("TABLES", [&] { WriteTables(); });
    Section("BLOCKS", [&] { WriteBlocks(); });
    Section("ENTITIES", [&] {
      for (const Entity& entity : drawing_.modelSpace) WriteEntity(entity, modelSpaceRecord_);
    });
    Section("OBJECTS", [&] { WriteObjects(); });
    out_.Raw(0, "EOF");
  }

  std::uint64_t Seed() const { return handles_.Seed(); }

 private:
  struct TableHandles {
    std::uint64_t vport, ltype, layer, style, view, ucs, appid, dimstyle, blockRecord;
  };

  template <typename Body>
  void Section(std::string_view name, Body body) {
    out_.Raw(0, "SECTION");
    out_.Raw(2, name);
    body();
    out_.Raw(0, "ENDSEC");
  }

  void AllocateStructure() {
    tables_ = {handles_.Next(), handles_.Next(), handles_.Next(), handles_.Next(), handles_.Next(),
               handles_.Next(), handles_.Next(), handles_.Next(), handles_.Next()};
    modelSpaceRecord_ = handles_.Next();
    paperSpaceRecord_ = handles_.Next();
    for (const auto& [name, block] : drawing_.blocks) blockRecords_[name] = handles_.Next();
    rootDictionary_ = handles_.Next();
    groupDictionary_ = handles_.Next();
  }

  // ---- tables ----

  void TableStart(std::string_view name, std::uint64_t handle, std::size_t count) {
    out_.Raw(0, "TABLE");
    out_.Raw(2, name);
    out_.Handle(5, handle);
    out_.Handle(330, 0);
    out_.Raw(100, "AcDbSymbolTable");
    out_.Integer(70, static_cast<std::int64_t>(count));
  }

  void EntryStart(std::string_view type, std::uint64_t table, std::string_view subclass, std::string_view name,
                  int handleCode = 5) {
    out_.Raw(0, type);
    out_.Handle(handleCode, handles_.Next());
    out_.Handle(330, table);
    out_.Raw(100, "AcDbSymbolTableRecord");
    out_.Raw(100, subclass);
    out_.Text(2, name);
    out_.Integer(70, 0);
  }

  void WriteTables() {
    WriteViewportTable();
    WriteLinetypeTable();
    WriteLayerTable();
    WriteStyleTable();
    TableStart("VIEW", tables_.view, 0);
    out_.Raw(0, "ENDTAB");
    TableStart("UCS", tables_.ucs, 0);
    out_.Raw(0, "ENDTAB");
    WriteAppidTable();
    WriteDimstyleTable();
    WriteBlockRecordTable();
  }

  void WriteViewportTable() {
    TableStart("VPORT", tables_.vport, 1);
    EntryStart("VPORT", tables_.vport, "AcDbViewportTableRecord", "*Active");
    out_.Point(10, {0.0, 0.0, 0.0});  // lower left and upper right of the viewport
    out_.Number(11, 1.0);
    out_.Number(21, 1.0);
    out_.Number(12, 0.0);  // view centre
    out_.Number(22, 0.0);
    out_.Number(40, 100.0);  // view height
    out_.Number(41, 1.5);    // aspect ratio
    out_.Raw(0, "ENDTAB");
  }

  void WriteLinetypeTable() {
    TableStart("LTYPE", tables_.ltype, 3);
    for (const std::string_view name : {"ByBlock", "ByLayer", "Continuous"}) {
      EntryStart("LTYPE", tables_.ltype, "AcDbLinetypeTableRecord", name);
      out_.Raw(3, name == "Continuous" ? "Solid line" : "");
      out_.Integer(72, 65);  // alignment 'A'
      out_.Integer(73, 0);
      out_.Number(40, 0.0);
    }
    out_.Raw(0, "ENDTAB");
  }

  void WriteLayerTable() {
    TableStart("LAYER", tables_.layer, drawing_.layers.size());
    for (const Layer& layer : drawing_.layers) {
      EntryStart("LAYER", tables_.layer, "AcDbLayerTableRecord", layer.name);
      out_.Integer(62, layer.color);
      out_.Raw(6, "Continuous");
    }
    out_.Raw(0, "ENDTAB");
  }

  void WriteStyleTable() {
    const std::vector<std::string> names = ReferencedNames(drawing_, "Standard", NamesTextStyle);
    TableStart("STYLE", tables_.style, names.size());
    for (const std::string& name : names) {
      EntryStart("STYLE", tables_.style, "AcDbTextStyleTableRecord", name);
      out_.Number(40, 0.0);
      out_.Number(41, 1.0);
      out_.Number(50, 0.0);
      out_.Integer(71, 0);
      out_.Number(42, 2.5);
      out_.Raw(3, "txt");
      out_.Raw(4, "");
    }
    out_.Raw(0, "ENDTAB");
  }

  void WriteAppidTable() {
    const std::vector<std::string> names = ReferencedNames(drawing_, "ACAD", NamesApplication);
    TableStart("APPID", tables_.appid, names.size());
    for (const std::string& name : names) {
      EntryStart("APPID", tables_.appid, "AcDbRegAppTableRecord", name);
    }
    out_.Raw(0, "ENDTAB");
  }

  void WriteDimstyleTable() {
    const std::vector<std::string> names = ReferencedNames(drawing_, "Standard", NamesDimensionStyle);
    TableStart("DIMSTYLE", tables_.dimstyle, names.size());
    out_.Raw(100, "AcDbDimStyleTable");
    for (const std::string& name : names) {
      EntryStart("DIMSTYLE", tables_.dimstyle, "AcDbDimStyleTableRecord", name, 105);
    }
    out_.Raw(0, "ENDTAB");
  }

  void WriteBlockRecordTable() {
    TableStart("BLOCK_RECORD", tables_.blockRecord, 2 + drawing_.blocks.size());
    BlockRecord("*Model_Space", modelSpaceRecord_);
    BlockRecord("*Paper_Space", paperSpaceRecord_);
    for (const auto& [name, block] : drawing_.blocks) BlockRecord(name, blockRecords_.at(name));
    out_.Raw(0, "ENDTAB");
  }

  void BlockRecord(std::string_view name, std::uint64_t handle) {
    out_.Raw(0, "BLOCK_RECORD");
    out_.Handle(5, handle);
    out_.Handle(330, tables_.blockRecord);
    out_.Raw(100, "AcDbSymbolTableRecord");
    out_.Raw(100, "AcDbBlockTableRecord");
    out_.Text(2, name);
  }

  // ---- blocks ----

  void WriteBlocks() {
    BlockStart("*Model_Space", {}, modelSpaceRecord_, false);
    BlockEnd(modelSpaceRecord_, false);
    BlockStart("*Paper_Space", {}, paperSpaceRecord_, true);
    BlockEnd(paperSpaceRecord_, true);
    for (const auto& [name, block] : drawing_.blocks) {
      const std::uint64_t record = blockRecords_.at(name);
      BlockStart(name, block.basePoint, record, false);
      for (const Entity& entity : block.entities) WriteEntity(entity, record);
      BlockEnd(record, false);
    }
  }

  void BlockStart(std::string_view name, const Vec3& base, std::uint64_t record, bool paperSpace) {
    out_.Raw(0, "BLOCK");
    out_.Handle(5, handles_.Next());
    out_.Handle(330, record);
    out_.Raw(100, "AcDbEntity");
    if (paperSpace) out_.Integer(67, 1);
    out_.Raw(8, "0");
    out_.Raw(100, "AcDbBlockBegin");
    out_.Text(2, name);
    out_.Integer(70, name.starts_with("*") && name != "*Model_Space" && name != "*Paper_Space" ? kBlockAnonymous : 0);
    out_.Point(10, base);
    out_.Text(3, name);
    out_.Raw(1, "");
  }

  void BlockEnd(std::uint64_t record, bool paperSpace) {
    out_.Raw(0, "ENDBLK");
    out_.Handle(5, handles_.Next());
    out_.Handle(330, record);
    out_.Raw(100, "AcDbEntity");
    if (paperSpace) out_.Integer(67, 1);
    out_.Raw(8, "0");
    out_.Raw(100, "AcDbBlockEnd");
  }

  // ---- entities ----

  void WriteEntity(const Entity& entity, std::uint64_t owner) {
    const std::uint64_t handle = handles_.ForEntity(entity);
    std::visit([&](const auto& shape) { WriteShape(entity, handle, owner, shape); }, entity.shape);
  }

  void EntityStart(std::string_view type, const Entity& entity, std::uint64_t handle, std::uint64_t owner) {
    out_.Raw(0, type);
    out_.Handle(5, handle);
    out_.Handle(330, owner);
    out_.Raw(100, "AcDbEntity");
    out_.Text(8, entity.layer);
    if (entity.color != 256) out_.Integer(62, entity.color);
  }

  void Thickness(const Entity& entity) {
    if (entity.thickness != 0.0) out_.Number(39, entity.thickness);
  }

  void Normal(const Entity& entity) {
    if (entity.normal != kWorldZ) out_.Point(210, entity.normal);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Line& line) {
    EntityStart("LINE", e, handle, owner);
    out_.Raw(100, "AcDbLine");
    Thickness(e);
    out_.Point(10, line.start);
    out_.Point(11, line.end);
    Normal(e);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Circle& circle) {
    EntityStart("CIRCLE", e, handle, owner);
    out_.Raw(100, "AcDbCircle");
    Thickness(e);
    out_.Point(10, circle.center);
    out_.Number(40, circle.radius);
    Normal(e);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Arc& arc) {
    EntityStart("ARC", e, handle, owner);
    out_.Raw(100, "AcDbCircle");
    Thickness(e);
    out_.Point(10, arc.center);
    out_.Number(40, arc.radius);
    Normal(e);
    out_.Raw(100, "AcDbArc");
    out_.Angle(50, arc.startAngle);
    out_.Angle(51, arc.endAngle);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Ellipse& ellipse) {
    EntityStart("ELLIPSE", e, handle, owner);
    out_.Raw(100, "AcDbEllipse");
    out_.Point(10, ellipse.center);
    out_.Point(11, ellipse.majorAxis);
    Normal(e);
    out_.Number(40, ellipse.ratio);
    out_.Number(41, ellipse.startParam);
    out_.Number(42, ellipse.endParam);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const LwPolyline& polyline) {
    EntityStart("LWPOLYLINE", e, handle, owner);
    out_.Raw(100, "AcDbPolyline");
    out_.Integer(90, static_cast<std::int64_t>(polyline.vertices.size()));
    out_.Integer(70, polyline.closed ? kLwPolylineClosed : 0);
    if (polyline.constantWidth != 0.0) out_.Number(43, polyline.constantWidth);
    if (polyline.elevation != 0.0) out_.Number(38, polyline.elevation);
    Thickness(e);
    for (const LwVertex& vertex : polyline.vertices) {
      out_.Number(10, vertex.x);
      out_.Number(20, vertex.y);
      if (vertex.startWidth != 0.0) out_.Number(40, vertex.startWidth);
      if (vertex.endWidth != 0.0) out_.Number(41, vertex.endWidth);
      if (vertex.bulge != 0.0) out_.Number(42, vertex.bulge);
    }
    Normal(e);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Polyline& polyline) {
    EntityStart("POLYLINE", e, handle, owner);
    out_.Raw(100, polyline.is3d ? "AcDb3dPolyline" : "AcDb2dPolyline");
    out_.Integer(66, 1);
    out_.Point(10, {0.0, 0.0, polyline.elevation});
    Thickness(e);
    out_.Integer(70, (polyline.closed ? kPolylineClosed : 0) | (polyline.is3d ? kPolyline3d : 0));
    Normal(e);
    for (const PolyVertex& vertex : polyline.vertices) {
      out_.Raw(0, "VERTEX");
      out_.Handle(5, handles_.Next());
      out_.Handle(330, handle);
      out_.Raw(100, "AcDbEntity");
      out_.Text(8, e.layer);
      out_.Raw(100, "AcDbVertex");
      out_.Raw(100, polyline.is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
      out_.Point(10, vertex.point);
      if (vertex.bulge != 0.0) out_.Number(42, vertex.bulge);
      out_.Integer(70, polyline.is3d ? kVertex3dPolyline : 0);
    }
    SequenceEnd(e, handle);
  }

  void SequenceEnd(const Entity& e, std::uint64_t owner) {
    out_.Raw(0, "SEQEND");
    out_.Handle(5, handles_.Next());
    out_.Handle(330, owner);
    out_.Raw(100, "AcDbEntity");
    out_.Text(8, e.layer);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Insert& insert) {
    EntityStart("INSERT", e, handle, owner);
    out_.Raw(100, "AcDbBlockReference");
    out_.Text(2, insert.blockName);
    out_.Point(10, insert.position);
    if (insert.scale.x != 1.0) out_.Number(41, insert.scale.x);
    if (insert.scale.y != 1.0) out_.Number(42, insert.scale.y);
    if (insert.scale.z != 1.0) out_.Number(43, insert.scale.z);
    if (insert.rotation != 0.0) out_.Angle(50, insert.rotation);
    Normal(e);
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Text& text) {
    EntityStart("TEXT", e, handle, owner);
    out_.Raw(100, "AcDbText");
    Thickness(e);
    out_.Point(10, text.position);
    out_.Number(40, text.height);
    out_.Text(1, text.value);
    if (text.rotation != 0.0) out_.Angle(50, text.rotation);
    Normal(e);
    out_.Raw(100, "AcDbText");
  }

  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const Point& point) {
    EntityStart("POINT", e, handle, owner);
    out_.Raw(100, "AcDbPoint");
    out_.Point(10, point.position);
    Thickness(e);
    Normal(e);
  }

  // Kept kinds go back with their own groups; the common groups the reader took out are put
  // where the kind has them, and sequence members get fresh handles with the entity as owner.
  void WriteShape(const Entity& e, std::uint64_t handle, std::uint64_t owner, const OtherEntity& other) {
    if (e.dxfType.empty()) {
      throw std::invalid_argument("an entity of an unknown kind has no DXF type to write");
    }
    EntityStart(e.dxfType, e, handle, owner);
    const std::size_t commonAt = CommonGroupsPosition(other.groups);
    for (std::size_t i = 0; i <= other.groups.size(); ++i) {
      if (i == commonAt) {
        Thickness(e);
        Normal(e);
      }
      if (i == other.groups.size()) break;
      const auto& [code, value] = other.groups[i];
      if (code == 0) {
        out_.Raw(0, value);
        out_.Handle(5, handles_.Next());
        out_.Handle(330, handle);
      } else if (KindOfCode(code) == ValueKind::kText) {
        out_.Text(code, value);
      } else {
        out_.Raw(code, value);
      }
    }
  }

  // ---- objects ----

  void WriteObjects() {
    out_.Raw(0, "DICTIONARY");
    out_.Handle(5, rootDictionary_);
    out_.Handle(330, 0);
    out_.Raw(100, "AcDbDictionary");
    out_.Integer(281, 1);
    out_.Raw(3, "ACAD_GROUP");
    out_.Handle(350, groupDictionary_);
    out_.Raw(0, "DICTIONARY");
    out_.Handle(5, groupDictionary_);
    out_.Handle(330, rootDictionary_);
    out_.Raw(100, "AcDbDictionary");
    out_.Integer(281, 1);
  }

  const Drawing& drawing_;
  HandleAllocator handles_;
  GroupWriter out_;
  TableHandles tables_{};
  std::uint64_t modelSpaceRecord_ = 0;
  std::uint64_t paperSpaceRecord_ = 0;
  std::map<std::string, std::uint64_t> blockRecords_;
  std::uint64_t rootDictionary_ = 0;
  std::uint64_t groupDictionary_ = 0;
};

void WriteHeader(GroupWriter& out, const Drawing& drawing, std::uint64_t seed) {
  out.Raw(0, "SECTION");
  out.Raw(2, "HEADER");
  out.Raw(9, "$ACADVER");
  out.Raw(1, drawing.utf8 ? "AC1021" : "AC1015");
  out.Raw(9, "$DWGCODEPAGE");
  out.Text(3, drawing.codePage);
  out.Raw(9, "$INSBASE");
  out.Point(10, {});
  out.Raw(9, "$HANDSEED");
  out.Handle(5, seed);
  out.Raw(0, "ENDSEC");
}

}  // namespace
}  // namespace dxf

void WriteDxf(const Drawing& drawing, std::ostream& out) {
  const dxf::TextEncoding encoding(drawing.codePage, drawing.utf8);
  std::ostringstream body;
  dxf::DxfWriter writer(drawing, encoding, body);
  writer.WriteBody();
  dxf::GroupWriter header(out, encoding);
  dxf::WriteHeader(header, drawing, writer.Seed());
  out << body.str();
}

void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path) {
  std::ostringstream text;
  WriteDxf(drawing, text);
  ReplaceFileContents(path, text.str());
}

}  // namespace zelm::simcad
