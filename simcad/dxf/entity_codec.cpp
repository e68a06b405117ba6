#include "simcad/dxf/entity_codec.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/fields.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/numbers.h"

namespace zelm::simcad::dxf {
namespace {

constexpr int kPolylineClosed = 1;
constexpr int kPolyline3d = 8;
constexpr int kPolygonMesh = 16;
constexpr int kPolyfaceMesh = 64;
constexpr int kVertexSplineFrame = 16;
constexpr int kLwPolylineClosed = 1;
constexpr int kAttributeFollows = 66;
constexpr double kFullTurn = 6.283185307179586;

// The subclass of a kind the model does not hold, for a record that came without markers
// where its version needs them; the markers go in front of the kind's first group.
std::optional<std::string_view> KindSubclass(std::string_view type) {
  if (type == "SOLID" || type == "TRACE") return "AcDbTrace";
  if (type == "3DFACE") return "AcDbFace";
  if (type == "SHAPE") return "AcDbShape";
  if (type == "SPLINE") return "AcDbSpline";
  if (type == "MTEXT") return "AcDbMText";
  if (type == "RAY") return "AcDbRay";
  if (type == "XLINE") return "AcDbXline";
  return std::nullopt;
}

// ---- the codecs: one function per kind, for the reader and the patcher alike

template <typename Io, typename E>
void CommonFields(Io& io, E& e) {
  io.Handle(e.handle);
  io.Owner();
  io.Subclass("AcDbEntity");
  io.Text(8, e.layer, "0", kRequired);
  io.Int(62, e.color, 256);
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Line&) {
  auto& line = std::get<Line>(e.shape);
  CommonFields(io, e);
  io.Subclass("AcDbLine");
  io.Double(39, e.thickness, 0.0);
  io.Point(10, line.start, {}, kRequired);
  io.Point(11, line.end, {}, kRequired);
  io.Point(210, e.normal, kWorldZ);
}

// A circle's groups, which an arc has too.
template <typename Io, typename E, typename Round>
void CircleFields(Io& io, E& e, Round& round) {
  CommonFields(io, e);
  io.Subclass("AcDbCircle");
  io.Double(39, e.thickness, 0.0);
  io.Point(10, round.center, {}, kRequired);
  io.Double(40, round.radius, 0.0, kRequired);
  io.Point(210, e.normal, kWorldZ);
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Circle&) {
  CircleFields(io, e, std::get<Circle>(e.shape));
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Arc&) {
  auto& arc = std::get<Arc>(e.shape);
  CircleFields(io, e, arc);
  io.Subclass("AcDbArc");
  io.Angle(50, arc.startAngle, 0.0, kRequired);
  io.Angle(51, arc.endAngle, 0.0, kRequired);
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Ellipse&) {
  auto& ellipse = std::get<Ellipse>(e.shape);
  CommonFields(io, e);
  io.Subclass("AcDbEllipse");
  io.Point(10, ellipse.center, {}, kRequired);
  io.Point(11, ellipse.majorAxis, {}, kRequired);
  io.Point(210, e.normal, kWorldZ);
  io.Double(40, ellipse.ratio, 1.0, kRequired);
  io.Double(41, ellipse.startParam, 0.0, kRequired);
  io.Double(42, ellipse.endParam, kFullTurn, kRequired);
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const LwPolyline&) {
  auto& polyline = std::get<LwPolyline>(e.shape);
  CommonFields(io, e);
  io.Subclass("AcDbPolyline");
  io.Count(90, polyline.vertices.size());
  io.Flag(70, kLwPolylineClosed, polyline.closed, kRequired);
  io.Double(43, polyline.constantWidth, 0.0);
  io.Double(38, polyline.elevation, 0.0);
  io.Double(39, e.thickness, 0.0);
  io.LwVertices(polyline.vertices);
  io.Point(210, e.normal, kWorldZ);
}

// The POLYLINE record of a 2-D or 3-D polyline; its vertices are records of their own.
template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Polyline&) {
  auto& polyline = std::get<Polyline>(e.shape);
  CommonFields(io, e);
  io.Subclass(polyline.is3d ? "AcDb3dPolyline" : "AcDb2dPolyline");
  io.Fixed(66, "1");
  io.Fixed(10, "0");
  io.Fixed(20, "0");
  io.Double(30, polyline.elevation, 0.0, kRequired);
  io.Double(39, e.thickness, 0.0);
  io.Flag(70, kPolylineClosed, polyline.closed, kRequired);
  io.Flag(70, kPolyline3d, polyline.is3d, kRequired);
  io.Point(210, e.normal, kWorldZ);
}

template <typename Io, typename V>
void VertexCodec(Io& io, V& vertex, bool is3d) {
  io.Subclass("AcDbVertex");
  io.Subclass(is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
  io.Point(10, vertex.point, {}, kRequired);
  io.Double(42, vertex.bulge, 0.0);
  io.Fixed(70, is3d ? "32" : "0");
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Insert&) {
  auto& insert = std::get<Insert>(e.shape);
  CommonFields(io, e);
  if (!insert.attributes.empty()) io.Fixed(kAttributeFollows, "1");
  io.Subclass(insert.columns > 1 || insert.rows > 1 ? "AcDbMInsertBlock" : "AcDbBlockReference");
  io.Text(2, insert.blockName, "", kRequired);
  io.Point(10, insert.position, {}, kRequired);
  io.Double(41, insert.scale.x, 1.0);
  io.Double(42, insert.scale.y, 1.0);
  io.Double(43, insert.scale.z, 1.0);
  io.Angle(50, insert.rotation, 0.0);
  io.Int(70, insert.columns, 1);
  io.Int(71, insert.rows, 1);
  io.Double(44, insert.columnSpacing, 0.0);
  io.Double(45, insert.rowSpacing, 0.0);
  io.Point(210, e.normal, kWorldZ);
}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Text&) {
  auto& text = std::get<Text>(e.shape);
  CommonFields(io, e);
  io.Subclass("AcDbText");
  io.Double(39, e.thickness, 0.0);
  io.Point(10, text.position, {}, kRequired);
  io.Double(40, text.height, 0.0, kRequired);
  io.Text(1, text.value, "", kRequired);
  io.Angle(50, text.rotation, 0.0);
  io.Point(210, e.normal, kWorldZ);
  io.Subclass("AcDbText");
}

// Kinds the model does not hold have a codec of their own (ReadOther, WriteOther).
template <typename Io, typename E>
void CodecOf(Io&, E&, const OtherEntity&) {}

template <typename Io, typename E>
void CodecOf(Io& io, E& e, const Point&) {
  auto& point = std::get<Point>(e.shape);
  CommonFields(io, e);
  io.Subclass("AcDbPoint");
  io.Point(10, point.position, {}, kRequired);
  io.Double(39, e.thickness, 0.0);
  io.Point(210, e.normal, kWorldZ);
}

// Kinds the model does not hold: the common groups, and thickness and extrusion where the
// entity's first subclass has them.
template <typename Io, typename E>
void OtherCommonFields(Io& io, E& e) {
  CommonFields(io, e);
  io.FirstSubclassOnly(true);
  io.Double(39, e.thickness, 0.0);
  io.Point(210, e.normal, kWorldZ);
  io.FirstSubclassOnly(false);
}

// ---- reading entities

// Kept groups go back as they are, so a point in them must be whole: its x (10-18, 110-112,
// 1010-1013) followed by its y (x + 10), as every reader expects.
void CheckPoints(const std::vector<Group>& groups) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int code = groups[i].code;
    const bool x = (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || (code >= 1010 && code <= 1013);
    if (x && (i + 1 == groups.size() || groups[i + 1].code != code + 10)) {
      throw DxfError(groups[i].line, "group " + std::to_string(code) +
                                         " (x of a point) is not followed by its y (group " +
                                         std::to_string(code + 10) + ")");
    }
  }
}

