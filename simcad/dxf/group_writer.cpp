#include "simcad/dxf/group_writer.h"

#include <iomanip>
#include <string>

#include "simcad/dxf/numbers.h"

namespace zelm::simcad::dxf {

void GroupWriter::Raw(int code, std::string_view value) { out_ << std::setw(3) << code << '\n' << value << '\n'; }

void GroupWriter::Text(int code, std::string_view utf8) { Raw(code, encoding_.Encode(utf8)); }

void GroupWriter::Number(int code, double value) { Raw(code, FormatDouble(value)); }

void GroupWriter::Integer(int code, std::int64_t value) { Raw(code, std::to_string(value)); }

void GroupWriter::Handle(int code, std::uint64_t handle) { Raw(code, FormatHandle(handle)); }

void GroupWriter::Angle(int code, double radians) { Raw(code, DegreeTextFromRadians(radians)); }

void GroupWriter::Point(int code, const Vec3& point) {
  Number(code, point.x);
  Number(code + 10, point.y);
  Number(code + 20, point.z);
}

}  // namespace zelm::simcad::dxf
