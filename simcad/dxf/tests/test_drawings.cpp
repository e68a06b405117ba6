/*
 * Builds drawings in memory for the tests. NewEntity takes each handle from the drawing, so the
 * order of calls decides every handle. EveryKindDrawing assembles one fixed drawing with every
 * shape kind plus a solid and a polyface mesh kept as raw groups. RandomDrawing fills a drawing
 * from a seeded generator, so each seed always gives the same drawing.
 */
#include "simcad/dxf/tests/test_drawings.h"

#include <bit>
#include <cmath>
#include <random>
#include <string>

// The DXF group lists here are laid out one record per line, as a drawing file holds them,
// which the formatter would break up.
// clang-format off

namespace zelm::simcad::dxf_test {

// The type name comes from DxfTypeOf. Callers passing an OtherEntity set dxfType themselves
// afterwards.
Entity NewEntity(Drawing& drawing, Shape shape, std::string layer, int color) {
  Entity entity;
  entity.handle = drawing.NewHandle();
  entity.dxfType = DxfTypeOf(shape);
  entity.layer = std::move(layer);
  entity.color = color;
  entity.shape = std::move(shape);
  return entity;
}

namespace {

// A solid as an R2000 file carries it: the reader keeps it as an unknown kind.
OtherEntity Solid() {
  // Values are kept as text. The codes 10–13, 20–23 and 30–33 give x, y and z of the four corners.
  return OtherEntity{{{100, "AcDbTrace"},
                      {10, "0"}, {20, "0"}, {30, "0"},
                      {11, "2"}, {21, "0"}, {31, "0"},
                      {12, "0"}, {22, "1.5"}, {32, "0"},
                      {13, "2"}, {23, "1.5"}, {33, "0"}}};
}

// A polyface mesh (a triangle) as the reader keeps it: the vertex and face records follow
// the polyline's own groups.
OtherEntity PolyfaceMesh() {
  using G = dxf::Group;
  // In DXF, 66 set to 1 says vertex records follow, 70 = 64 marks a polyface mesh, and 71 and 72
  // give 3 vertices and 1 face.
  std::vector<G> groups{{100, "AcDbPolyFaceMesh"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}};
  const char* corners[][2] = {{"0", "0"}, {"4", "0"}, {"0", "3"}};
  for (const auto& corner : corners) {
    groups.insert(groups.end(), {G{0, "VERTEX"}, G{100, "AcDbEntity"}, G{8, "Walls"},
                                 G{100, "AcDbVertex"}, G{100, "AcDbPolyFaceMeshVertex"},
                                 G{10, corner[0]}, G{20, corner[1]}, G{30, "0"}, G{70, "192"}});
  }
  // The face record's 71 to 73 are 1-based indices naming the three corner vertices written before
  // it.
  groups.insert(groups.end(), {G{0, "VERTEX"}, G{100, "AcDbEntity"}, G{8, "Walls"},
                               G{100, "AcDbFaceRecord"}, G{10, "0"}, G{20, "0"}, G{30, "0"},
                               G{70, "128"}, G{71, "1"}, G{72, "2"}, G{73, "3"}});
  groups.insert(groups.end(), {G{0, "SEQEND"}, G{100, "AcDbEntity"}, G{8, "Walls"}});
  return OtherEntity{groups};
}

}  // namespace

Drawing EveryKindDrawing() {
  Drawing d;
  // Set before any entity is made, so every handle below is drawn from this starting point.
  d.nextHandle = 0x2A0;
  d.layers = {{"0", 7}, {"Walls", 1}, {"Türen €", 3}};

  Block handle;
  handle.name = "Handle";
  handle.basePoint = {0.5, 0.25, 0.0};
  // In DXF colour 0 means by block; the default 256 used elsewhere means by layer.
  handle.entities.push_back(NewEntity(d, Circle{{0.5, 0.25, 0.0}, 0.1}, "0", 0));

  Block door;
  door.name = "Door";
  door.basePoint = {1.0, 2.0, 0.0};
  door.entities.push_back(NewEntity(d, Line{{0, 0, 0}, {0.9, 0, 0}}, "Türen €"));
  door.entities.push_back(NewEntity(d, Arc{{0, 0, 0}, 0.9, 0.0, 1.5707963267948966}, "Türen €"));
  // Door holds an insert of Handle, so block references nest two deep.
  door.entities.push_back(NewEntity(d, Insert{"Handle", {0.8, 0.1, 0}, {1, 1, 1}, 0.0}));
  // The blocks are keyed by name; emplace leaves an existing entry of the same name untouched.
  d.blocks.emplace(handle.name, handle);
  d.blocks.emplace(door.name, door);

  Entity line = NewEntity(d, Line{{1.5, -2.25, 0.125}, {10.1, 20.2, 0.0}}, "Walls", 1);
  line.thickness = 2.5;
  d.modelSpace.push_back(line);

  Entity circle = NewEntity(d, Circle{{-3.0, 4.0, 1.0}, 2.75}, "Walls");
  circle.normal = {0.0, 0.0, -1.0};
  d.modelSpace.push_back(circle);

  d.modelSpace.push_back(NewEntity(d, Arc{{5, 5, 0}, 1.25, 0.3, 5.9}, "0", 5));
  d.modelSpace.push_back(NewEntity(d, Ellipse{{2, 3, 0}, {4, 1, 0}, 0.35, 0.5, 4.25}));

  LwPolyline lw;
  lw.vertices = {{0, 0, 0.5, 0.1, 0.2}, {10, 0, 0, 0, 0}, {10, 5, -1.0, 0, 0}, {0, 5, 0, 0.3, 0.3}};
  lw.closed = true;
  lw.elevation = 1.5;
  lw.constantWidth = 0.0;
  Entity lwEntity = NewEntity(d, lw, "Walls", 3);
  // A normal off the z axis, so the polyline is written with its own extrusion direction.
  lwEntity.normal = {0.0, 0.6, 0.8};
  d.modelSpace.push_back(lwEntity);

  LwPolyline wide;
  wide.vertices = {{0, 0, 0, 0, 0}, {3, 4, 0, 0, 0}};
  wide.constantWidth = 0.25;
  d.modelSpace.push_back(NewEntity(d, wide));

  Polyline flat;
  flat.vertices = {{{0, 0, 2}, 0.0}, {{4, 0, 2}, 0.414}, {{4, 4, 2}, 0.0}};
  flat.closed = true;
  flat.elevation = 2.0;
  d.modelSpace.push_back(NewEntity(d, flat, "Walls"));

  Polyline space;
  space.is3d = true;
  space.vertices = {{{0, 0, 0}, 0.0}, {{1, 2, 3}, 0.0}, {{-4, 5, 6.5}, 0.0}};
  d.modelSpace.push_back(NewEntity(d, space, "0", 4));

  // Non-uniform scale with a negative factor and a rotation of pi/4, that is 45 degrees.
  d.modelSpace.push_back(NewEntity(d, Insert{"Door", {20, 10, 0}, {2, -1, 1}, 0.7853981633974483}));
  d.modelSpace.push_back(NewEntity(d, Insert{"Door", {30, 10, 0}, {1, 1, 1}, 0.0}, "Walls"));

  // The angle is pi/6, that is 30 degrees. The value mixes umlauts, a diameter sign and an en
  // dash.
  Entity text = NewEntity(d, Text{{1, 1, 0}, 2.5, 0.5235987755982988, "Größe Ø 12 – ok"}, "0", 2);
  text.thickness = 0.1;
  d.modelSpace.push_back(text);

  d.modelSpace.push_back(NewEntity(d, Point{{7, 8, 9}}, "Walls"));

  Entity solid = NewEntity(d, Solid(), "Walls", 6);
  // Set by hand, since the shape is only raw groups.
  solid.dxfType = "SOLID";
  solid.thickness = 1.0;
  d.modelSpace.push_back(solid);

  Entity mesh = NewEntity(d, PolyfaceMesh(), "Walls");
  mesh.dxfType = "POLYLINE";
  d.modelSpace.push_back(mesh);
  return d;
}

namespace {

// Draws doubles of three kinds from one 64-bit Mersenne Twister. Equal seeds give equal sequences.
class RandomValues {
 public:
  explicit RandomValues(std::uint64_t seed) : engine_(seed) {}

