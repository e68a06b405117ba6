// libFuzzer entry: any input must either read or raise DxfError; what reads must also write.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "simcad/dxf/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  zelm::simcad::Drawing drawing;
  try {
    drawing = zelm::simcad::ReadDxf(in);
  } catch (const zelm::simcad::DxfError&) {
    return 0;
  }
  std::ostringstream out;
  zelm::simcad::WriteDxf(drawing, out);
  return 0;
}
