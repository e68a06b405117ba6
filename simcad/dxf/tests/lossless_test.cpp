// A drawing written back is the drawing read, group for group, but for what changed in the model.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/tests/dxf_text.h"
#include "simcad/dxf/tests/test_drawings.h"

// The DXF group lists here are laid out one record per line, as a drawing file holds them,
// which the formatter would break up.
// clang-format off

namespace zelm::simcad {
namespace {

using dxf_test::GroupLines;
using dxf_test::NewEntity;
using dxf_test::Groups;
using dxf_test::Read;
using dxf_test::Write;
// Wraps already formatted group text between the SECTION record with its name and ENDSEC, so a
// whole file is built by joining these pieces in order.
std::string Section(std::string_view name, const std::string& body) {
  return Groups({{0, "SECTION"}, {2, name}}) + body + Groups({{0, "ENDSEC"}});
}

// Builds a complete R2000 file (AC1015) with sections in the order HEADER, CLASSES, TABLES,
// BLOCKS, ENTITIES, OBJECTS and then EOF. The caller gives the bodies of TABLES, BLOCKS and
// ENTITIES. OBJECTS opens with dictionary C, which names entry 90, and `objects` is appended after
// it.
std::string R2000(const std::string& tables, const std::string& blocks, const std::string& entities,
                  const std::string& objects = "") {
  // The header fixes $HANDSEED at 400. OnlyWhatTheModelChangedDiffers finds this group by its
  // exact text "$HANDSEED\n5\n400", so a different layout here breaks that search. The CLASSES
  // entry declares IMAGEDEF, the class of object 90 in the image case.
  return Section("HEADER", Groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSUNITS"}, {70, "4"},
                                   {9, "$HANDSEED"}, {5, "400"}})) +
         Section("CLASSES", Groups({{0, "CLASS"}, {1, "IMAGEDEF"}, {2, "AcDbRasterImageDef"}, {3, "ISM"},
                                    {90, "0"}, {280, "0"}, {281, "0"}})) +
         Section("TABLES", tables) + Section("BLOCKS", blocks) + Section("ENTITIES", entities) +
         Section("OBJECTS", Groups({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                                    {3, "ACAD_IMAGE_DICT"}, {350, "90"}}) + objects) +
         Groups({{0, "EOF"}});
}