  // Any finite double: every exponent, subnormals and negative zero included.
  double Any() {
    while (true) {
      // Any bit pattern becomes a double. The patterns for infinity and NaN, about one draw in
      // 2048, are drawn again.
      const double value = std::bit_cast<double>(engine_());
      if (std::isfinite(value)) return value;
    }
  }

  // A double of ordinary size with all 52 bits of mantissa random.
  double Plain() {
    const int exponent = static_cast<int>(engine_() % 40) - 20;
    // Or-ing 52 random bits under the exponent bits of 1.0 gives a value in [1, 2). Scaling by
    // 2^-20 to 2^19 then gives a magnitude from about 1e-6 to about 1e6.
    const double mantissa = std::bit_cast<double>((engine_() >> 12) | 0x3FF0000000000000ULL);
    return std::ldexp(engine_() % 2 == 0 ? mantissa : -mantissa, exponent);
  }

  // Radians whose degrees lie between 1e-6 and 1e6, or zero.
  double Angle() {
    if (engine_() % 8 == 0) return 0.0;
    // Exponents -20 to 11 give magnitudes from 2^-20 rad (about 5.5e-5 degrees) to under 2^12 rad
    // (about 2.3e5 degrees). One draw in eight is zero.
    const int exponent = static_cast<int>(engine_() % 32) - 20;
    const double mantissa = std::bit_cast<double>((engine_() >> 12) | 0x3FF0000000000000ULL);
    return std::ldexp(engine_() % 2 == 0 ? mantissa : -mantissa, exponent);
  }

