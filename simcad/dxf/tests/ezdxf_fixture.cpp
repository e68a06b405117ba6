// Writes a DXF file through our writer and a JSON account of what it holds, for the
// independent check with ezdxf (check_with_ezdxf.py).
//
//   dxf_ezdxf_fixture every-kind OUT.dxf OUT.json
//   dxf_ezdxf_fixture convert IN.dxf OUT.dxf OUT.json

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/numbers.h"
#include "simcad/dxf/tests/test_drawings.h"

namespace zelm::simcad {
namespace {

class Json {
 public:
  explicit Json(std::ostream& out) : out_(out) {}

  void Key(std::string_view key) {
    String(key);
    out_ << ':';
  }
  void String(std::string_view text) {
    out_ << '"';
    for (const char c : text) {
      if (c == '"' || c == '\\') {
        out_ << '\\' << c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ << "\\u00" << kHex[(c >> 4) & 0xF] << kHex[c & 0xF];
      } else {
        out_ << c;
      }
    }
    out_ << '"';
  }
  // Numbers go through the DXF formatter, so each reads back as the same double; an infinity or
  // NaN throws std::invalid_argument, which main reports as a failure with status 1.
  void Number(double value) { out_ << dxf::FormatDouble(value); }
  // Angles are radians in the model but are written as degree text, which RadiansFromDegreeText
  // turns back into exactly the same radians.
  void Degrees(double radians) { out_ << dxf::DegreeTextFromRadians(radians); }
  void Point(const Vec3& p) {
    out_ << '[';
    Number(p.x);
    out_ << ',';
    Number(p.y);
    out_ << ',';
    Number(p.z);
    out_ << ']';
  }
  std::ostream& out() { return out_; }

