#pragma once
// The stand-in CAD's drawing: plain entity records as a DXF file carries them, in model-space
// order, with the blocks that block references use. Angles are radians here (DXF stores
// circle-arc angles in degrees; the reader and writer convert).
//
// A drawing read from a file also holds what the model leaves out (the header, the tables,
// paper space, objects, every group an entity's kind does not model, extended data), as the
// records the file had, opaque to everything but the DXF layer: saving writes those back as
// they were and the model's entities over them. Models compare without them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zelm::simcad {

namespace dxf {
struct EntitySource;
struct FileSource;

// The one tag type of the DXF layer, held by the model for what it leaves out: a group (code
// and value) and a record of groups. In a record read from a file, value holds the bytes of the value line as the file
// has them (without the line end), so that a group written back is the group read. In the groups of an OtherEntity,
// texts are decoded to UTF-8.
struct Group {
  int code = 0;
  std::string value;
  int line = 0;  // line number of the value in the file; 0 for groups made here
  friend bool operator==(const Group& a, const Group& b) { return a.code == b.code && a.value == b.value; }
};

// One record: a "0 TYPE" group and the groups up to the next group 0.
struct Record {
  std::string type;  // upper case, trimmed
  Group head;        // the 0 group as the file has it
  std::vector<Group> groups;
  int line() const { return head.line; }
};

}  // namespace dxf

struct Entity;

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline constexpr Vec3 kWorldZ{0.0, 0.0, 1.0};

struct Line {
  Vec3 start;
  Vec3 end;
  friend bool operator==(const Line&, const Line&) = default;
};

struct Circle {
  Vec3 center;  // in the entity's object coordinate system (OCS), as DXF stores it
  double radius = 0.0;
  friend bool operator==(const Circle&, const Circle&) = default;
};

// Counter-clockwise about the normal from startAngle to endAngle.
struct Arc {
  Vec3 center;  // OCS
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
  friend bool operator==(const Arc&, const Arc&) = default;
};

struct Ellipse {
  Vec3 center;         // world coordinates
  Vec3 majorAxis;      // world vector from the centre to the end of the major axis
  double ratio = 1.0;  // minor radius / major radius
  double startParam = 0.0;
  double endParam = 6.283185307179586;
  friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

struct LwVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  friend bool operator==(const LwVertex&, const LwVertex&) = default;
};

// Lightweight polyline: 2-D vertices in the OCS at one elevation.
struct LwPolyline {
  std::vector<LwVertex> vertices;
  bool closed = false;
  double elevation = 0.0;
  double constantWidth = 0.0;
  friend bool operator==(const LwPolyline&, const LwPolyline&) = default;
};

struct PolyVertex {
  Vec3 point;
  double bulge = 0.0;
  friend bool operator==(const PolyVertex&, const PolyVertex&) = default;
};

// Old-style POLYLINE with VERTEX records: 2-D (OCS, at the elevation) or 3-D (world).
struct Polyline {
  bool is3d = false;
  std::vector<PolyVertex> vertices;
  bool closed = false;
  double elevation = 0.0;  // 2-D only
  friend bool operator==(const Polyline&, const Polyline&) = default;
};

// A block reference; with more than one column or row, an array of copies of the block
// (MINSERT): copy (i, j) lies i column spacings and j row spacings from the position, along
// the reference's rotated axes in its OCS.
struct Insert {
  std::string blockName;
  Vec3 position;  // OCS
  Vec3 scale{1.0, 1.0, 1.0};
  double rotation = 0.0;
  int columns = 1;
  int rows = 1;
  double columnSpacing = 0.0;
  double rowSpacing = 0.0;
  std::vector<Entity> attributes{};  // its ATTRIB entities, kept with their own groups
  friend bool operator==(const Insert&, const Insert&) = default;
};

struct Text {
  Vec3 position;
  double height = 0.0;
  double rotation = 0.0;
  std::string value;
  friend bool operator==(const Text&, const Text&) = default;
};

struct Point {
  Vec3 position;
  friend bool operator==(const Point&, const Point&) = default;
};

// Any other kind (HATCH, DIMENSION, SPLINE, MTEXT, ...): its own groups, texts decoded, so
// that selections and extents see it. Members of its sequence (the VERTEX records of a mesh)
// follow as a (0, TYPE) group and their groups.
struct OtherEntity {
  std::vector<dxf::Group> groups;  // everything after the common groups
  friend bool operator==(const OtherEntity&, const OtherEntity&) = default;
};

using Shape = std::variant<Line, Circle, Arc, Ellipse, LwPolyline, Polyline, Insert, Text, Point, OtherEntity>;

struct Entity {
  std::uint64_t handle = 0;  // unique within the drawing, written in hexadecimal
  std::string dxfType;       // "LINE", "CIRCLE", ... as in the file (group 0)
  std::string layer = "0";
  int color = 256;  // 256 = by layer
  double thickness = 0.0;
  Vec3 normal = kWorldZ;  // extrusion direction
  Shape shape;
  std::shared_ptr<const dxf::EntitySource> source{};  // the records read, when it came from a file
  friend bool operator==(const Entity& a, const Entity& b) {
    return a.handle == b.handle && a.dxfType == b.dxfType && a.layer == b.layer && a.color == b.color &&
           a.thickness == b.thickness && a.normal == b.normal && a.shape == b.shape;
  }
};

struct Block {
  std::string name;
  Vec3 basePoint;
  std::vector<Entity> entities;
  friend bool operator==(const Block&, const Block&) = default;
};

struct Layer {
  std::string name;
  int color = 7;
  friend bool operator==(const Layer&, const Layer&) = default;
};

struct Drawing {
  std::vector<Layer> layers;            // always holds "0"
  std::map<std::string, Block> blocks;  // by name, user blocks only
  std::vector<Entity> modelSpace;       // in drawing order
  std::uint64_t nextHandle = 0x100;     // the next handle to give out
  // How the drawing's file holds its texts, so that saving it loses none: UTF-8 from R2007 on,
  // else the code page that $DWGCODEPAGE names.
  std::string codePage = "ANSI_1252";
  bool utf8 = false;
  std::shared_ptr<const dxf::FileSource> source{};  // the file read, when it came from one
  friend bool operator==(const Drawing& a, const Drawing& b) {
    return a.layers == b.layers && a.blocks == b.blocks && a.modelSpace == b.modelSpace &&
           a.nextHandle == b.nextHandle && a.codePage == b.codePage && a.utf8 == b.utf8;
  }

  // Gives out a fresh handle, above every handle in use.
  std::uint64_t NewHandle() { return nextHandle++; }
};

// The DXF type name of a shape as a new entity of that kind would carry it.
std::string DxfTypeOf(const Shape& shape);

// Handles as texts: upper-case hexadecimal without leading zeros, as the CAD shows them.
std::string HandleText(std::uint64_t handle);
// Reads a hexadecimal handle (either letter case); nullopt for anything else.
std::optional<std::uint64_t> ParseHandleText(std::string_view text);

}  // namespace zelm::simcad