// A group as an OtherEntity holds it: numbers trimmed, texts decoded.
Group ViewOf(const Group& group, const TextEncoding& encoding) {
  CheckValue(group);
  const bool text = KindOfCode(group.code) == ValueKind::kText;
  return {group.code, text ? ToText(group, encoding) : std::string(Trimmed(group.value)), group.line};
}

// Where a missing subclass marker goes: in front of the first group that is not a common one.
std::size_t MarkerPosition(const std::vector<Group>& groups) {
  static constexpr int kCommon[] = {5, 100, 330, 8, 62, 6, 370, 48, 60, 420, 430, 440, 284, 347, 390, 67, 410};
  std::size_t at = 0;
  while (at < groups.size() &&
         std::find(std::begin(kCommon), std::end(kCommon), groups[at].code) != std::end(kCommon)) {
    ++at;
  }
  return at;
}

// The groups of a record that an OtherEntity keeps: all but application data and those the
// common fields took, with the subclass marker the record gets on writing.
void AppendView(std::vector<Group>& view, const Record& record, const FieldReader& io,
                std::optional<std::string_view> marker) {
  const std::size_t markerAt = marker ? MarkerPosition(record.groups) : record.groups.size() + 1;
  for (std::size_t i = 0; i <= record.groups.size(); ++i) {
    if (i == markerAt) view.push_back({100, std::string(*marker)});
    if (i == record.groups.size()) break;
    if (io.Taken(i) || IsMarker(record.groups[i], "AcDbEntity")) continue;
    if (!io.Body(i) && record.groups[i].code < 1000) continue;  // application data
    view.push_back(record.groups[i]);
  }
}

