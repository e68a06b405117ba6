/*
 * Builds a model entity from an entity record and, for some kinds, the records of its sequence.
 * CommonGroupSplitter walks the head record once, skipping application groups that come before any
 * kind subclass, taking handle, owner, layer, colour, paper space, thickness and extrusion into
 * the entity, and passing every other group on as the kind's own. ParseShape then picks a parser
 * by record type: known kinds read their values from those own groups, and for a repeated code the
 * last group wins. Unknown kinds and mesh polylines keep their groups as text in an OtherEntity.
 * Unclosed application groups, vertex values before a vertex and half points raise DxfError.
 */
#include "simcad/dxf/entity_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "simcad/dxf/dxf.h"

namespace zelm::simcad::dxf {
namespace {

// Bits of group 70 tested below: the POLYLINE flags, the VERTEX flags (kVertexSplineFrame) and the
// LWPOLYLINE flags, each read from its own record type.
constexpr int kPolylineClosed = 1;
constexpr int kPolyline3d = 8;
constexpr int kPolygonMesh = 16;
constexpr int kPolyfaceMesh = 64;
constexpr int kVertexSplineFrame = 16;
constexpr int kLwPolylineClosed = 1;

// Strips spaces and tabs at both ends without copying, so markers and braces compare without
// padding and kept numbers are stored without it.
std::string_view TrimmedValue(const Group& group) {
  std::string_view value = group.value;
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

// Index just past an application group "102 {NAME ... 102 }" that starts at `start`.
std::size_t SkipApplicationGroup(const Record& record, std::size_t start) {
  // Takes the first 102 group whose trimmed value is "}" and does not track nesting. E.g. groups
  // [102 {X, 330 1F, 102 }] starting at 0 return 3.
  for (std::size_t i = start + 1; i < record.groups.size(); ++i) {
    if (record.groups[i].code == 102 && TrimmedValue(record.groups[i]) == "}") return i + 1;
  }
  throw DxfError(record.groups[start].line, "102 group '" + Excerpt(record.groups[start].value) +
                                                "' is not closed in this " + Excerpt(record.type));
}

bool OpensApplicationGroup(const Group& group) { return group.code == 102 && TrimmedValue(group).starts_with("{"); }

using KeptGroups = std::vector<std::pair<int, std::string>>;

// A group kept as it is: numbers checked and trimmed, texts decoded.
std::pair<int, std::string> KeptGroup(const Group& group) {
  // CheckValue runs before anything is kept, so a number that does not fit its group fails on
  // reading rather than going back out as text; whether a value is text is decided by its code
  // alone.
  CheckValue(group);
  return {group.code, KindOfCode(group.code) == ValueKind::kText ? ToText(group) : std::string(TrimmedValue(group))};
}

// The entity with its common groups filled in, and the groups that belong to its kind. The
// owner, reactors and extension dictionary refer to objects the model does not keep.
struct SplitRecord {
  ReadEntity read;
  std::vector<Group> own;
};

// Walks one record's groups in order, counting in subclass_ every marker other than AcDbEntity;
// that count decides which common groups may still be taken. Split moves its result out, so each
// splitter serves one call.
class CommonGroupSplitter {
 public:
  explicit CommonGroupSplitter(const Record& record) : record_(record) { split_.read.entity.dxfType = record.type; }

  SplitRecord Split() {
    for (std::size_t i = 0; i < record_.groups.size();) {
      const Group& group = record_.groups[i];
      // Application groups are skipped only while no kind subclass has been seen; a 102 group
      // after one is left among the kind's groups.
      if (subclass_ == 0 && OpensApplicationGroup(group)) {
        i = SkipApplicationGroup(record_, i);
        continue;
      }
      if (!TakeCommon(group)) split_.own.push_back(group);
      ++i;
    }
    return std::move(split_);
  }

 private:
  bool TakeCommon(const Group& group) {
    Entity& entity = split_.read.entity;
    // AcDbEntity is dropped and not counted; any other marker is counted and kept among the own
    // groups, and it closes the common section.
    if (group.code == 100) {
      if (TrimmedValue(group) == "AcDbEntity") return true;
      ++subclass_;
      return false;
    }
    // Only the first group 5 is the handle, wherever it stands; any later one stays with the
    // kind's groups.
    if (group.code == 5 && !seenHandle_) {
      entity.handle = ToHandle(group);
      seenHandle_ = true;
      return true;
    }
    if (subclass_ == 0) {
      switch (group.code) {
        // The first owner reference is dropped and not stored; a second one stays with the kind's
        // groups.
        case 330:
          if (seenOwner_) return false;
          seenOwner_ = true;
          return true;
        case 8: entity.layer = ToText(group); return true;
        case 62: entity.color = ToInt(group); return true;
        // Any value other than 1 leaves the entity in model space.
        case 67: split_.read.paperSpace = ToInt(group) == 1; return true;
        default: break;
      }
    }
    // Thickness and extrusion sit in the first subclass of the entity's own kind.
    if (subclass_ <= 1) return TakeOnce(group);
    return false;
  }

  // The first thickness and extrusion groups; later ones stay with the kind's groups.
  bool TakeOnce(const Group& group) {
    // Positions match the targets array below: 39 is the thickness, and 210, 220 and 230 are the
    // extrusion's x, y and z.
    static constexpr int kCodes[] = {39, 210, 220, 230};
    const int* found = std::find(std::begin(kCodes), std::end(kCodes), group.code);
    if (found == std::end(kCodes)) return false;
    const auto slot = static_cast<std::size_t>(found - std::begin(kCodes));
    if (taken_[slot]) return false;
    taken_[slot] = true;
    Entity& entity = split_.read.entity;
    double* const targets[] = {&entity.thickness, &entity.normal.x, &entity.normal.y, &entity.normal.z};
    *targets[slot] = ToDouble(group);
    return true;
  }

  const Record& record_;
  SplitRecord split_;
  int subclass_ = 0;
  bool seenHandle_ = false;
  bool seenOwner_ = false;
  bool taken_[4] = {false, false, false, false};
};

// The axis comes from the code's offset from the base. With base 10, code 20 gives (20-10)/10 = 1,
// the y; code 30 gives 2, the z. Callers check the code with IsPointCode first, so only 0 to 2
// arise.
void SetCoordinate(Vec3& point, const Group& group, int baseCode) {
  const int axis = (group.code - baseCode) / 10;
  double& target = axis == 0 ? point.x : axis == 1 ? point.y : point.z;
  target = ToDouble(group);
}

bool IsPointCode(int code, int baseCode) { return code == baseCode || code == baseCode + 10 || code == baseCode + 20; }

Line ParseLine(const std::vector<Group>& groups) {
  Line line;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(line.start, g, 10);
    if (IsPointCode(g.code, 11)) SetCoordinate(line.end, g, 11);
  }
  return line;
}

Circle ParseCircle(const std::vector<Group>& groups) {
  Circle circle;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(circle.center, g, 10);
    if (g.code == 40) circle.radius = ToDouble(g);
  }
  return circle;
}

Arc ParseArc(const std::vector<Group>& groups) {
  Arc arc;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(arc.center, g, 10);
    if (g.code == 40) arc.radius = ToDouble(g);
    if (g.code == 50) arc.startAngle = ToRadians(g);
    if (g.code == 51) arc.endAngle = ToRadians(g);
  }
  return arc;
}

