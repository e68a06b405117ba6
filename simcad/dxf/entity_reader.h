#pragma once
// Turns entity records into model entities.

#include <string_view>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/dxf/group_reader.h"

namespace zelm::simcad::dxf {

struct ReadEntity {
  Entity entity;            // handle 0 when the record has none
  bool paperSpace = false;  // group 67 = 1
};

// POLYLINE is followed by VERTEX records up to SEQEND; INSERT with group 66 = 1 may be followed
// by ATTRIB records up to SEQEND.
bool StartsSequence(const Record& record);
bool IsSequenceMember(std::string_view type);

// `followers` are the records of the entity's sequence, SEQEND included (empty for most kinds).
ReadEntity EntityFromRecords(const Record& head, const std::vector<Record>& followers);

}  // namespace zelm::simcad::dxf