// The groups of a sequence member inside an OtherEntity, behind a (0, TYPE) group, without
// its handle and owner (a member written anew gets fresh ones).
void AppendMemberView(std::vector<Group>& view, const Record& member, const TextEncoding& encoding) {
  FieldReader io(member, encoding);
  io.Find(5);
  io.Find(330);
  view.push_back({0, member.type, member.line()});
  const std::size_t first = view.size();
  for (std::size_t i = 0; i < member.groups.size(); ++i) {
    if (io.Taken(i) || (!io.Body(i) && member.groups[i].code < 1000)) continue;
    view.push_back(member.groups[i]);
  }
  CheckPoints({view.begin() + static_cast<std::ptrdiff_t>(first), view.end()});
  for (std::size_t i = first; i < view.size(); ++i) view[i] = ViewOf(view[i], encoding);
}

// Whether a record of a kind the model does not hold gets its subclass marker on writing.
std::optional<std::string_view> MissingMarker(const Record& head, int version) {
  if (HasMarkers(head) || !NeedsMarkers(head.type, version)) return std::nullopt;
  return KindSubclass(head.type);
}

Entity ReadOther(const std::vector<Record>& records, const TextEncoding& encoding, int version) {
  const Record& head = records.front();
  Entity e;
  e.dxfType = head.type;
  FieldReader io(head, encoding);
  OtherCommonFields(io, e);
  io.Find(67);
  std::vector<Group> own;
  AppendView(own, head, io, MissingMarker(head, version));
  CheckPoints(own);
  OtherEntity other;
  for (const Group& g : own) other.groups.push_back(ViewOf(g, encoding));
  for (std::size_t i = 1; i < records.size(); ++i) AppendMemberView(other.groups, records[i], encoding);
  e.shape = std::move(other);
  return e;
}

int PolylineFlags(const Record& record) {
  for (const Group& g : record.groups) {
    if (g.code == 70) return ToInt(g);
  }
  return 0;
}

int VertexFlags(const Record& record, const TextEncoding& encoding) {
  FieldReader io(record, encoding);
  int flags = 0;
  io.Int(70, flags, 0);
  return flags;
}