Ellipse ParseEllipse(const std::vector<Group>& groups) {
  Ellipse ellipse;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(ellipse.center, g, 10);
    if (IsPointCode(g.code, 11)) SetCoordinate(ellipse.majorAxis, g, 11);
    if (g.code == 40) ellipse.ratio = ToDouble(g);
    if (g.code == 41) ellipse.startParam = ToDouble(g);
    if (g.code == 42) ellipse.endParam = ToDouble(g);
  }
  return ellipse;
}

LwPolyline ParseLwPolyline(const std::vector<Group>& groups) {
  LwPolyline polyline;
  // Groups 20, 40, 41 and 42 belong to the vertex most recently opened by a group 10; if no vertex
  // is open yet, the reader throws rather than guessing one.
  auto current = [&](const Group& g) -> LwVertex& {
    if (polyline.vertices.empty()) {
      throw DxfError(g.line,
                     "LWPOLYLINE group " + std::to_string(g.code) + " comes before the first vertex (group 10)");
    }
    return polyline.vertices.back();
  };
  for (const Group& g : groups) {
    switch (g.code) {
      case 70: polyline.closed = (ToInt(g) & kLwPolylineClosed) != 0; break;
      case 38: polyline.elevation = ToDouble(g); break;
      case 43: polyline.constantWidth = ToDouble(g); break;
      // Each group 10 opens a vertex. E.g. 10 1, 20 2, 42 0.5, 10 3, 20 4 gives two vertices, and
      // only the first has bulge 0.5. Codes 30 and 91 fall to the default and are ignored.
      case 10: polyline.vertices.emplace_back().x = ToDouble(g); break;
      case 20: current(g).y = ToDouble(g); break;
      case 40: current(g).startWidth = ToDouble(g); break;
      case 41: current(g).endWidth = ToDouble(g); break;
      case 42: current(g).bulge = ToDouble(g); break;
      default: break;
    }
  }
  return polyline;
}

