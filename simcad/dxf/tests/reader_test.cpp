/*
 * Tests reading DXF text and binary files into a Drawing. They cover R12 and R2000 layouts, which
 * records reach modelSpace and blocks, how handles are kept or replaced, tolerance of line ends,
 * padding and data after EOF, text decoding by version and code page, and the line and message of
 * each DxfError. Drawings are built from group text with dxf_test::Groups, the local Section and
 * EntitiesOnly, or byte by byte with BinaryDxf. Several cases write the read drawing back and read
 * it again to compare Drawings. The last test drives dxf::GroupReader directly over an endless
 * stream until it reaches its input limit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <istream>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/tests/dxf_text.h"
#include "simcad/dxf/text_codec.h"

// The DXF group lists here are laid out one record per line, as a drawing file holds them,
// which the formatter would break up.
// clang-format off

namespace zelm::simcad {
namespace {

using dxf_test::Groups;
using dxf_test::Read;

// Wraps formatted group text between the SECTION record with its name and ENDSEC.
std::string Section(std::string_view name, const std::string& body) {
  return Groups({{0, "SECTION"}, {2, name}}) + body + Groups({{0, "ENDSEC"}});
}

// The smallest file most cases use: one ENTITIES section and EOF. There is no header, so no
// version, handle seed or code page is named.
std::string EntitiesOnly(const std::string& body) {
  return Section("ENTITIES", body) + Groups({{0, "EOF"}});
}

// An R12 drawing as older programs write it: no handles, no subclass markers.
std::string R12Drawing() {
  // The LAYER table lacks layer "0". ENTITIES holds records in the order R12DrawingWithoutHandles
  // reads them by index: line, circle with normal (0,0,-1), arc, a closed 2D polyline whose second
  // vertex has flag 16, a 3D polyline (70 8), an insert with an ATTRIB, text, point, and a SOLID
  // with two corners.
  return Section("HEADER", Groups({{9, "$ACADVER"}, {1, "AC1009"}})) +
         Section("TABLES", Groups({{0, "TABLE"}, {2, "LAYER"}, {70, "1"},
                                   {0, "LAYER"}, {2, "Walls"}, {70, "0"}, {62, "1"}, {6, "CONTINUOUS"},
                                   {0, "ENDTAB"}})) +
         Section("BLOCKS", Groups({{0, "BLOCK"}, {8, "0"}, {2, "Box"}, {70, "0"},
                                   {10, "1"}, {20, "2"}, {30, "0"},
                                   {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                   {0, "ENDBLK"}, {8, "0"}})) +
         Section("ENTITIES", Groups({
             {0, "LINE"}, {8, "Walls"}, {62, "1"}, {39, "2"},
             {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
             {0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {40, "2"},
             {210, "0"}, {220, "0"}, {230, "-1"},
             {0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "90"}, {51, "180"},
             {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "2.5"}, {70, "1"},
             {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "2.5"}, {42, "1"},
             {0, "VERTEX"}, {8, "0"}, {10, "9"}, {20, "9"}, {30, "2.5"}, {70, "16"},
             {0, "VERTEX"}, {8, "0"}, {10, "2"}, {20, "0"}, {30, "2.5"},
             {0, "SEQEND"}, {8, "0"},
             {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "8"},
             {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "32"},
             {0, "SEQEND"}, {8, "0"},
             {0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "Box"}, {10, "5"}, {20, "6"}, {41, "2"},
             {42, "2"}, {50, "45"},
             {0, "ATTRIB"}, {8, "0"}, {10, "5"}, {20, "6"}, {40, "1"}, {1, "A-1"}, {2, "TAG"}, {70, "0"},
             {0, "SEQEND"}, {8, "0"},
             {0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "2.5"}, {1, "Hello"}, {50, "30"},
             {0, "POINT"}, {8, "0"}, {10, "3"}, {20, "4"}, {30, "5"},
             {0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
         })) +
         Groups({{0, "EOF"}});
}

// Returns the shape as T. When the variant holds another kind, it throws std::runtime_error naming
// the entity's dxfType, so a wrong kind fails the test with a message instead of dereferencing
// null.
template <typename T>
const T& ShapeOf(const Entity& entity) {
  const T* shape = std::get_if<T>(&entity.shape);
  if (shape == nullptr) throw std::runtime_error("unexpected kind " + entity.dxfType);
  return *shape;
}

TEST(DxfRead, R12DrawingWithoutHandles) {
  const Drawing d = Read(R12Drawing());
  ASSERT_EQ(d.layers.size(), 2u);
  // Layer "0" with colour 7 comes first, ahead of the table's own entry.
  EXPECT_EQ(d.layers[0], (Layer{"0", 7}));  // added: the table lacks it
  EXPECT_EQ(d.layers[1], (Layer{"Walls", 1}));

  ASSERT_EQ(d.blocks.count("Box"), 1u);
  const Block& box = d.blocks.at("Box");
  EXPECT_EQ(box.basePoint, (Vec3{1, 2, 0}));
  ASSERT_EQ(box.entities.size(), 1u);
  // The block's line keeps its own coordinates; the base point (1,2,0) is not added to its end
  // (1,0,0).
  EXPECT_EQ(ShapeOf<Line>(box.entities[0]).end, (Vec3{1, 0, 0}));

  // Nine entities: one per ENTITIES record other than VERTEX, ATTRIB and SEQEND, which are folded
  // into their owners.
  ASSERT_EQ(d.modelSpace.size(), 9u);
  const Entity& line = d.modelSpace[0];
  EXPECT_EQ(line.layer, "Walls");
  EXPECT_EQ(line.color, 1);
  // Group 39 gives the thickness.
  EXPECT_EQ(line.thickness, 2.0);
  EXPECT_EQ(ShapeOf<Line>(line), (Line{{1, 2, 3}, {4, 5, 6}}));

  // Groups 210, 220 and 230 give the normal.
  EXPECT_EQ(d.modelSpace[1].normal, (Vec3{0, 0, -1}));
  EXPECT_EQ(ShapeOf<Circle>(d.modelSpace[1]), (Circle{{1, 1, 0}, 2}));

  const Arc& arc = ShapeOf<Arc>(d.modelSpace[2]);
  // Angles are read in degrees and held in radians: 90 becomes pi / 2 and 180 becomes pi, compared
  // exactly.
  EXPECT_EQ(arc.startAngle, std::numbers::pi / 2);
  EXPECT_EQ(arc.endAngle, std::numbers::pi);

  const Polyline& flat = ShapeOf<Polyline>(d.modelSpace[3]);
  EXPECT_FALSE(flat.is3d);
  EXPECT_TRUE(flat.closed);
  // The elevation comes from the polyline's own 30 group, and each vertex keeps its z of 2.5. The
  // first vertex's bulge (42 1) becomes 1.0, and the third vertex, with no 42 group, gets 0.
  EXPECT_EQ(flat.elevation, 2.5);
  EXPECT_EQ(flat.vertices, (std::vector<PolyVertex>{{{0, 0, 2.5}, 1.0}, {{2, 0, 2.5}, 0.0}}))
      << "the spline frame vertex (flag 16) is not part of the polyline";

  // Flag 8 on the POLYLINE makes it 3D.
  const Polyline& space = ShapeOf<Polyline>(d.modelSpace[4]);
  EXPECT_TRUE(space.is3d);
  EXPECT_EQ(space.vertices, (std::vector<PolyVertex>{{{1, 2, 3}, 0.0}}));

  const Insert& insert = ShapeOf<Insert>(d.modelSpace[5]);  // its attributes are dropped
  EXPECT_EQ(insert.blockName, "Box");
  // Groups 41 and 42 give an x and y scale of 2. The z scale has no group and is 1. The rotation
  // of 45 degrees becomes pi / 4.
  EXPECT_EQ(insert.scale, (Vec3{2, 2, 1}));
  EXPECT_EQ(insert.rotation, std::numbers::pi / 4);

  const Text& text = ShapeOf<Text>(d.modelSpace[6]);
  EXPECT_EQ(text.value, "Hello");
  EXPECT_EQ(text.height, 2.5);
  EXPECT_EQ(text.rotation, 0.5235987755982989) << "the double nearest to pi / 6";

  EXPECT_EQ(ShapeOf<Point>(d.modelSpace[7]).position, (Vec3{3, 4, 5}));

  // The SOLID has no shape of its own here, so it is kept as OtherEntity. Its layer group is taken
  // out and only the corner groups remain.
  const Entity& solid = d.modelSpace[8];
  EXPECT_EQ(solid.dxfType, "SOLID");
  EXPECT_EQ(ShapeOf<OtherEntity>(solid).groups,
            (std::vector<dxf::Group>{{10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}))
      << "an R12 drawing stays R12: no subclass marker";

  // Nine model space entities and the block's line, all read without handles, get ten distinct
  // fresh handles from 0x100 up, and nextHandle lies above the highest of them.
  std::set<std::uint64_t> handles;
  for (const Entity& e : d.modelSpace) handles.insert(e.handle);
  handles.insert(box.entities[0].handle);
  EXPECT_EQ(handles.size(), 10u) << "every entity has its own fresh handle";
  EXPECT_GE(*handles.begin(), 0x100u);
  EXPECT_GT(d.nextHandle, *handles.rbegin());
}

// An R2000 layout with $HANDSEED 400. BLOCKS holds a *Model_Space block with a line (21) and a
// *Paper_Space0 block with a circle (25). ENTITIES holds a line with reactors, a paper space
// circle (67 1), a lightweight polyline with flags 129, and an MTEXT with a \U+ escape and
// extended data.
std::string R2000Drawing() {
  const std::string blocks = Groups({
      {0, "BLOCK"}, {5, "20"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},
      {100, "AcDbBlockBegin"}, {2, "*Model_Space"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
      {3, "*Model_Space"}, {1, ""},
      {0, "LINE"}, {5, "21"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"},
      {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"},
      {0, "ENDBLK"}, {5, "22"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"},
      {0, "BLOCK"}, {5, "24"}, {330, "23"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"},
      {100, "AcDbBlockBegin"}, {2, "*Paper_Space0"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
      {0, "CIRCLE"}, {5, "25"}, {330, "23"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"},
      {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"},
      {0, "ENDBLK"}, {5, "26"}, {330, "23"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"},
  });
  const std::string entities = Groups({
      {0, "LINE"}, {5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "99"}, {102, "}"}, {330, "1F"},
      {100, "AcDbEntity"}, {8, "0"}, {62, "3"}, {100, "AcDbLine"}, {39, "1.5"},
      {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
      {210, "0"}, {220, "1"}, {230, "0"},
      {0, "CIRCLE"}, {5, "2B"}, {330, "1F"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"},
      {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"},
      {0, "LWPOLYLINE"}, {5, "2C"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},
      {100, "AcDbPolyline"}, {90, "3"}, {70, "129"}, {43, "0"}, {38, "2"},
      {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "0"}, {40, "0.1"}, {41, "0.2"},
      {10, "1"}, {20, "1"}, {91, "7"},
      {0, "MTEXT"}, {5, "2D"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMText"},
      {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"}, {1, "\\U+00C4pfel"}, {7, "Standard"},
      {210, "0"}, {220, "0"}, {230, "1"}, {1001, "ACAD"}, {1000, "x"},
  });
  return Section("HEADER", Groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "400"}})) +
         Section("CLASSES", "") + Section("BLOCKS", blocks) + Section("ENTITIES", entities) +
         Section("OBJECTS", Groups({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}})) +
         Groups({{0, "EOF"}});
}

TEST(DxfRead, R2000DrawingKeepsHandlesAndModelSpaceOnly) {
  const Drawing d = Read(R2000Drawing());
  // Neither *Model_Space nor *Paper_Space0 enters blocks. The line inside *Model_Space does not
  // join modelSpace either: the three entities are the ENTITIES line, polyline and MTEXT.
  EXPECT_TRUE(d.blocks.empty()) << "model and paper space blocks are not user blocks";
  ASSERT_EQ(d.modelSpace.size(), 3u) << "the paper space circle is not in the model";
  // nextHandle is 0x400 as read, which already lies above every handle in the file.
  EXPECT_EQ(d.nextHandle, 0x400u) << "from $HANDSEED";

  const Entity& line = d.modelSpace[0];
  // Handle 2A is read as hexadecimal, 0x2A.
  EXPECT_EQ(line.handle, 0x2Au);
  EXPECT_EQ(line.color, 3);
  EXPECT_EQ(line.thickness, 1.5);
  EXPECT_EQ(line.normal, (Vec3{0, 1, 0}));
  EXPECT_EQ(ShapeOf<Line>(line), (Line{{1, 2, 3}, {4, 5, 6}}));

  const Entity& lw = d.modelSpace[1];
  EXPECT_EQ(lw.handle, 0x2Cu);
  const LwPolyline& polyline = ShapeOf<LwPolyline>(lw);
  // Flags 129 include bit 1, so the polyline is closed; group 38 gives the elevation 2.
  EXPECT_TRUE(polyline.closed);
  EXPECT_EQ(polyline.elevation, 2.0);
  // Each LwVertex holds x, y, bulge, and the start and end widths from groups 40 and 41. The bulge
  // 0.5 belongs to the first vertex and the widths to the second. The 43 constant width and the 91
  // group go into no vertex.
  EXPECT_EQ(polyline.vertices, (std::vector<LwVertex>{{0, 0, 0.5, 0, 0}, {1, 0, 0, 0.1, 0.2},
                                                      {1, 1, 0, 0, 0}}));

  const Entity& mtext = d.modelSpace[2];
  EXPECT_EQ(mtext.dxfType, "MTEXT");
  EXPECT_EQ(mtext.normal, kWorldZ);
  // The MTEXT has no shape of its own and stays OtherEntity. Its normal moves to Entity::normal.
  // Its groups keep the AcDbMText marker, its values and the extended data, with the \U+00C4
  // escape decoded to UTF-8.
  EXPECT_EQ(ShapeOf<OtherEntity>(mtext).groups,
            (std::vector<dxf::Group>{
                {100, "AcDbMText"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"},
                {1, "Äpfel"}, {7, "Standard"}, {1001, "ACAD"}, {1000, "x"}}))
      << "owner, reactors and the common groups are taken out";
}

// The seed is 30. The block's line and the first model space line both claim 2A, the second line
// has no handle, and the third claims 1000.
TEST(DxfRead, DuplicateAndMissingHandlesBecomeUnique) {
  const std::string line = Groups({{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"},
                                   {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  const std::string text =
      Section("HEADER", Groups({{9, "$HANDSEED"}, {5, "30"}})) +
      Section("BLOCKS", Groups({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"},
                                {0, "LINE"}, {5, "2A"}}) + line + Groups({{0, "ENDBLK"}})) +
      Section("ENTITIES", Groups({{0, "LINE"}, {5, "2A"}}) + line + Groups({{0, "LINE"}}) + line +
                              Groups({{0, "LINE"}, {5, "1000"}}) + line) +
      Groups({{0, "EOF"}});
  const Drawing d = Read(text);
  ASSERT_EQ(d.modelSpace.size(), 3u);
  // The block is read first, so its line keeps 2A and the later model space line gets a fresh
  // handle.
  EXPECT_EQ(d.blocks.at("B").entities[0].handle, 0x2Au) << "the first holder keeps it";
  EXPECT_EQ(d.modelSpace[2].handle, 0x1000u);
  const std::uint64_t fresh1 = d.modelSpace[0].handle;
  const std::uint64_t fresh2 = d.modelSpace[1].handle;
  EXPECT_NE(fresh1, fresh2);
  for (const std::uint64_t h : {fresh1, fresh2}) {
    // Fresh handles start above 0x1000, the highest handle in the file, not at the seed 30.
    EXPECT_GT(h, 0x1000u) << "fresh handles lie above every handle in use";
  }
  EXPECT_GT(d.nextHandle, std::max(fresh1, fresh2));
}

struct ToleranceCase {
  const char* name;
  std::string text;
};

TEST(DxfRead, ToleratesWhatRealFilesContain) {
  const std::string line = Groups({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "3"},
                                   {11, "4"}, {21, "5"}, {31, "6"}});
  // Replaces every LF with the given line end, so one file text yields the CRLF, CR CR LF and CR
  // variants.
  const auto withLineEnds = [](const std::string& text, const std::string& end) {
    std::string out;
    for (const char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  // Several cases put bytes after EOF that would fail or add a record if they were read. The case
  // with the end-of-file mark on the EOF line drops the final LF first, so the mark directly
  // follows the EOF value. The empty 999 value checks an empty value line under CR line ends.
  const ToleranceCase cases[] = {
      {"CRLF line ends", withLineEnds(EntitiesOnly(line), "\r\n")},
      {"CR CR LF line ends", withLineEnds(EntitiesOnly(line), "\r\r\n")},
      {"CR line ends", withLineEnds(EntitiesOnly(line), "\r")},
      {"CR line ends and an empty first value",
       withLineEnds(Groups({{999, ""}}) + EntitiesOnly(line), "\r")},
      {"blank lines after EOF", EntitiesOnly(line) + "\n\n\n"},
      {"a DOS end-of-file mark after EOF", EntitiesOnly(line) + "\x1A"},
      {"a DOS end-of-file mark on the EOF line", EntitiesOnly(line).substr(0, EntitiesOnly(line).size() - 1) + "\x1A"},
      {"NUL padding after EOF", EntitiesOnly(line) + std::string(5000, '\0')},
      {"anything after EOF", EntitiesOnly(line) + "garbage\n0\nLINE\n"},
      {"spaces around group codes",
       "  0\nSECTION\n  2\nENTITIES\n  0 \nLINE\n 8\n0\n 10  \n1\n20\n2\n30\n3\n11\n4\n21\n5\n31\n6\n"
       "  0\nENDSEC\n  0\nEOF\n"},
      {"comments", Groups({{999, "written by hand"}}) + EntitiesOnly(line)},
      {"a byte order mark", "\xEF\xBB\xBF" + EntitiesOnly(line)},
      {"a blank last line", EntitiesOnly(line) + "\n"},
      {"numbers with a plus sign and spaces",
       EntitiesOnly(Groups({{0, "LINE"}, {10, " +1"}, {20, "2.0 "}, {30, "3e0"}, {11, "4"},
                            {21, "5"}, {31, "6"}}))},
      {"unknown sections",
       Section("THUMBNAILIMAGE", Groups({{90, "3"}, {310, "ABCDEF"}})) +
           Section("ACDSDATA", Groups({{0, "ACDSSCHEMA"}, {90, "0"}})) + EntitiesOnly(line)},
      {"a block reference flagged with attributes it does not have",
       EntitiesOnly(Groups({{0, "INSERT"}, {2, "X"}, {66, "1"}}) + line)},
  };
  for (const ToleranceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawing d = Read(c.text);
    ASSERT_FALSE(d.modelSpace.empty());
    // back() is used because one case puts an INSERT ahead of the line, and the line must be the
    // last entity read.
    EXPECT_EQ(ShapeOf<Line>(d.modelSpace.back()), (Line{{1, 2, 3}, {4, 5, 6}}));
  }
}

// A binary file as writers produce it: the sentinel, then each group as its code (two bytes
// from R13 on, one byte in R12) and its value typed by the code.
class BinaryDxf {
 public:
  // The 22 bytes are the sentinel text, CR LF, 0x1A and a NUL. The length is passed because the
  // literal holds a NUL, where a plain C string would end.
  explicit BinaryDxf(bool wideCodes) : wide_(wideCodes) { bytes_.assign("AutoCAD Binary DXF\r\n\x1A\0", 22); }

  // A text value is its bytes followed by a NUL, so it may hold a LF.
  BinaryDxf& Text(int code, std::string_view value) {
    Code(code);
    bytes_ += value;
    bytes_ += '\0';
    return *this;
  }
  // A double is its IEEE 754 bits as eight bytes, least significant first.
  BinaryDxf& Double(int code, double value) {
    Code(code);
    return Little(std::bit_cast<std::uint64_t>(value), 8);
  }
  // The value is cast to 16 bits, so a negative value is written in two's complement.
  BinaryDxf& Int16(int code, int value) {
    Code(code);
    return Little(static_cast<std::uint16_t>(value), 2);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  // A code takes two bytes with wide codes and one byte otherwise. With one byte, a code above 255
  // would keep only its low byte.
  void Code(int code) { Little(static_cast<std::uint64_t>(code), wide_ ? 2 : 1); }
  // Byte i holds bits 8i to 8i+7 of value, so the least significant byte comes first.
  BinaryDxf& Little(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  bool wide_;
  std::string bytes_;
};

// The version is AC1015 with wide codes and AC1009 with one-byte codes. The line's coordinates
// 0.1, -1e-300 and 1/3 check that doubles arrive bit for bit. Its colour arrives as a 16-bit
// integer.
std::string BinaryDrawing(bool wideCodes) {
  BinaryDxf b(wideCodes);
  b.Text(0, "SECTION").Text(2, "HEADER").Text(9, "$ACADVER").Text(1, wideCodes ? "AC1015" : "AC1009")
      .Text(0, "ENDSEC").Text(0, "SECTION").Text(2, "ENTITIES")
      .Text(0, "LINE").Text(5, "2A").Text(8, "Walls").Int16(62, 3)
      .Double(10, 0.1).Double(20, -1e-300).Double(30, 0).Double(11, 1.0 / 3).Double(21, 2.5).Double(31, 0)
      .Text(0, "ENDSEC").Text(0, "EOF");
  return b.bytes();
}

// What real files hold that the reader once refused or misread.
TEST(DxfRead, ReadsWhatRealFilesHold) {
  // The text cases spell 1/3 as 0.3333333333333333, which reads as the same double as 1.0 / 3.
  // They leave out the z groups, which read as 0.
  const Line expected{{0.1, -1e-300, 0}, {1.0 / 3, 2.5, 0}};
  const struct {
    const char* what;
    std::string text;
    const char* layer;
    int color;
  } cases[] = {
      {"binary DXF from R13 on", BinaryDrawing(true), "Walls", 3},
      {"binary DXF of R12", BinaryDrawing(false), "Walls", 3},
      {"header pairs ahead of the first section",
       Groups({{9, "$ACADVER"}, {1, "AC1009"}}) +
           EntitiesOnly(Groups({{0, "LINE"}, {8, "Walls"}, {62, "3"}, {10, "0.1"}, {20, "-1e-300"}, {11, "0.3333333333333333"},
                                {21, "2.5"}})), "Walls", 3},
      {"an empty handle",
       EntitiesOnly(Groups({{0, "LINE"}, {5, ""}, {8, "Walls"}, {62, "3"}, {10, "0.1"}, {20, "-1e-300"},
                            {11, "0.3333333333333333"}, {21, "2.5"}})), "Walls", 3},
      {"layer and colour after the subclass marker",
       EntitiesOnly(Groups({{0, "LINE"}, {5, "2A"}, {100, "AcDbEntity"}, {100, "AcDbLine"}, {8, "Walls"},
                            {62, "3"}, {10, "0.1"}, {20, "-1e-300"}, {11, "0.3333333333333333"}, {21, "2.5"}})),
       "Walls", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing d;
    // A refusal is reported as a failure of this case and the loop moves on, instead of the first
    // DxfError ending the whole test.
    try {
      d = Read(c.text);
    } catch (const DxfError& error) {
      ADD_FAILURE() << "refused: " << error.what();
      continue;
    }
    ASSERT_EQ(d.modelSpace.size(), 1u);
    EXPECT_EQ(ShapeOf<Line>(d.modelSpace[0]), expected);
    EXPECT_EQ(d.modelSpace[0].layer, c.layer);
    EXPECT_EQ(d.modelSpace[0].color, c.color);
    // A fresh handle replaces both the empty handle and an absent one, so no entity is left at 0.
    EXPECT_NE(d.modelSpace[0].handle, 0u);
    // Written back (binary as ASCII), it reads the same.
    EXPECT_EQ(Read(dxf_test::Write(d)), d);
  }
}

// A binary value may hold a line end, which an ASCII file cannot: it becomes an escape.
TEST(DxfRead, BinaryTextWithALineEndStaysOneValue) {
  // Wide codes but no header, so the file names no version.
  BinaryDxf b(true);
  b.Text(0, "SECTION").Text(2, "ENTITIES").Text(0, "TEXT").Text(5, "2A").Text(8, "0").Double(10, 1).Double(20, 2)
      .Double(40, 1).Text(1, "two\nlines").Text(0, "ENDSEC").Text(0, "EOF");
  const Drawing d = Read(b.bytes());
  ASSERT_EQ(d.modelSpace.size(), 1u);
  EXPECT_EQ(ShapeOf<Text>(d.modelSpace[0]).value, "two\nlines");
  // Written as ASCII and read back, the value still holds its LF and the Drawing compares equal.
  EXPECT_EQ(Read(dxf_test::Write(d)), d);
}

// A spline read without its subclass markers is written with them: readers of later versions
// need them, whatever version the file names.
TEST(DxfRead, SplineWithoutSubclassMarkersIsWrittenWithThem) {
  // A SPLINE with no handle, owner or subclass markers, in a file that names no version.
  const std::string spline = Groups({{0, "SPLINE"}, {8, "0"}, {62, "7"}, {70, "8"}, {71, "1"}, {72, "4"}, {73, "2"},
                                     {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                                     {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"}});
  const std::string written = dxf_test::GroupLines(dxf_test::Write(Read(EntitiesOnly(spline))));
  // The written record must contain this run: AcDbEntity before the layer, and AcDbSpline between
  // the colour and the flags.
  const std::string marked = dxf_test::GroupLines(Groups({{0, "SPLINE"}, {100, "AcDbEntity"}, {8, "0"}, {62, "7"},
                                                          {100, "AcDbSpline"}, {70, "8"}}));
  EXPECT_NE(written.find(marked), std::string::npos) << written;
}

TEST(DxfRead, TextIsDecodedToUtf8) {
  const struct {
    const char* raw;
    const char* expected;
  } cases[] = {
      {"plain", "plain"},
      {"\\U+00C4rger \\U+20ac", "Ärger €"},
      {"\\U+D83D\\U+DE00", "\xF0\x9F\x98\x80"},   // a surrogate pair
      {"\\U+D83D alone", "\xEF\xBF\xBD alone"},  // a lone surrogate
      {"\\U+12 short", "\\U+12 short"},
      {"Caf\xE9 \x80", "Café €"},  // Windows-1252 from an older file
      {"UTF-8 \xCE\xA9", "UTF-8 Ω"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    // The layer (8) and the text value (1) are decoded alike. Without a header, \U+ escapes become
    // UTF-8, a surrogate pair joins into one character, an escape with too few digits stays as
    // written, bytes that are not UTF-8 read as Windows-1252, and valid UTF-8 stays as it is.
    const Drawing d = Read(EntitiesOnly(Groups({{0, "TEXT"}, {8, c.raw}, {1, c.raw}})));
    ASSERT_EQ(d.modelSpace.size(), 1u);
    EXPECT_EQ(ShapeOf<Text>(d.modelSpace[0]).value, c.expected);
    EXPECT_EQ(d.modelSpace[0].layer, c.expected);
  }
}

// The header names the version and $DWGCODEPAGE; before AC1021, the code page decides how
// non-ASCII bytes read.
TEST(DxfRead, TextIsReadInTheFilesEncoding) {
  const struct {
    const char* version;
    const char* codePage;
    const char* raw;
    const char* expected;
  } cases[] = {
      // Shift-JIS lead bytes 0x90, 0x96, 0x8D, 0x8F; trail bytes that are a backslash; half-width
      // katakana; an NEC special character.
      {"AC1015", "ANSI_932", "\x90\x7D\x96\xCA \x83\x5C\x95\x5C \xB1 \x87\x40", "図面 ソ表 ｱ ①"},
      {"AC1009", "ansi_932", "\x8D\x82\x8F\x6F", "高出"},
      {"AC1015", "ANSI_936", "\xD6\xD0\xCE\xC4 \x80", "中文 €"},
      {"AC1018", "ANSI_949", "\xC7\xD1\xB1\xB9", "한국"},
      {"AC1018", "ANSI_950", "\xA4\xA4\xA4\xE5", "中文"},
      {"AC1015", "ANSI_1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"AC1015", "ANSI_1253", "\xD9\xEC\xDD\xE3\xE1", "Ωμέγα"},
      {"AC1015", "ANSI_1250", "\x8A\xE8", "Šč"},
      // Bytes that are no character survive as a character of their own.
      {"AC1015", "ANSI_1252", "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
      {"AC1015", "ANSI_932", "\\U+00E9\x82\xA0", "éあ"},
      {"AC1015", "ANSI_932", "\x82 ", "\u0082 "},    // a lead byte without its trail
      {"AC1015", "ANSI_1253", "\xAA", "\uF7AA"},      // a byte that is no character
      // From R2007 on, UTF-8 whatever the code page; invalid UTF-8 is read in the code page.
      {"AC1021", "ANSI_932", "日本 \xF0\x9F\x98\x80", "日本 \xF0\x9F\x98\x80"},
      {"AC1027", "ANSI_932", "\x93\xFA\x96\x7B", "日本"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const Drawing d = Read(Section("HEADER", Groups({{9, "$ACADVER"}, {1, c.version},
                                                     {9, "$DWGCODEPAGE"}, {3, c.codePage}})) +
                           EntitiesOnly(Groups({{0, "TEXT"}, {8, c.raw}, {1, c.raw}})));
    ASSERT_EQ(d.modelSpace.size(), 1u);
    EXPECT_EQ(ShapeOf<Text>(d.modelSpace[0]).value, c.expected);
    EXPECT_EQ(d.modelSpace[0].layer, c.expected);
    // codePage is kept as spelled in the file: the "ansi_932" case keeps its lower case, though
    // its bytes decode as code page 932.
    EXPECT_EQ(d.codePage, c.codePage);
    // A string comparison works because each version name is AC followed by four digits: AC1018
    // sorts below AC1021, and AC1027 above it.
    EXPECT_EQ(d.utf8, std::string_view(c.version) >= "AC1021");
  }
}

// A mesh (70 64) with four vertices; the mesh and its member records carry handles 40 to 45.
TEST(DxfRead, MeshPolylinesAreKeptWithTheirVertices) {
  const Drawing d = Read(EntitiesOnly(Groups({
      {0, "POLYLINE"}, {5, "40"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"},
      {0, "VERTEX"}, {5, "41"}, {330, "40"}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "192"},
      {0, "VERTEX"}, {5, "42"}, {8, "0"}, {10, "1"}, {20, "0"}, {70, "192"},
      {0, "VERTEX"}, {5, "43"}, {8, "0"}, {10, "0"}, {20, "1"}, {70, "192"},
      {0, "VERTEX"}, {5, "44"}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "128"},
      {71, "1"}, {72, "2"}, {73, "3"},
      {0, "SEQEND"}, {5, "45"}, {8, "0"},
  })));
  ASSERT_EQ(d.modelSpace.size(), 1u);
  const Entity& mesh = d.modelSpace[0];
  EXPECT_EQ(mesh.dxfType, "POLYLINE");
  EXPECT_EQ(mesh.handle, 0x40u);
  // The mesh has no shape of its own and stays OtherEntity; its handle 40 moves to Entity::handle.
  const auto& groups = ShapeOf<OtherEntity>(mesh).groups;
  // Each member record starts with a code 0 group inside the mesh's groups.
  const auto members = std::count_if(groups.begin(), groups.end(),
                                     [](const auto& g) { return g.code == 0; });
  EXPECT_EQ(members, 5) << "four vertices and the SEQEND, without their handles";
  // No 5 group remains: the vertex and SEQEND handles 41 to 45 are dropped, along with the mesh's
  // own handle.
  EXPECT_EQ(std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.code == 5; }), 0);
}

// The line the error must name, and a piece of its message.
struct ErrorCase {
  const char* name;
  std::string text;
  int line;
  const char* message;
};

TEST(DxfRead, MalformedInputThrowsDxfErrorWithItsLine) {
  const std::string head = Groups({{0, "SECTION"}, {2, "ENTITIES"}});  // lines 1-4
  const ErrorCase cases[] = {
      {"odd number of lines", head + "0\n", 5, "no value line"},
      {"group code not an integer", head + "zero\nLINE\n", 5, "'zero' is not an integer"},
      {"group code out of range", head + "5000\nx\n", 5, "out of range"},
      {"coordinate not a number", head + Groups({{0, "LINE"}, {10, "1,5"}}), 8, "'1,5' is not a number"},
      {"colour not an integer", head + Groups({{0, "LINE"}, {62, "red"}}), 8, "not an integer"},
      {"handle not hexadecimal", head + Groups({{0, "LINE"}, {5, "XYZ"}}), 8, "not a hexadecimal handle"},
      {"angle not a number", head + Groups({{0, "ARC"}, {50, "90deg"}}), 8, "not an angle"},
      {"kept group not a number", head + Groups({{0, "SPLINE"}, {40, "abc"}}), 8, "not a number"},
      {"kept point without its y", head + Groups({{0, "VIEWPORT"}, {16, "1.25"}, {1070, "42"}}), 8,
       "group 16 (x of a point) is not followed by its y (group 26)"},
      {"kept point cut short", head + Groups({{0, "SPLINE"}, {10, "1"}, {0, "ENDSEC"}}), 8, "group 10 (x of a point)"},
      {"infinite number", head + Groups({{0, "LINE"}, {10, "inf"}}), 8, "not a number"},
      {"truncated section", head + Groups({{0, "LINE"}, {10, "1"}}), 8, "file ends inside section ENTITIES"},
      {"truncated polyline", head + Groups({{0, "POLYLINE"}, {0, "VERTEX"}}), 8, "file ends inside"},
      {"polyline without SEQEND", head + Groups({{0, "POLYLINE"}, {0, "VERTEX"}, {0, "LINE"}, {0, "ENDSEC"}}),
       10, "has no SEQEND"},
      {"vertex outside a polyline", head + Groups({{0, "VERTEX"}}), 6, "VERTEX outside"},
      {"section inside a section", head + Groups({{0, "SECTION"}, {2, "BLOCKS"}}), 6, "SECTION inside section ENTITIES"},
      {"record before any section", Groups({{0, "LINE"}}), 2, "expected SECTION"},
      {"pairs before any record and nothing after", Groups({{8, "0"}}), 2, "ends without its EOF record"},
      {"section without a name", Groups({{0, "SECTION"}, {0, "ENDSEC"}}), 2, "SECTION without a name"},
      {"ENDBLK outside a block", Groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "ENDBLK"}}), 6, "outside a BLOCK"},
      {"block inside a block",
       Groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "A"}, {0, "BLOCK"}, {2, "B"}}), 10,
       "BLOCK inside BLOCK A"},
      {"block without a name", Groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {0, "ENDBLK"}}), 6,
       "BLOCK without a name"},
      {"table inside a table",
       Groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "TABLE"}}), 10,
       "TABLE inside the TABLE at line 6"},
      {"table not closed",
       Groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "ENDSEC"}}), 10,
       "ENDSEC before ENDTAB"},
      {"entry outside a table", Groups({{0, "SECTION"}, {2, "TABLES"}, {0, "LAYER"}}), 6, "outside a TABLE"},
      {"vertex group before the first vertex", head + Groups({{0, "LWPOLYLINE"}, {20, "1"}}), 8,
       "before the first vertex"},
      {"application group not closed", head + Groups({{0, "LINE"}, {102, "{ACAD_REACTORS"}, {330, "1"}}),
       8, "not closed"},
      {"binary DXF", "AutoCAD Binary DXF\r\n\x1a", 1, "binary DXF"},
      {"handle seed too large",
       Groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$HANDSEED"}, {5, "FFFFFFFFFFFFFFFF"}, {0, "ENDSEC"}}) +
           head + Groups({{0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}),
       20, "handles are exhausted"},
      {"cut after a section", head + Groups({{0, "ENDSEC"}}), 6, "ends without its EOF record"},
      {"cut after a section and a blank line", head + Groups({{0, "ENDSEC"}}) + "\n", 7,
       "ends without its EOF record"},
      {"no section", Groups({{0, "EOF"}}), 2, "EOF before any section"},
      {"a line longer than any drawing's", head + "1\n" + std::string(100000, 'x') + "\n", 6,
       "longer than 65536 bytes"},
      {"NUL bytes and no line end", std::string(100000, '\0'), 1, "longer than 65536 bytes"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Read(c.text);
      // Reaching this line means Read accepted malformed text.
      ADD_FAILURE() << "no error";
    } catch (const DxfError& error) {
      EXPECT_EQ(error.line(), c.line) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      // The message must begin with "line N: " for the expected N; rfind from position 0 checks
      // only that prefix.
      EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
          << error.what();
    }
  }
}

TEST(DxfRead, ErrorMessagesShowTheFileWithControlCharactersEscaped) {
  const std::string head = Groups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}});
  const struct {
    std::string value;
    const char* shown;
  } cases[] = {
      {"\x1B]0;title\x07\x1B[2J", "'\\x1B]0;title\\x07\\x1B[2J' is not a number"},
      {std::string("1\0" "2 after a NUL", 15), "'1\\x002 after a NUL' is not a number"},
      {"1\r2", "'1\\x0D2' is not a number"},
      {"\xE2\x80\xAE reversed \xC2\x85", "'\\u202E reversed \\u0085' is not a number"},
      {std::string(50, '7') + "x", "'7777777777777777777777777777777777777777...' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    try {
      Read(head + "10\n" + c.value + "\n");
      ADD_FAILURE() << "no error";
    } catch (const DxfError& error) {
      EXPECT_EQ(std::string(error.what()), "line 8: group 10: " + std::string(c.shown));
    }
  }
}

TEST(DxfRead, PrintableTextEscapesWhatActsOnATerminal) {
  EXPECT_EQ(dxf::PrintableText("plain, Größe 図面 \\U+0041"), "plain, Größe 図面 \\U+0041");
  EXPECT_EQ(dxf::PrintableText("\t\n\x7F\xFF"), "\\x09\\x0A\\x7F\\xFF");
  EXPECT_EQ(dxf::PrintableText("\xE2\x80\xA8\xE2\x81\xA6"), "\\u2028\\u2066");
  EXPECT_EQ(dxf::PrintableText(dxf::PrintableText("\x1B")), "\\x1B") << "printable text stays as it is";
  EXPECT_EQ(dxf::Excerpt("図面図面", 2), "図面...") << "cut between characters";
}

// An empty text, a path that does not exist and a directory must each raise DxfError; any other
// exception, or none, fails the check.
TEST(DxfRead, EmptyInputAndFilesThatAreNoDrawingsAreDxfErrors) {
  EXPECT_THROW(Read(""), DxfError);
  EXPECT_THROW(ReadDxfFile("/nonexistent/drawing.dxf"), DxfError);
  EXPECT_THROW(ReadDxfFile(std::filesystem::temp_directory_path()), DxfError);
}

// An endless input: the same comment again and again.
class EndlessComments : public std::streambuf {
 public:
  // The get area is set up at construction, so the first read finds data.
  EndlessComments() { Refill(); }

 private:
  // Runs when the get area is used up. It resets to the start of the same chunk, so the stream
  // never reports end of file, and returns the chunk's first character.
  int_type underflow() override {
    Refill();
    return traits_type::to_int_type(*gptr());
  }
  // The chunk is built on the first call only: 4096 comments of 12 bytes each ("999", LF,
  // "endless", LF), 49152 bytes in all. Later calls only reset the pointers.
  void Refill() {
    if (chunk_.empty()) {
      for (int i = 0; i < 4096; ++i) chunk_ += "999\nendless\n";
    }
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
  }
  // The get area points into this string, so it must stay unchanged while the stream reads.
  std::string chunk_;
};

TEST(DxfRead, ReadingStopsAtTheLargestInput) {
  EndlessComments endless;
  std::istream in(&endless);
  // A limit of 3 MiB, that is 3 << 20 bytes.
  dxf::GroupReader reader(in, std::uint64_t{3} << 20);
  try {
    // Next runs until it returns false or throws; the endless input leaves only the throw.
    while (reader.Next()) {
    }
    ADD_FAILURE() << "no error";
  } catch (const DxfError& error) {
    EXPECT_NE(std::string(error.what()).find("goes on past 3 MiB"), std::string::npos) << error.what();
    // 3 MiB is 3145728 bytes: 262144 comments of 12 bytes, or 524288 lines. The error names the
    // next line, 524289.
    EXPECT_EQ(error.line(), (3 << 20) / 12 * 2 + 1) << "each comment takes 12 bytes in two lines";
  }
}

}  // namespace
}  // namespace zelm::simcad
// clang-format on