bool IsMeshPolyline(const Record& head) { return (PolylineFlags(head) & (kPolygonMesh | kPolyfaceMesh)) != 0; }

bool IsModelledKind(const Record& head) {
  static constexpr std::string_view kKinds[] = {"LINE",       "CIRCLE", "ARC",  "ELLIPSE",
                                                "LWPOLYLINE", "INSERT", "TEXT", "POINT"};
  if (head.type == "POLYLINE") return !IsMeshPolyline(head);
  return std::find(std::begin(kKinds), std::end(kKinds), head.type) != std::end(kKinds);
}

Shape EmptyShapeOf(std::string_view type) {
  if (type == "LINE") return Line{};
  if (type == "CIRCLE") return Circle{};
  if (type == "ARC") return Arc{};
  if (type == "ELLIPSE") return Ellipse{};
  if (type == "LWPOLYLINE") return LwPolyline{};
  if (type == "POLYLINE") return Polyline{};
  if (type == "INSERT") return Insert{};
  if (type == "TEXT") return Text{};
  return Point{};
}

void ReadFollowers(Entity& e, const std::vector<Record>& records, const TextEncoding& encoding, int version) {
  if (auto* polyline = std::get_if<Polyline>(&e.shape)) {
    for (std::size_t i = 1; i < records.size(); ++i) {
      if (records[i].type != "VERTEX") continue;
      // Spline frame control points shape the fitted curve but are not on it.
      if ((VertexFlags(records[i], encoding) & kVertexSplineFrame) != 0) continue;
      FieldReader io(records[i], encoding);
      VertexCodec(io, polyline->vertices.emplace_back(), polyline->is3d);
    }
  }
  if (auto* insert = std::get_if<Insert>(&e.shape)) {
    for (std::size_t i = 1; i < records.size(); ++i) {
      if (records[i].type == "ATTRIB") insert->attributes.push_back(ReadOther({records[i]}, encoding, version));
    }
  }
}

// ---- writing entities

Record FreshRecord(std::string_view type) {
  Record record;
  record.type = std::string(type);
  record.head = {0, std::string(type)};
  return record;
}

std::uint64_t HandleFor(std::uint64_t handle, const WriteContext& context) {
  return handle != 0 ? handle : context.newHandle();
}

// The common groups of a sequence member written anew: handle, owner, layer.
void MemberStart(FieldPatcher& io, const std::string& layer) {
  io.Handle(0);
  io.Owner();
  io.Subclass("AcDbEntity");
  io.Text(8, layer, "", kRequired);
}

// The handle a record was read with; 0 without one.
std::uint64_t HandleIn(const Record& record) {
  for (const Group& g : record.groups) {
    if (g.code == 5) return ParseHandle(Trimmed(g.value)).value_or(0);
  }
  return 0;
}

// A member of the entity's sequence as read: it names the entity as its owner, so when the
// entity has another handle now (it had none, or one taken before), the member follows.
Record KeptMember(const Record& member, std::uint64_t handle, std::uint64_t readHandle, const WriteContext& context) {
  Record record = member;
  if (handle != readHandle) {
    FieldPatcher io(record, false, context, handle, 0);
    io.Owner();
  }
  return record;
}

Record SequenceEnd(const Entity& e, std::uint64_t owner, const WriteContext& context) {
  Record record = FreshRecord("SEQEND");
  FieldPatcher io(record, true, context, owner, context.handles ? context.newHandle() : 0);
  MemberStart(io, e.layer);
  return record;
}