int PolylineFlags(const std::vector<Group>& groups) {
  int flags = 0;
  for (const Group& g : groups) {
    // The last group 70 wins; with none, the flags are 0, so the polyline is 2D and open.
    if (g.code == 70) flags = ToInt(g);
  }
  return flags;
}

Polyline ParsePolyline(const std::vector<Group>& groups, const std::vector<Record>& followers) {
  Polyline polyline;
  const int flags = PolylineFlags(groups);
  polyline.is3d = (flags & kPolyline3d) != 0;
  polyline.closed = (flags & kPolylineClosed) != 0;
  for (const Group& g : groups) {
    // Only the z group of the polyline's own point is read, as its elevation; its 10 and 20 are
    // not read.
    if (g.code == 30) polyline.elevation = ToDouble(g);
  }
  // Only VERTEX followers give vertices; SEQEND and any other record are passed over.
  for (const Record& vertex : followers) {
    if (vertex.type != "VERTEX") continue;
    PolyVertex parsed;
    int vertexFlags = 0;
    for (const Group& g : vertex.groups) {
      if (IsPointCode(g.code, 10)) SetCoordinate(parsed.point, g, 10);
      if (g.code == 42) parsed.bulge = ToDouble(g);
      if (g.code == 70) vertexFlags = ToInt(g);
    }
    // Spline frame control points shape the fitted curve but are not on it.
    if ((vertexFlags & kVertexSplineFrame) == 0) polyline.vertices.push_back(parsed);
  }
  return polyline;
}

Insert ParseInsert(const std::vector<Group>& groups) {
  Insert insert;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(insert.position, g, 10);
    if (g.code == 2) insert.blockName = ToText(g);
    if (g.code == 41) insert.scale.x = ToDouble(g);
    if (g.code == 42) insert.scale.y = ToDouble(g);
    if (g.code == 43) insert.scale.z = ToDouble(g);
    if (g.code == 50) insert.rotation = ToRadians(g);
  }
  return insert;
}

Text ParseText(const std::vector<Group>& groups) {
  Text text;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(text.position, g, 10);
    if (g.code == 40) text.height = ToDouble(g);
    if (g.code == 50) text.rotation = ToRadians(g);
    if (g.code == 1) text.value = ToText(g);
  }
  return text;
}

Point ParsePoint(const std::vector<Group>& groups) {
  Point point;
  for (const Group& g : groups) {
    if (IsPointCode(g.code, 10)) SetCoordinate(point.position, g, 10);
  }
  return point;
}

// The groups of a sequence member kept inside an OtherEntity, behind a (0, TYPE) group; the
// writer gives the member a fresh handle and the entity as owner.
void AppendMember(KeptGroups& groups, const Record& member) {
  // The member's type goes in as a group 0, which marks where one member's groups end and the next
  // begin within the flat list.
  groups.emplace_back(0, member.type);
  bool seenHandle = false;
  bool seenOwner = false;
  for (std::size_t i = 0; i < member.groups.size();) {
    const Group& g = member.groups[i];
    if (OpensApplicationGroup(g)) {
      i = SkipApplicationGroup(member, i);
      continue;
    }
    ++i;
    // As for the head record, the first handle and the first owner are dropped; application groups
    // are dropped whole by the skip above.
    if (g.code == 5 && !seenHandle) {
      seenHandle = true;
    } else if (g.code == 330 && !seenOwner) {
      seenOwner = true;
    } else {
      groups.push_back(KeptGroup(g));
    }
  }
}

