#pragma once
// The one tag type of the DXF layer: a group (code and value) and a record of groups.

#include <string>
#include <vector>

namespace zelm::simcad::dxf {

// In a record read from a file, value holds the bytes of the value line as the file has them
// (without the line end), so that a group written back is the group read. In the groups of an
// OtherEntity, texts are decoded to UTF-8.
struct Group {
  int code = 0;
  std::string value;
  int line = 0;  // line number of the value in the file; 0 for groups made here
  friend bool operator==(const Group& a, const Group& b) { return a.code == b.code && a.value == b.value; }
};

// One record: a "0 TYPE" group and the groups up to the next group 0.
struct Record {
  std::string type;  // upper case, trimmed
  Group head;        // the 0 group as the file has it
  std::vector<Group> groups;
  int line() const { return head.line; }
};

}  // namespace zelm::simcad::dxf