// A LAYER table owned by nothing (330 0), with entries "0" and "Walls". Walls carries a negative
// colour, flags 5, a lineweight (370) and a 390 reference, and a round trip has to return each of
// these exactly as read. Its handle 2 is the owner named by each entry's 330 group.
const std::string kLayerTable = Groups({
    {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "2"},
    {0, "LAYER"}, {5, "10"}, {330, "2"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
    {2, "0"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
    {0, "LAYER"}, {5, "11"}, {330, "2"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
    {2, "Walls"}, {70, "5"}, {62, "-3"}, {6, "DASHED"}, {370, "50"}, {390, "F"},
    {0, "ENDTAB"}});
// A BLOCK_RECORD table with a single *Model_Space record, handle 1F. Model space entities here
// name 1F as their owner. Paper space entities name 1B, which has no record in these drawings.
const std::string kModelSpaceRecord = Groups({
    {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "3"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"},
    {0, "BLOCK_RECORD"}, {5, "1F"}, {330, "3"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"},
    {2, "*Model_Space"},
    {0, "ENDTAB"}});
// A model space LINE with handle 2A on layer Walls, from (0,0,0) to (1,1,0). It is the first
// entity in OnlyWhatTheModelChangedDiffers and the one that test erases.
const std::string kLine = Groups({
    {0, "LINE"}, {5, "2A"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "Walls"}, {100, "AcDbLine"},
    {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});

// One round trip: a label for the failure trace and the bodies of four sections passed to R2000.
// An empty string gives an empty section.
struct KeptCase {
  const char* what;
  std::string tables;
  std::string blocks;
  std::string entities;
  std::string objects;
};

// What the model does not hold, one record or group at a time: each came back lost or changed
// before drawings were written over their records.
TEST(DxfLossless, WhatTheModelDoesNotHoldComesBackAsRead) {
  // The cases spell values in forms a reader could normalise, such as "1e+03", "1.0000" and
  // "30.000000000000004". They repeat codes within one record (49 and 74 in the linetype, 14 and
  // 24 in the image). They carry extended data (1001 to 1070) and a 102 application group. They
  // also hold records outside model space: an unused block, an ATTDEF, an ATTRIB with its SEQEND,
  // a paper space circle owned by 1B and an IMAGEDEF object. Each must come back unchanged.
  const KeptCase cases[] = {
      {"table entries with their flags and linetypes", kLayerTable + Groups({
           {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"},
           {0, "LTYPE"}, {5, "12"}, {330, "5"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
           {2, "DASHED"}, {70, "0"}, {3, "__ __"}, {72, "65"}, {73, "2"}, {40, "0.75"}, {49, "0.5"}, {74, "0"},
           {49, "-0.25"}, {74, "0"},
           {0, "ENDTAB"},
           {0, "TABLE"}, {2, "STYLE"}, {5, "6"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"},
           {0, "STYLE"}, {5, "13"}, {330, "6"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbTextStyleTableRecord"},
           {2, "Narrow"}, {70, "0"}, {40, "0"}, {41, "0.8"}, {50, "12"}, {71, "0"}, {42, "2.5"}, {3, "arial.ttf"},
           {4, ""},
           {0, "ENDTAB"}}), "", kLine, ""},
      {"entity groups the model does not use, extended data and application data", kLayerTable,
       "", Groups({
           {0, "LINE"}, {5, "2A"}, {102, "{ACAD_XDICTIONARY"}, {360, "91"}, {102, "}"}, {330, "1F"},
           {100, "AcDbEntity"}, {8, "Walls"}, {6, "DASHED"}, {370, "35"}, {420, "16711935"}, {48, "2.5"},
           {60, "1"}, {100, "AcDbLine"}, {10, "0.1"}, {20, "0.2"}, {30, "0"}, {11, "1e+03"}, {21, "1.0000"},
           {31, "0"}, {1001, "ACAD"}, {1000, "note"}, {1002, "{"}, {1070, "7"}, {1002, "}"}}),
       Groups({{0, "DICTIONARY"}, {5, "91"}, {330, "2A"}, {100, "AcDbDictionary"}})},
      {"text alignment, style, width and oblique angle", "", "", Groups({
           {0, "TEXT"}, {5, "2B"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"},
           {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"}, {1, "Centred"}, {50, "30.000000000000004"}, {41, "0.8"},
           {51, "15"}, {7, "Narrow"}, {72, "1"}, {11, "5"}, {21, "2"}, {31, "0"}, {100, "AcDbText"}, {73, "2"}}),
       ""},
      {"attributes of a block reference, and an unused block", "", Groups({
           {0, "BLOCK"}, {5, "20"}, {330, "21"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"},
           {2, "Tag"}, {70, "2"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, "Tag"}, {1, ""},
           {0, "ATTDEF"}, {5, "22"}, {330, "21"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "0"},
           {20, "0"}, {30, "0"}, {40, "1"}, {1, ""}, {100, "AcDbAttributeDefinition"}, {3, "No?"}, {2, "NO"},
           {70, "0"},
           {0, "ENDBLK"}, {5, "23"}, {330, "21"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"},
           {0, "BLOCK"}, {5, "24"}, {330, "25"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"},
           {2, "Unused"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, "Unused"}, {1, ""},
           {0, "CIRCLE"}, {5, "26"}, {330, "25"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"}, {10, "0"},
           {20, "0"}, {30, "0"}, {40, "1"},
           {0, "ENDBLK"}, {5, "27"}, {330, "25"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"}}),
       Groups({
           {0, "INSERT"}, {5, "2C"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
           {66, "1"}, {2, "Tag"}, {10, "5"}, {20, "5"}, {30, "0"},
           {0, "ATTRIB"}, {5, "2D"}, {330, "2C"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "5"},
           {20, "5"}, {30, "0"}, {40, "1"}, {1, "A-1"}, {100, "AcDbAttribute"}, {2, "NO"}, {70, "8"},
           {0, "SEQEND"}, {5, "2E"}, {330, "2C"}, {100, "AcDbEntity"}, {8, "0"}}),
       ""},
      {"paper space and image definitions", "", "", Groups({
           {0, "CIRCLE"}, {5, "30"}, {330, "1B"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"}, {100, "AcDbCircle"},
           {10, "4"}, {20, "4"}, {30, "0"}, {40, "2"},
           {0, "IMAGE"}, {5, "31"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbRasterImage"},
           {90, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "0.01"}, {21, "0"}, {31, "0"}, {12, "0"}, {22, "0.01"},
           {32, "0"}, {13, "640"}, {23, "480"}, {340, "90"}, {70, "7"}, {280, "0"}, {281, "50"}, {282, "50"},
           {283, "0"}, {71, "1"}, {91, "2"}, {14, "-0.5"}, {24, "-0.5"}, {14, "639.5"}, {24, "479.5"}}),
       Groups({{0, "IMAGEDEF"}, {5, "90"}, {330, "C"}, {100, "AcDbRasterImageDef"}, {90, "0"}, {1, "plan.png"},
               {10, "640"}, {20, "480"}, {11, "0.01"}, {21, "0.01"}, {280, "1"}, {281, "0"}})},
  };
  for (const KeptCase& c : cases) {
    // Every case runs inside this one test, so the trace names the case in any failure.
    SCOPED_TRACE(c.what);
    const std::string text = R2000(c.tables, c.blocks, c.entities, c.objects);
    // Both sides pass through GroupLines before the comparison. The written text must equal the
    // input text itself, not merely read back as an equal Drawing.
    EXPECT_EQ(GroupLines(Write(Read(text))), GroupLines(text));
  }
}

// Some writers split their entities over two sections: each entity goes back to its own.
TEST(DxfLossless, EntitiesStayInTheirSections) {
  // Two ENTITIES sections and no HEADER, so the file names no version. The second section holds a
  // POINT without an owner or subclass markers. A writer that gathered model space into one
  // section would produce a single ENTITIES section and fail the comparison.
  const std::string text = Section("ENTITIES", kLine) +
                           Section("ENTITIES", Groups({{0, "POINT"}, {5, "2F"}, {8, "0"}, {10, "1"}, {20, "2"}})) +
                           Groups({{0, "EOF"}});
  EXPECT_EQ(GroupLines(Write(Read(text))), GroupLines(text));
}

// A closed lightweight polyline through (0,0), (4,0) and (0,3), used as the new entity in the last
// two tests. Its three vertices give the 90 3 group, and being closed gives 70 1 in the expected
// text.
LwPolyline Triangle() {
  LwPolyline triangle;
  triangle.vertices = {{0, 0}, {4, 0}, {0, 3}};
  triangle.closed = true;
  return triangle;
}

// Deleted entities go, changed ones change in the groups that changed, new ones come after the
// others; the handle seed rises above the new handles.
TEST(DxfLossless, OnlyWhatTheModelChangedDiffers) {
  // The circle carries extended data (1001, 1000). Its recoloured form below keeps them, so a
  // change must leave the groups it does not touch as they were read.
  const std::string circle = Groups({
      {0, "CIRCLE"}, {5, "2B"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"},
      {10, "1"}, {20, "1"}, {30, "0"}, {40, "0.5"}, {1001, "ACAD"}, {1000, "kept"}});
  // A paper space circle (67 1, owner 1B). It is not in modelSpace, yet it has to be written back
  // in its place between the circle and the arc.
  const std::string paper = Groups({
      {0, "CIRCLE"}, {5, "2C"}, {330, "1B"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"}, {100, "AcDbCircle"},
      {10, "4"}, {20, "4"}, {30, "0"}, {40, "2"}});
  // The start angle is spelled as read, "30.000000000000004". The arc is not changed, so that
  // spelling must come back.
  const std::string arc = Groups({
      {0, "ARC"}, {5, "2D"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "Walls"}, {100, "AcDbCircle"},
      {10, "0"}, {20, "0"}, {30, "0"}, {40, "3"}, {100, "AcDbArc"}, {50, "30.000000000000004"}, {51, "90"}});
  Drawing d = Read(R2000(kLayerTable + kModelSpaceRecord, "", kLine + circle + paper + arc));
  // Line, circle and arc; the paper space circle does not make a fourth.
  ASSERT_EQ(d.modelSpace.size(), 3u);
  // After this erase, index 0 is the circle.
  d.modelSpace.erase(d.modelSpace.begin());  // the line
  // Setting a colour adds a 62 group after the layer (8) and before the AcDbCircle marker, as the
  // expected text below shows.
  d.modelSpace[0].color = 5;                 // the circle
  // In the expected text the new polyline takes handle 400, the $HANDSEED value read, and owner 1F
  // from the model space record.
  d.modelSpace.push_back(NewEntity(d, Triangle()));
  const std::string recoloured = Groups({
      {0, "CIRCLE"}, {5, "2B"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {62, "5"}, {100, "AcDbCircle"},
      {10, "1"}, {20, "1"}, {30, "0"}, {40, "0.5"}, {1001, "ACAD"}, {1000, "kept"}});
  // Written in R2000 form: handle 400 and subclass markers, with no elevation or width groups, and
  // each vertex as a 10/20 pair only.
  const std::string triangle = Groups({
      {0, "LWPOLYLINE"}, {5, "400"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbPolyline"},
      {90, "3"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "0"}, {20, "3"}});
  // The erased line is gone, the unchanged paper circle and arc keep their places, and the new
  // triangle comes last.
  std::string expected = R2000(kLayerTable + kModelSpaceRecord, "", recoloured + paper + arc + triangle);
  const std::string seed = "$HANDSEED\n5\n400";
  // The seed rises from 400 to 401, one past the handle now in use. If the header no longer
  // contains the searched text, find returns npos and replace throws std::out_of_range.
  expected.replace(expected.find(seed), seed.size(), "$HANDSEED\n5\n401");
  EXPECT_EQ(GroupLines(Write(d)), GroupLines(expected));
}

// A new entity is written as the drawing's version has it: without subclass markers and
// owners before R13, with handles where the file has them, and a lightweight polyline as a
// POLYLINE with its vertices before R14.
TEST(DxfLossless, NewEntitiesTakeTheFormOfTheDrawingsVersion) {
  // A line without a handle, as an R12 file without $HANDLING holds it. lineWithHandle gives the
  // line handle 2A for the cases whose files use handles.
  const std::string line = Groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  const std::string lineWithHandle = Groups({{0, "LINE"}, {5, "2A"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"},
                                             {21, "1"}});
  // For each case: the header read, the line that comes before the new entity, and the groups
  // expected for the triangle after it.
  const struct {
    const char* what;
    std::string header;
    std::string line;
    std::string written;
  } cases[] = {
      {"R12 without handles", Groups({{9, "$ACADVER"}, {1, "AC1009"}}), line, Groups({
           {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "1"},
           {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "0"},
           {0, "VERTEX"}, {8, "0"}, {10, "4"}, {20, "0"}, {30, "0"}, {70, "0"},
           {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "3"}, {30, "0"}, {70, "0"},
           {0, "SEQEND"}, {8, "0"}})},
      {"R12 with handles", Groups({{9, "$ACADVER"}, {1, "AC1009"}, {9, "$HANDLING"}, {70, "1"},
                                   {9, "$HANDSEED"}, {5, "30"}}), lineWithHandle, Groups({
           {0, "POLYLINE"}, {5, "100"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "1"},
           {0, "VERTEX"}, {5, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "0"},
           {0, "VERTEX"}, {5, "2"}, {8, "0"}, {10, "4"}, {20, "0"}, {30, "0"}, {70, "0"},
           {0, "VERTEX"}, {5, "3"}, {8, "0"}, {10, "0"}, {20, "3"}, {30, "0"}, {70, "0"},
           {0, "SEQEND"}, {5, "4"}, {8, "0"}})},
      {"R14", Groups({{9, "$ACADVER"}, {1, "AC1014"}, {9, "$HANDSEED"}, {5, "30"}}), lineWithHandle, Groups({
           {0, "LWPOLYLINE"}, {5, "100"}, {330, "0"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbPolyline"},
           {90, "3"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "0"}, {20, "3"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each file holds a header and one line, so the triangle is the second entity written.
    const std::string read = Section("HEADER", c.header) + Section("ENTITIES", c.line) + Groups({{0, "EOF"}});
    Drawing d = Read(read);
    d.modelSpace.push_back(NewEntity(d, Triangle()));
    std::string header = c.header;
    // The seed group, written as "5\n30\n", becomes "5\n101\n". In the expected text the triangle
    // takes handle 100 although the seed read was 30, and the seed rises one past it. The R12 case
    // without handles has no seed, so find returns npos and the header stays as it is.
    if (const std::size_t seed = header.find("5\n30\n"); seed != std::string::npos) header.replace(seed, 5, "5\n101\n");
    // The line that was read comes back unchanged, ahead of the new polyline.
    EXPECT_EQ(GroupLines(Write(d)), GroupLines(Section("HEADER", header) + Section("ENTITIES", c.line + c.written) +
                                         Groups({{0, "EOF"}})));
  }
}

}  // namespace
}  // namespace zelm::simcad
// clang-format on