// R12 files carry no subclass markers; R2000 readers expect them, so simple kinds get theirs.
std::optional<std::string_view> SubclassOfR12Kind(std::string_view type) {
  if (type == "SOLID" || type == "TRACE") return "AcDbTrace";
  if (type == "3DFACE") return "AcDbFace";
  if (type == "SHAPE") return "AcDbShape";
  return std::nullopt;
}

// Kept groups go back as they are, so a point in them must be whole: its x (10-18, 110-112,
// 1010-1013) followed by its y (x + 10), as every reader expects.
void CheckPoints(const std::vector<Group>& groups) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int code = groups[i].code;
    // An x is 10 to 18, 110 to 112 or 1010 to 1013, and its y must come next at code + 10. E.g. 10
    // followed by 30 throws, naming group 10. The z is not checked.
    const bool x = (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || (code >= 1010 && code <= 1013);
    if (x && (i + 1 == groups.size() || groups[i + 1].code != code + 10)) {
      throw DxfError(groups[i].line, "group " + std::to_string(code) +
                                         " (x of a point) is not followed by its y (group " +
                                         std::to_string(code + 10) + ")");
    }
  }
}

OtherEntity ParseOther(const std::string& type, const std::vector<Group>& own, const std::vector<Record>& followers) {
  // Both the head and the members are checked before anything is kept, so a split point fails the
  // read instead of being stored.
  CheckPoints(own);
  for (const Record& member : followers) CheckPoints(member.groups);
  OtherEntity other;
  // A record that already has any 100 group gets no added marker.
  const bool hasSubclass = std::any_of(own.begin(), own.end(), [](const Group& g) { return g.code == 100; });
  if (const auto subclass = SubclassOfR12Kind(type); subclass && !hasSubclass) {
    // The added marker goes ahead of all the kind's groups.
    other.groups.emplace_back(100, std::string(*subclass));
  }
  for (const Group& g : own) other.groups.push_back(KeptGroup(g));
  for (const Record& member : followers) AppendMember(other.groups, member);
  return other;
}

bool IsMeshPolyline(const std::vector<Group>& own) {
  // True when either mesh bit is set in the polyline's last group 70.
  return (PolylineFlags(own) & (kPolygonMesh | kPolyfaceMesh)) != 0;
}

Shape ParseShape(const std::string& type, const std::vector<Group>& own, const std::vector<Record>& followers) {
  if (type == "LINE") return ParseLine(own);
  if (type == "CIRCLE") return ParseCircle(own);
  if (type == "ARC") return ParseArc(own);
  if (type == "ELLIPSE") return ParseEllipse(own);
  if (type == "LWPOLYLINE") return ParseLwPolyline(own);
  // Meshes keep their vertices and faces as they are: a polyline would lose the faces.
  if (type == "POLYLINE" && !IsMeshPolyline(own)) return ParsePolyline(own, followers);
  // Only mesh polylines carry their followers into the kept groups; the other kinds below are
  // parsed from the head's groups alone.
  if (type == "POLYLINE") return ParseOther(type, own, followers);
  if (type == "INSERT") return ParseInsert(own);
  if (type == "TEXT") return ParseText(own);
  if (type == "POINT") return ParsePoint(own);
  return ParseOther(type, own, {});
}

}  // namespace

bool StartsSequence(const Record& record) {
  // Every POLYLINE starts a sequence; an INSERT does so only if it has a group 66 with value 1,
  // anywhere among its groups.
  if (record.type == "POLYLINE") return true;
  if (record.type != "INSERT") return false;
  return std::any_of(record.groups.begin(), record.groups.end(),
                     [](const Group& g) { return g.code == 66 && ToInt(g) == 1; });
}

bool IsSequenceMember(std::string_view type) { return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND"; }

// Splitting runs first, so the parser sees only what remains after the common groups and the
// skipped application data. dxfType was already set from the record type by the splitter.
ReadEntity EntityFromRecords(const Record& head, const std::vector<Record>& followers) {
  SplitRecord split = CommonGroupSplitter(head).Split();
  Entity& entity = split.read.entity;
  entity.shape = ParseShape(entity.dxfType, split.own, followers);
  return std::move(split.read);
}

}  // namespace zelm::simcad::dxf
