// Reads a drawing, changes it as a command would and writes it, for the record-by-record
// comparison with ezdxf (check_round_trip.py):
//
//   dxf_round_trip_fixture IN.dxf OUT.dxf
//
// deletes the first model space entity, gives the second another colour, adds a line and a
// closed lightweight polyline on layer 0, and prints what it did as JSON.

#include <iostream>
#include <string>
#include <vector>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/tests/test_drawings.h"

namespace zelm::simcad {
namespace {

void Report(const std::vector<std::pair<std::string, Entity>>& changes) {
  std::cout << '[';
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& [what, entity] = changes[i];
    std::cout << (i ? "," : "") << "{\"change\":\"" << what << "\",\"handle\":\"" << HandleText(entity.handle)
              << "\",\"type\":\"" << entity.dxfType << "\"}";
  }
  std::cout << "]\n";
}

int Run(const std::string& in, const std::string& out) {
  Drawing drawing = ReadDxfFile(in);
  std::vector<std::pair<std::string, Entity>> changes;
  std::vector<Entity>& space = drawing.modelSpace;
  if (!space.empty()) {
    changes.emplace_back("deleted", space.front());
    space.erase(space.begin());
  }
  if (!space.empty()) {
    space.front().color = space.front().color == 1 ? 2 : 1;
    changes.emplace_back("changed", space.front());
  }
  space.push_back(dxf_test::NewEntity(drawing, Line{{0, 0, 0}, {10, 5, 0}}));
  LwPolyline rectangle;
  rectangle.vertices = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  rectangle.closed = true;
  space.push_back(dxf_test::NewEntity(drawing, rectangle));
  changes.emplace_back("created", space[space.size() - 2]);
  changes.emplace_back("created", space.back());
  WriteDxfFile(drawing, out);
  Report(changes);
  return 0;
}

}  // namespace
}  // namespace zelm::simcad

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dxf_round_trip_fixture IN.dxf OUT.dxf\n";
    return 2;
  }
  try {
    return zelm::simcad::Run(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "dxf_round_trip_fixture: " << error.what() << '\n';
    return 3;
  }
}
