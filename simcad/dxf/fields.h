#pragma once
// The model's values in a record, both ways. A codec names a record's groups in the order a
// new record has them and calls the same functions on a FieldReader, which takes the values out
// of a record, and on a FieldPatcher, which puts them over a record.
//
// Both look for the first group of a code among the record's own groups: not in application
// data ("102 {NAME ... 102 }", recognised before the first subclass of the entity's kind) and
// not in extended data (from group 1001 on).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/dxf/text_codec.h"

namespace zelm::simcad::dxf {

// Whether a new record gets a group even when the model's value is the default.
enum class Presence { kOptional, kRequired };
inline constexpr Presence kOptional = Presence::kOptional;
inline constexpr Presence kRequired = Presence::kRequired;

// What a patched record depends on besides the model.
struct FieldContext {
  int version = 0;  // as VersionNumber gives it
  const TextEncoding* encoding = nullptr;
  bool handles = true;  // the file's records carry handles
};

// Which groups are the record's own (1), which application or extended data (0). Throws
// DxfError for application data left open.
std::vector<char> BodyMask(const Record& record);
bool HasMarkers(const Record& record);
bool IsMarker(const Group& group, std::string_view name);
// Records of this type need subclass markers in a file of this version (R13 on, and the kinds
// that came with R13 in any file).
bool NeedsMarkers(std::string_view type, int version);
// The index of the n-th subclass marker after AcDbEntity, or the record's end.
std::size_t KindMarker(const Record& record, int n);

class FieldReader {
 public:
  FieldReader(const Record& record, const TextEncoding& encoding);

  void Subclass(std::string_view) {}
  void Owner();  // takes the owner out of the record's groups (see Taken)
  void Fixed(int, std::string_view) {}
  void Count(int, std::size_t) {}
  // Thickness and extrusion of kinds the model does not hold are read from the common groups
  // and the first subclass only: later subclasses may use the codes otherwise.
  void FirstSubclassOnly(bool on) { firstSubclassOnly_ = on; }

  void Handle(std::uint64_t& handle);
  void Text(int code, std::string& value, std::string_view fallback, Presence = kOptional);
  void Double(int code, double& value, double fallback, Presence = kOptional);
  void Angle(int code, double& value, double fallback, Presence = kOptional);
  void Int(int code, int& value, int fallback, Presence = kOptional);
  void Flag(int code, int mask, bool& value, Presence = kOptional);
  void Point(int code, Vec3& value, Vec3 fallback, Presence = kOptional);
  // The vertices of a lightweight polyline: each starts with its group 10.
  void LwVertices(std::vector<LwVertex>& vertices);

  // The group found is marked as taken.
  const Group* Find(int code);
  bool Taken(std::size_t index) const { return taken_[index] != 0; }
  bool Body(std::size_t index) const { return body_[index] != 0; }

 private:
  const Group* FindIn(int code, std::size_t end);

  const Record& record_;
  const TextEncoding& encoding_;
  std::vector<char> body_;
  std::vector<char> taken_;
  bool firstSubclassOnly_ = false;
};

// Puts the model's values over a record: a value equal to the model's stays as its text is,
// another is replaced, a missing one is inserted after the groups handled before it when the
// model's value is not the default, or the record is new and the group required. The record
// gets `handle` and `owner` whatever the entity holds (the writer keeps handles unique).
class FieldPatcher {
 public:
  FieldPatcher(Record& record, bool fresh, const FieldContext& context, std::uint64_t owner, std::uint64_t handle);

  void FirstSubclassOnly(bool on) { firstSubclassOnly_ = on; }

  void Subclass(std::string_view name);
  void Handle(const std::uint64_t&);
  void Owner();
  // A group the model does not hold but a new record needs: its raw value.
  void Fixed(int code, std::string_view value);
  void Count(int code, std::size_t count);

  void Text(int code, const std::string& value, std::string_view fallback, Presence presence = kOptional);
  void Double(int code, const double& value, double fallback, Presence presence = kOptional);
  void Angle(int code, const double& value, double fallback, Presence presence = kOptional);
  void Int(int code, const int& value, int fallback, Presence presence = kOptional);
  // Bits of an integer group; the others stay as they are.
  void Flag(int code, int mask, const bool& value, Presence presence = kOptional);
  // A point the record lacks goes in whole, or not at all.
  void Point(int code, const Vec3& value, Vec3 fallback, Presence presence = kOptional);
  // The vertex run, given anew when the vertices changed: values that stayed keep their texts,
  // and so do vertex identifiers (91) while the count stays.
  void LwVertices(const std::vector<LwVertex>& vertices);

 private:
  template <typename Same, typename Format>
  void Put(int code, Presence presence, bool isDefault, Same same, Format text);
  std::optional<std::size_t> Find(int code) const;
  std::optional<std::size_t> FindIn(int code, std::size_t end) const;
  void Advance(std::size_t index);
  void Insert(int code, std::string value);

  Record& record_;
  std::vector<char> body_;
  bool fresh_;
  const FieldContext& context_;
  std::uint64_t owner_;
  std::uint64_t handle_;
  bool markers_ = false;
  bool firstSubclassOnly_ = false;
  std::ptrdiff_t cursor_ = -1;  // the group after which a missing one goes
};

}  // namespace zelm::simcad::dxf