void WritePolylineVertices(const Entity& e, std::uint64_t handle, const std::vector<Record>* source,
                           const WriteContext& context, std::vector<Record>& out) {
  const Polyline& polyline = std::get<Polyline>(e.shape);
  std::size_t next = 0;  // the next model vertex
  const Record* seqend = nullptr;
  const std::uint64_t readHandle = source != nullptr ? HandleIn(source->front()) : 0;
  if (source != nullptr) {
    for (std::size_t i = 1; i < source->size(); ++i) {
      const Record& member = (*source)[i];
      if (member.type == "SEQEND") {
        seqend = &member;
        continue;
      }
      const bool frame = (VertexFlags(member, *context.encoding) & kVertexSplineFrame) != 0;
      if (!frame && next == polyline.vertices.size()) continue;  // a vertex the model dropped
      Record record = KeptMember(member, handle, readHandle, context);
      if (!frame) {
        FieldPatcher io(record, false, context, handle, 0);
        VertexCodec(io, polyline.vertices[next++], polyline.is3d);
      }
      out.push_back(std::move(record));
    }
  }
  while (next < polyline.vertices.size()) {
    Record record = FreshRecord("VERTEX");
    FieldPatcher io(record, true, context, handle, context.handles ? context.newHandle() : 0);
    MemberStart(io, e.layer);
    VertexCodec(io, polyline.vertices[next++], polyline.is3d);
    out.push_back(std::move(record));
  }
  out.push_back(seqend != nullptr ? KeptMember(*seqend, handle, readHandle, context) : SequenceEnd(e, handle, context));
}

// A lightweight polyline for a version before R14: a 2-D POLYLINE with VERTEX records.
void WriteAsOldPolyline(const Entity& e, std::uint64_t handle, const WriteContext& context, std::vector<Record>& out) {
  const LwPolyline& lw = std::get<LwPolyline>(e.shape);
  Record head = FreshRecord("POLYLINE");
  {
    FieldPatcher io(head, true, context, context.owner, handle);
    io.Handle(handle);
    io.Owner();
    io.Subclass("AcDbEntity");
    io.Text(8, e.layer, "0", kRequired);
    io.Int(62, e.color, 256);
    io.Subclass("AcDb2dPolyline");
    io.Fixed(66, "1");
    io.Fixed(10, "0");
    io.Fixed(20, "0");
    io.Double(30, lw.elevation, 0.0, kRequired);
    io.Double(39, e.thickness, 0.0);
    io.Flag(70, kPolylineClosed, lw.closed, kRequired);
    io.Double(40, lw.constantWidth, 0.0);
    io.Double(41, lw.constantWidth, 0.0);
    io.Point(210, e.normal, kWorldZ);
  }
  out.push_back(std::move(head));
  for (const LwVertex& v : lw.vertices) {
    Record record = FreshRecord("VERTEX");
    FieldPatcher io(record, true, context, handle, context.handles ? context.newHandle() : 0);
    MemberStart(io, e.layer);
    io.Subclass("AcDbVertex");
    io.Subclass("AcDb2dVertex");
    io.Point(10, Vec3{v.x, v.y, lw.elevation}, {}, kRequired);
    io.Double(40, v.startWidth, 0.0);
    io.Double(41, v.endWidth, 0.0);
    io.Double(42, v.bulge, 0.0);
    io.Fixed(70, "0");
    out.push_back(std::move(record));
  }
  out.push_back(SequenceEnd(e, handle, context));
}

// Members of a kind the model does not hold (the vertices of a mesh) come back from its groups,
// each with a fresh handle and the entity as owner.
void WriteOtherGroups(Record& head, const OtherEntity& other, std::uint64_t handle, const WriteContext& context,
                      std::vector<Record>& out) {
  Record* current = &head;
  std::vector<Record> members;
  for (const Group& g : other.groups) {
    if (g.code == 0) {
      members.push_back(FreshRecord(g.value));
      current = &members.back();
      if (context.handles) current->groups.push_back({5, FormatHandle(context.newHandle())});
      if (context.version >= kR13) current->groups.push_back({330, FormatHandle(handle)});
      continue;
    }
    const bool text = KindOfCode(g.code) == ValueKind::kText;
    current->groups.push_back({g.code, text ? context.encoding->Encode(g.value) : g.value});
  }
  out.push_back(std::move(head));
  for (Record& member : members) out.push_back(std::move(member));
}