 private:
  std::ostream& out_;
};

// Each WriteShape writes only its shape's keys, separated by commas, with no braces and no
// trailing comma; WriteEntity supplies the braces and the comma before them.
void WriteShape(Json& j, const Line& s) {
  j.Key("start");
  j.Point(s.start);
  j.out() << ',';
  j.Key("end");
  j.Point(s.end);
}

void WriteShape(Json& j, const Circle& s) {
  j.Key("center");
  j.Point(s.center);
  j.out() << ',';
  j.Key("radius");
  j.Number(s.radius);
}

void WriteShape(Json& j, const Arc& s) {
  j.Key("center");
  j.Point(s.center);
  j.out() << ',';
  j.Key("radius");
  j.Number(s.radius);
  j.out() << ',';
  j.Key("start_angle");
  j.Degrees(s.startAngle);
  j.out() << ',';
  j.Key("end_angle");
  j.Degrees(s.endAngle);
}

void WriteShape(Json& j, const Ellipse& s) {
  j.Key("center");
  j.Point(s.center);
  j.out() << ',';
  j.Key("major_axis");
  j.Point(s.majorAxis);
  j.out() << ',';
  j.Key("ratio");
  j.Number(s.ratio);
  j.out() << ',';
  j.Key("start_param");
  j.Number(s.startParam);
  j.out() << ',';
  j.Key("end_param");
  j.Number(s.endParam);
}

void WriteShape(Json& j, const LwPolyline& s) {
  j.Key("closed");
  j.out() << (s.closed ? "true" : "false") << ',';
  j.Key("elevation");
  j.Number(s.elevation);
  j.out() << ',';
  j.Key("const_width");
  j.Number(s.constantWidth);
  j.out() << ',';
  j.Key("points");
  j.out() << '[';
  // Each vertex becomes an array of five numbers in the order x, y, start width, end width, bulge.
  for (std::size_t i = 0; i < s.vertices.size(); ++i) {
    const LwVertex& v = s.vertices[i];
    const double values[] = {v.x, v.y, v.startWidth, v.endWidth, v.bulge};
    // The first vertex opens with "[" and every later one with ",[", so no comma leads or trails
    // the list.
    j.out() << (i ? ",[" : "[");
    for (std::size_t k = 0; k < std::size(values); ++k) {
      if (k) j.out() << ',';
      j.Number(values[k]);
    }
    j.out() << ']';
  }
  j.out() << ']';
}

void WriteShape(Json& j, const Polyline& s) {
  j.Key("is_3d");
  j.out() << (s.is3d ? "true" : "false") << ',';
  j.Key("closed");
  j.out() << (s.closed ? "true" : "false") << ',';
  j.Key("elevation");
  j.Number(s.elevation);
  j.out() << ',';
  j.Key("vertices");
  j.out() << '[';
  for (std::size_t i = 0; i < s.vertices.size(); ++i) {
    j.out() << (i ? ",[" : "[");
    j.Point(s.vertices[i].point);
    j.out() << ',';
    j.Number(s.vertices[i].bulge);
    j.out() << ']';
  }
  j.out() << ']';
}

void WriteShape(Json& j, const Insert& s) {
  j.Key("name");
  j.String(s.blockName);
  j.out() << ',';
  j.Key("insert");
  j.Point(s.position);
  j.out() << ',';
  j.Key("scale");
  j.Point(s.scale);
  j.out() << ',';
  j.Key("rotation");
  j.Degrees(s.rotation);
}

void WriteShape(Json& j, const Text& s) {
  j.Key("insert");
  j.Point(s.position);
  j.out() << ',';
  j.Key("height");
  j.Number(s.height);
  j.out() << ',';
  j.Key("rotation");
  j.Degrees(s.rotation);
  j.out() << ',';
  j.Key("text");
  j.String(s.value);
}

void WriteShape(Json& j, const Point& s) {
  j.Key("location");
  j.Point(s.position);
}

// An entity of any other kind is marked by "other": true alone, with no geometry keys.
void WriteShape(Json& j, const OtherEntity&) {
  j.Key("other");
  j.out() << "true";
}

void WriteEntity(Json& j, const Entity& e) {
  j.out() << '{';
  j.Key("type");
  j.String(e.dxfType);
  j.out() << ',';
  j.Key("handle");
  // The handle is written as a JSON string in DXF handle text, while the colour goes out as a bare
  // integer straight from the stream.
  j.String(dxf::FormatHandle(e.handle));
  j.out() << ',';
  j.Key("layer");
  j.String(e.layer);
  j.out() << ',';
  j.Key("color");
  j.out() << e.color << ',';
  j.Key("thickness");
  j.Number(e.thickness);
  j.out() << ',';
  j.Key("extrusion");
  j.Point(e.normal);
  j.out() << ',';
  // std::visit picks the WriteShape overload for whichever alternative the shape holds, so every
  // alternative of the variant must have one or this does not compile.
  std::visit([&](const auto& shape) { WriteShape(j, shape); }, e.shape);
  j.out() << '}';
}

void WriteEntities(Json& j, const std::vector<Entity>& entities) {
  j.out() << '[';
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (i) j.out() << ',';
    WriteEntity(j, entities[i]);
  }
  j.out() << ']';
}

void WriteDrawing(Json& j, const Drawing& d) {
  j.out() << '{';
  j.Key("code_page");
  j.String(d.codePage);
  j.out() << ',';
  j.Key("utf8");
  j.out() << (d.utf8 ? "true" : "false") << ',';
  j.Key("layers");
  j.out() << '[';
  for (std::size_t i = 0; i < d.layers.size(); ++i) {
    j.out() << (i ? ",{" : "{");
    j.Key("name");
    j.String(d.layers[i].name);
    j.out() << ',';
    j.Key("color");
    j.out() << d.layers[i].color << '}';
  }
  j.out() << "],";
  j.Key("blocks");
  j.out() << '[';
  // Blocks are written in the iteration order of the drawing's block container; as that loop has
  // no index, `first` decides whether a comma precedes the entry.
  bool first = true;
  for (const auto& [name, block] : d.blocks) {
    j.out() << (first ? "{" : ",{");
    first = false;
    j.Key("name");
    j.String(name);
    j.out() << ',';
    j.Key("base_point");
    j.Point(block.basePoint);
    j.out() << ',';
    j.Key("entities");
    WriteEntities(j, block.entities);
    j.out() << '}';
  }
  j.out() << "],";
  j.Key("modelspace");
  WriteEntities(j, d.modelSpace);
  j.out() << "}\n";
}

// The DXF is written before the JSON, so a throw from WriteDxfFile leaves no JSON at all; the
// return value reports only whether the JSON stream is still good after writing.
int Run(const Drawing& d, const std::string& dxfPath, const std::string& jsonPath) {
  WriteDxfFile(d, dxfPath);
  std::ofstream json(jsonPath, std::ios::binary);
  Json j(json);
  WriteDrawing(j, d);
  return json ? 0 : 1;
}

}  // namespace
}  // namespace zelm::simcad

// Status 0 means both files were written, 1 that reading or writing threw or the JSON stream
// failed, and 2 that the arguments matched neither form.
int main(int argc, char** argv) {
  using namespace zelm::simcad;
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "every-kind") {
      return Run(dxf_test::EveryKindDrawing(), args[1], args[2]);
    }
    // Convert reads IN.dxf into a drawing and writes that drawing back out, so the check compares
    // what our reader understood with what our writer produced.
    if (args.size() == 4 && args[0] == "convert") return Run(ReadDxfFile(args[1]), args[2], args[3]);
  } catch (const std::exception& error) {
    std::cerr << "dxf_ezdxf_fixture: " << error.what() << '\n';
    return 1;
  }
  std::cerr << "usage: dxf_ezdxf_fixture every-kind OUT.dxf OUT.json\n"
               "       dxf_ezdxf_fixture convert IN.dxf OUT.dxf OUT.json\n";
  return 2;
}