  // x and z may be any finite value; y stays of ordinary size.
  Vec3 Point() { return {Any(), Plain(), Any()}; }
  std::uint64_t Below(std::uint64_t bound) { return engine_() % bound; }

 private:
  std::mt19937_64 engine_;
};

Shape RandomShape(RandomValues& r) {
  // Nine kinds; 8 falls to the default and gives a Point.
  switch (r.Below(9)) {
    case 0: return Line{r.Point(), r.Point()};
    case 1: return Circle{r.Point(), r.Plain()};
    case 2: return Arc{r.Point(), r.Plain(), r.Angle(), r.Angle()};
    case 3: return Ellipse{r.Point(), r.Point(), r.Plain(), r.Any(), r.Plain()};
    case 4: {
      LwPolyline lw;
      // One to five vertices.
      for (std::uint64_t i = 0, n = 1 + r.Below(5); i < n; ++i) {
        lw.vertices.push_back({r.Any(), r.Plain(), r.Plain(), r.Any(), r.Plain()});
      }
      lw.closed = r.Below(2) == 1;
      lw.elevation = r.Plain();
      lw.constantWidth = r.Plain();
      return lw;
    }
    case 5: {
      Polyline polyline;
      polyline.is3d = r.Below(2) == 1;
      for (std::uint64_t i = 0, n = 1 + r.Below(5); i < n; ++i) {
        polyline.vertices.push_back({r.Point(), r.Plain()});
      }
      polyline.closed = r.Below(2) == 1;
      polyline.elevation = r.Any();
      return polyline;
    }
    // Refers to the block "B" that RandomDrawing always defines.
    case 6: return Insert{"B", r.Point(), r.Point(), r.Angle()};
    case 7: return Text{r.Point(), r.Plain(), r.Angle(), "t" + std::to_string(r.Below(1000))};
    default: return Point{r.Point()};
  }
}

}  // namespace

Drawing RandomDrawing(std::uint64_t seed) {
  RandomValues r(seed);
  Drawing d;
  d.layers = {{"0", 7}};
  Block block;
  block.name = "B";
  block.basePoint = r.Point();
  // The block's one entity takes its handle before every model-space entity.
  block.entities.push_back(NewEntity(d, RandomShape(r)));
  d.blocks.emplace(block.name, block);
  for (int i = 0; i < 40; ++i) {
    // Colours 0 to 256.
    Entity entity = NewEntity(d, RandomShape(r), "0", static_cast<int>(r.Below(257)));
    // DXF has no thickness for ellipses and block references.
    const bool hasThickness = !std::holds_alternative<Ellipse>(entity.shape) &&
                              !std::holds_alternative<Insert>(entity.shape);
    // Thickness is either random or zero, never left unset.
    entity.thickness = hasThickness && r.Below(2) == 1 ? r.Any() : 0.0;
    // One entity in three gets a random normal.
    if (r.Below(3) == 0) entity.normal = r.Point();
    d.modelSpace.push_back(entity);
  }
  return d;
}

}  // namespace zelm::simcad::dxf_test
// clang-format on
