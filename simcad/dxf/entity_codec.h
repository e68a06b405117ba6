#pragma once
// Entities to and from their records. One codec per modelled kind names the groups the model
// holds, in the order a new record has them, and serves both ways: read, it takes the values
// from a record (the first group of each code, wherever it stands, outside application data
// and extended data); written, it puts the model's values over the record as read, leaving
// every other group where it was and every value that did not change as its text was, and
// inserting what the record lacks after the groups before it. A new entity is written over an
// empty record, which makes it a record as that version of DXF has it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/dxf/fields.h"
#include "simcad/dxf/source.h"
#include "simcad/dxf/text_codec.h"

namespace zelm::simcad::dxf {

// POLYLINE is followed by VERTEX records up to SEQEND; INSERT with group 66 = 1 may be followed
// by ATTRIB records up to SEQEND.
bool StartsSequence(const Record& record);
bool IsSequenceMember(std::string_view type);
// Group 67 = 1: the entity belongs to paper space.
bool InPaperSpace(const Record& record);

// The entity of a record and its sequence, with handle 0 when the record has none. Throws
// DxfError naming the line of a value that does not fit its group.
// `version` is the file's (VersionNumber): a record that needs subclass markers in it and
// came without gets them, in the model too.
Entity ReadEntity(const std::vector<Record>& records, const TextEncoding& encoding, int version);

// What the records of an entity depend on besides the entity.
struct WriteContext : FieldContext {
  const FileSource* file = nullptr;          // the file written over: sources from elsewhere are not used
  std::uint64_t owner = 0;                   // the block record (R13 on) of the container; 0: none
  std::function<std::uint64_t()> newHandle;  // for records the model has no handle of
};

// The records of the entity as the file is to hold them, written over `source` (the records it
// was read from; nullptr for a new entity) with `handle` as its handle. Throws
// std::invalid_argument for an entity that cannot be written (a number that is not finite, an
// entity of an unknown kind without a type).
std::vector<Record> WriteEntity(const Entity& entity, std::uint64_t handle, const EntitySource* source,
                                const WriteContext& context);

// The layer a record names (group 8), as the model reads it; empty without one.
std::string LayerOf(const Record& record, const TextEncoding& encoding);

}  // namespace zelm::simcad::dxf
