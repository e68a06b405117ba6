#include "simcad/objects/entity_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "simcad/document.h"

namespace zelm::simcad {
namespace {

// An open drawing from DXF text, through a file as the object model opens drawings.
std::shared_ptr<SimDocument> OpenText(const std::string& name, const std::string& text) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << text;
  auto doc = std::make_shared<SimDocument>();
  doc->Open(path);
  std::filesystem::remove(path);
  return doc;
}

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

// A polyface mesh (a triangle: three vertices and a face record) and a 2 by 2 polygon mesh.
const std::string kMeshes = Lines(
    {"0",  "SECTION", "2",  "ENTITIES", "0",  "POLYLINE", "5",  "40", "8",  "0",      "66", "1",      "70", "64",
     "71", "3",       "72", "1",        "0",  "VERTEX",   "5",  "41", "8",  "0",      "10", "0",      "20", "0",
     "30", "0",       "70", "192",      "0",  "VERTEX",   "5",  "42", "8",  "0",      "10", "4",      "20", "0",
     "30", "0",       "70", "192",      "0",  "VERTEX",   "5",  "43", "8",  "0",      "10", "0",      "20", "3",
     "30", "1",       "70", "192",      "0",  "VERTEX",   "5",  "44", "8",  "0",      "10", "0",      "20", "0",
     "30", "0",       "70", "128",      "71", "1",        "72", "2",  "73", "3",      "0",  "SEQEND", "5",  "45",
     "8",  "0",       "0",  "POLYLINE", "5",  "50",       "8",  "0",  "66", "1",      "70", "16",     "71", "2",
     "72", "2",       "0",  "VERTEX",   "5",  "51",       "8",  "0",  "10", "0",      "20", "0",      "30", "0",
     "70", "64",      "0",  "VERTEX",   "5",  "52",       "8",  "0",  "10", "0",      "20", "1",      "30", "0",
     "70", "64",      "0",  "VERTEX",   "5",  "53",       "8",  "0",  "10", "1",      "20", "0",      "30", "2",
     "70", "64",      "0",  "VERTEX",   "5",  "54",       "8",  "0",  "10", "1",      "20", "1",      "30", "0",
     "70", "64",      "0",  "SEQEND",   "5",  "55",       "8",  "0",  "0",  "ENDSEC", "0",  "EOF"});

// A mesh is no polyline to a command that reads polylines by their class, and its vertices
// are three values each; the face records are not vertices.
TEST(EntityObject, MeshPolylinesNameTheirClassAndGiveTheirVertices) {
  const auto doc = OpenText("zelm_meshes.dxf", kMeshes);
  const struct {
    std::uint64_t handle;
    const char* className;
    std::vector<double> coordinates;
  } cases[] = {
      {0x40, "AcDbPolyFaceMesh", {0, 0, 0, 4, 0, 0, 0, 3, 1}},
      {0x50, "AcDbPolygonMesh", {0, 0, 0, 0, 1, 0, 1, 0, 2, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    const Variant mesh = MakeEntityObject(doc, c.handle);
    EXPECT_EQ(mesh.Get("EntityName").ToString(), c.className);
    EXPECT_EQ(mesh.Get("Coordinates").ToDoubles(), c.coordinates);
    EXPECT_EQ(mesh.Get("Coordinate", 2).ToDoubles(),
              std::vector<double>(c.coordinates.begin() + 6, c.coordinates.begin() + 9));
  }
}

// A 4 by 3 array of a unit square, columns 2 and rows 3 apart, read from its file: the box
// holds all twelve copies.
TEST(EntityObject, ArrayReferenceIsSizedOverAllItsCopies) {
  const auto doc =
      OpenText("zelm_array.dxf",
               Lines({"0",  "SECTION",  "2",  "BLOCKS", "0",  "BLOCK", "8",  "0",      "2",   "SQUARE",
                      "70", "0",        "10", "0",      "20", "0",     "30", "0",      "0",   "LWPOLYLINE",
                      "8",  "0",        "90", "4",      "70", "1",     "10", "0",      "20",  "0",
                      "10", "1",        "20", "0",      "10", "1",     "20", "1",      "10",  "0",
                      "20", "1",        "0",  "ENDBLK", "8",  "0",     "0",  "ENDSEC", "0",   "SECTION",
                      "2",  "ENTITIES", "0",  "INSERT", "5",  "60",    "8",  "0",      "100", "AcDbMInsertBlock",
                      "2",  "SQUARE",   "10", "10",     "20", "20",    "30", "0",      "70",  "4",
                      "71", "3",        "44", "2",      "45", "3",     "0",  "ENDSEC", "0",   "EOF"}));
  const Variant array = MakeEntityObject(doc, 0x60);
  EXPECT_EQ(array.Get("EntityName").ToString(), "AcDbMInsertBlock");
  Variant low;
  Variant high;
  array.Call("GetBoundingBox", Ref(low), Ref(high));
  EXPECT_EQ(low.ToDoubles(), (std::vector<double>{10, 20, 0}));
  EXPECT_EQ(high.ToDoubles(), (std::vector<double>{17, 27, 0}));
}

// Circles and arcs keep their centre in their own plane's coordinates; a CAD gives it, and an
// arc's end points, in world coordinates. Seen along -Z world x runs the other way, and the
// arc turns clockwise from its start at 0 to its end at 90 degrees.
TEST(EntityObject, CirclesAndArcsGiveWorldPoints) {
  const auto doc =
      OpenText("zelm_turned.dxf",
               Lines({"0",  "SECTION", "2",  "ENTITIES", "0",  "CIRCLE", "5",   "70",     "8",   "0",  "10",  "1",
                      "20", "2",       "30", "3",        "40", "2",      "210", "0",      "220", "0",  "230", "-1",
                      "0",  "ARC",     "5",  "71",       "8",  "0",      "10",  "1",      "20",  "2",  "30",  "3",
                      "40", "2",       "50", "0",        "51", "90",     "210", "0",      "220", "0",  "230", "-1",
                      "0",  "ARC",     "5",  "72",       "8",  "0",      "10",  "1",      "20",  "2",  "30",  "3",
                      "40", "2",       "50", "0",        "51", "90",     "0",   "ENDSEC", "0",   "EOF"}));
  const struct {
    std::uint64_t handle;
    std::vector<double> center;
    std::vector<double> start;  // empty for a circle
    std::vector<double> end;
  } cases[] = {
      {0x70, {-1, 2, -3}, {}, {}},
      {0x71, {-1, 2, -3}, {-3, 2, -3}, {-1, 4, -3}},
      {0x72, {1, 2, 3}, {3, 2, 3}, {1, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    const Variant entity = MakeEntityObject(doc, c.handle);
    EXPECT_EQ(entity.Get("Center").ToDoubles(), c.center);
    if (c.start.empty()) {
      EXPECT_THROW(entity.Get("StartPoint"), AutomationError);
      continue;
    }
    const std::vector<double> start = entity.Get("StartPoint").ToDoubles();
    const std::vector<double> end = entity.Get("EndPoint").ToDoubles();
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(start[i], c.start[i], 1e-12);
      EXPECT_NEAR(end[i], c.end[i], 1e-12);
    }
  }
}

}  // namespace
}  // namespace zelm::simcad
