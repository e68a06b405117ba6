// libFuzzer entry: any input, ASCII or binary, must either read or raise DxfError; what reads
// must write, and what is written must read back to the same drawing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  std::istringstream again(out.str());
  if (!(zelm::simcad::ReadDxf(again) == drawing)) std::abort();
  return 0;
}