// Where thickness and extrusion go into the groups of a kind the model does not hold: the end
// of its first subclass, before extended data and sequence members.
std::size_t CommonGroupsPosition(const std::vector<Group>& groups) {
  int subclasses = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int code = groups[i].code;
    if (code == 100 && ++subclasses == 2) return i;
    if (code == 1001 || code == 0) return i;
  }
  return groups.size();
}

void WriteOther(const Entity& e, std::uint64_t handle, const EntitySource* source, const WriteContext& context,
                std::vector<Record>& out) {
  const OtherEntity& other = std::get<OtherEntity>(e.shape);
  if (source != nullptr && ReadOther(source->records, *context.encoding, context.version).shape == e.shape) {
    std::vector<Record> records = source->records;
    const std::optional<std::string_view> subclass = MissingMarker(records.front(), context.version);
    {
      FieldPatcher io(records.front(), false, context, context.owner, handle);
      OtherCommonFields(io, e);
    }
    // A record of a later kind read without subclass markers gets them: the kind's in front
    // of its first own group.
    if (subclass) {
      std::vector<Group>& groups = records.front().groups;
      std::size_t entityAt = 0;  // after the handle and the owner
      while (entityAt < groups.size() && (groups[entityAt].code == 5 || groups[entityAt].code == 330)) ++entityAt;
      groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(entityAt), Group{100, "AcDbEntity"});
      groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(MarkerPosition(groups)),
                    Group{100, std::string(*subclass)});
    }
    const std::uint64_t readHandle = HandleIn(source->records.front());
    out.push_back(std::move(records.front()));
    for (std::size_t i = 1; i < records.size(); ++i) out.push_back(KeptMember(records[i], handle, readHandle, context));
    return;
  }
  if (e.dxfType.empty()) throw std::invalid_argument("an entity of an unknown kind has no DXF type to write");
  Record head = FreshRecord(e.dxfType);
  {
    FieldPatcher io(head, true, context, context.owner, handle);
    CommonFields(io, e);
  }
  OtherEntity body = other;
  std::vector<Group> common;
  if (e.thickness != 0.0) common.push_back({39, FormatDouble(e.thickness)});
  if (!(e.normal == kWorldZ)) {
    common.insert(common.end(),
                  {{210, FormatDouble(e.normal.x)}, {220, FormatDouble(e.normal.y)}, {230, FormatDouble(e.normal.z)}});
  }
  const auto at = static_cast<std::ptrdiff_t>(CommonGroupsPosition(body.groups));
  // Decoded texts are encoded again below; these are numbers already.
  body.groups.insert(body.groups.begin() + at, common.begin(), common.end());
  WriteOtherGroups(head, body, handle, context, out);
}

template <typename Kind>
void WriteHead(const Entity& e, std::uint64_t handle, Record& record, bool fresh, const WriteContext& context) {
  FieldPatcher io(record, fresh, context, context.owner, handle);
  CodecOf(io, e, std::get<Kind>(e.shape));
}

bool SourceFits(const EntitySource* source, std::string_view type) {
  return source != nullptr && !source->records.empty() && source->records.front().type == type;
}

// Writes the records of one entity, by its kind.
struct EntityWriter {
  const Entity& e;
  std::uint64_t handle;
  const EntitySource* source;
  const WriteContext& context;
  std::vector<Record>& out;

  // The kinds of one record.
  template <typename Kind>
  void Single(std::string_view type) {
    const bool fits = SourceFits(source, type);
    Record record = fits ? source->records.front() : FreshRecord(type);
    WriteHead<Kind>(e, handle, record, !fits, context);
    out.push_back(std::move(record));
  }

