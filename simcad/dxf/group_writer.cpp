/*
 * Writes one ASCII pair with LF line ends: code 8 gives "  8", a line end, then the value.
 */
#include "simcad/dxf/group_writer.h"

namespace zelm::simcad::dxf {

void AppendGroup(std::string& out, int code, std::string_view value) {
  const std::string digits = std::to_string(code);
  if (digits.size() < 3) out.append(3 - digits.size(), ' ');
  out += digits;
  out += '\n';
  out += value;
  out += '\n';
}

}  // namespace zelm::simcad::dxf
