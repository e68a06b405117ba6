// Prints the extents the stand-in gives each model-space entity of a DXF file, one line each:
// handle, type and the box, or "none" without one. check_extents.py compares them with ezdxf.
#include <cstdio>
#include <exception>

#include "simcad/dxf/dxf.h"
#include "simcad/shapes/extents.h"

int main(int argc, char** argv) {
  using namespace zelm::simcad;
  if (argc != 2) {
    std::fprintf(stderr, "usage: extents_sample FILE.dxf\n");
    return 2;
  }
  try {
    const Drawing drawing = ReadDxfFile(argv[1]);
    BlockGeometry geometry(drawing);
    for (const Entity& entity : drawing.modelSpace) {
      const auto box = BoundingBox(entity, geometry);
      std::printf("%s %s", HandleText(entity.handle).c_str(), entity.dxfType.c_str());
      if (box) {
        std::printf(" %.17g %.17g %.17g %.17g\n", box->min.x, box->min.y, box->max.x, box->max.y);
      } else {
        std::printf(" none\n");
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