  void operator()(const Line&) { Single<Line>("LINE"); }
  void operator()(const Circle&) { Single<Circle>("CIRCLE"); }
  void operator()(const Arc&) { Single<Arc>("ARC"); }
  void operator()(const Ellipse&) { Single<Ellipse>("ELLIPSE"); }
  void operator()(const Text&) { Single<Text>("TEXT"); }
  void operator()(const Point&) { Single<Point>("POINT"); }
  void operator()(const LwPolyline&) {
    if (!SourceFits(source, "LWPOLYLINE") && context.version < kR14) {
      WriteAsOldPolyline(e, handle, context, out);
    } else {
      Single<LwPolyline>("LWPOLYLINE");
    }
  }
  void operator()(const Polyline&) {
    const bool fits = SourceFits(source, "POLYLINE");
    Record head = fits ? source->records.front() : FreshRecord("POLYLINE");
    WriteHead<Polyline>(e, handle, head, !fits, context);
    out.push_back(std::move(head));
    WritePolylineVertices(e, handle, fits ? &source->records : nullptr, context, out);
  }
  void operator()(const Insert& insert) {
    const bool fits = SourceFits(source, "INSERT");
    Record head = fits ? source->records.front() : FreshRecord("INSERT");
    WriteHead<Insert>(e, handle, head, !fits, context);
    out.push_back(std::move(head));
    // The attributes name the reference as their owner; as read, they keep what they name.
    WriteContext members = context;
    members.owner = fits && HandleIn(source->records.front()) == handle ? 0 : handle;
    for (const Entity& attribute : insert.attributes) {
      const std::vector<Record> records = WriteEntity(attribute, HandleFor(attribute.handle, context),
                                                      attribute.source.get(), members);
      out.insert(out.end(), records.begin(), records.end());
    }
    const Record* seqend = fits && source->records.back().type == "SEQEND" ? &source->records.back() : nullptr;
    if (seqend != nullptr) {
      out.push_back(KeptMember(*seqend, handle, HandleIn(source->records.front()), context));
    } else if (!insert.attributes.empty()) {
      out.push_back(SequenceEnd(e, handle, context));
    }
  }
  void operator()(const OtherEntity&) { WriteOther(e, handle, source, context, out); }

  void Write() { std::visit(*this, e.shape); }
};

}  // namespace

bool StartsSequence(const Record& record) {
  if (record.type == "POLYLINE") return true;
  if (record.type != "INSERT") return false;
  return std::any_of(record.groups.begin(), record.groups.end(),
                     [](const Group& g) { return g.code == kAttributeFollows && ToInt(g) == 1; });
}

bool IsSequenceMember(std::string_view type) { return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND"; }

bool InPaperSpace(const Record& record) {
  const std::vector<char> body = BodyMask(record);
  for (std::size_t i = 0; i < record.groups.size(); ++i) {
    if (body[i] && record.groups[i].code == 67) return ToInt(record.groups[i]) == 1;
  }
  return false;
}

std::string LayerOf(const Record& record, const TextEncoding& encoding) {
  FieldReader io(record, encoding);
  std::string layer;
  io.Text(8, layer, "");
  return layer;
}

Entity ReadEntity(const std::vector<Record>& records, const TextEncoding& encoding, int version) {
  const Record& head = records.front();
  if (!IsModelledKind(head)) return ReadOther(records, encoding, version);
  Entity e;
  e.dxfType = head.type;
  e.shape = EmptyShapeOf(head.type);
  FieldReader io(head, encoding);
  std::visit([&](const auto& shape) { CodecOf(io, e, shape); }, Shape(e.shape));
  ReadFollowers(e, records, encoding, version);
  return e;
}

std::vector<Record> WriteEntity(const Entity& e, std::uint64_t handle, const EntitySource* source,
                                const WriteContext& context) {
  if (source != nullptr && source->file != context.file) source = nullptr;
  std::vector<Record> out;
  EntityWriter{e, handle, source, context, out}.Write();
  return out;
}

}  // namespace zelm::simcad::dxf
