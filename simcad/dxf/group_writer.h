#pragma once
// The lowest layer of the writer: one (group code, value) line pair at a time.

#include <cstdint>
#include <ostream>
#include <string_view>

#include "simcad/drawing.h"
#include "simcad/dxf/text_codec.h"

namespace zelm::simcad::dxf {

class GroupWriter {
 public:
  GroupWriter(std::ostream& out, const TextEncoding& encoding) : out_(out), encoding_(encoding) {}

  // The value as it is; it must be one line of ASCII already.
  void Raw(int code, std::string_view value);
  // Model text (UTF-8), in the file's encoding.
  void Text(int code, std::string_view utf8);
  void Number(int code, double value);
  void Integer(int code, std::int64_t value);
  void Handle(int code, std::uint64_t handle);
  void Angle(int code, double radians);  // written in degrees
  // A point as the groups code, code + 10 and code + 20.
  void Point(int code, const Vec3& point);

 private:
  std::ostream& out_;
  TextEncoding encoding_;
};

}  // namespace zelm::simcad::dxf
