/*
 * Moves the model's values between a record and the model in both directions. BodyMask marks which
 * groups are the record's own, leaving out application data before the first kind subclass and
 * everything from the first 1001 on; FieldReader and FieldPatcher search only those groups.
 * FieldReader takes the first own group of each code and marks it taken, so a caller can find the
 * groups it did not consume. FieldPatcher keeps a cursor on the last group handled: a found group
 * moves the cursor on, and a missing one is inserted right after it. A codec calling fields in a
 * new record's order therefore builds a fresh record in that order, and inserts into an existing
 * one after the groups before it.
 */
#include "simcad/dxf/fields.h"

#include <algorithm>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/numbers.h"
#include "simcad/dxf/source.h"

namespace zelm::simcad::dxf {
namespace {

bool OpensApplicationData(const Group& group) { return group.code == 102 && Trimmed(group.value).starts_with("{"); }
bool ClosesApplicationData(const Group& group) { return group.code == 102 && Trimmed(group.value) == "}"; }
// A kind marker is any 100 group except AcDbEntity.
bool IsKindMarker(const Group& group) { return group.code == 100 && !IsMarker(group, "AcDbEntity"); }

}  // namespace

bool IsMarker(const Group& group, std::string_view name) { return group.code == 100 && Trimmed(group.value) == name; }

// Which groups of a record are its own (1) and which are application data or extended data
// (0). Application data is recognised before the first subclass of the entity's kind, as the
// files have it; one left open there is malformed.
std::vector<char> BodyMask(const Record& record) {
  const std::vector<Group>& groups = record.groups;
  // Every group starts as the record's own; extended data and application data are then cleared.
  std::vector<char> body(groups.size(), 1);
  bool kindSeen = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Everything from the first 1001 to the end is extended data, including any 102 groups inside
    // it.
    if (groups[i].code == 1001) {
      std::fill(body.begin() + static_cast<std::ptrdiff_t>(i), body.end(), 0);
      break;
    }
    // Once a kind marker has been seen, a 102 group no longer opens application data; the marker
    // itself stays own.
    kindSeen = kindSeen || IsKindMarker(groups[i]);
    if (kindSeen || !OpensApplicationData(groups[i])) continue;
    std::size_t end = i + 1;
    while (end < groups.size() && !ClosesApplicationData(groups[end])) ++end;
    if (end == groups.size()) {
      throw DxfError(groups[i].line,
                     "102 group '" + Excerpt(groups[i].value) + "' is not closed in this " + Excerpt(record.type));
    }
    for (std::size_t k = i; k <= end; ++k) body[k] = 0;
    i = end;
  }
  return body;
}

bool HasMarkers(const Record& record) {
  return std::any_of(record.groups.begin(), record.groups.end(), [](const Group& g) { return g.code == 100; });
}

namespace {

// Kinds that came with R13: their records have subclass markers in every version.
bool IsR13Kind(std::string_view type) {
  static constexpr std::string_view kKinds[] = {"ELLIPSE", "LWPOLYLINE", "SPLINE", "MTEXT",    "HATCH",
                                                "RAY",     "XLINE",      "LEADER", "TOLERANCE"};
  return std::find(std::begin(kKinds), std::end(kKinds), type) != std::end(kKinds);
}

// The codes of a lightweight polyline's vertex run.
bool IsLwVertexCode(int code) {
  // 30 and 91 count as part of the vertex run, so the patcher keeps or drops them with their
  // vertex, though neither has a field.
  return code == 10 || code == 20 || code == 30 || code == 40 || code == 41 || code == 42 || code == 91;
}

// Codes without a field (30, 91 or any other) leave the vertex unchanged.
void SetLwValue(LwVertex& v, int code, double value) {
  switch (code) {
    case 10: v.x = value; break;
    case 20: v.y = value; break;
    case 40: v.startWidth = value; break;
    case 41: v.endWidth = value; break;
    case 42: v.bulge = value; break;
    default: break;
  }
}

}  // namespace

// From kR13 on every type needs markers; before that, only the listed kinds do.
bool NeedsMarkers(std::string_view type, int version) { return version >= kR13 || IsR13Kind(type); }

// The index of the n-th subclass marker of the kind (after AcDbEntity), or the record's end.
std::size_t KindMarker(const Record& record, int n) {
  // Counts kind markers from 1, so n = 1 gives the first kind subclass, and the groups before it
  // are the common ones. Without such a marker the record's end comes back, and a search then
  // covers every group.
  int kinds = 0;
  for (std::size_t i = 0; i < record.groups.size(); ++i) {
    if (IsKindMarker(record.groups[i]) && ++kinds == n) return i;
  }
  return record.groups.size();
}

FieldReader::FieldReader(const Record& record, const TextEncoding& encoding)
    : record_(record), encoding_(encoding), body_(BodyMask(record)), taken_(record.groups.size(), 0) {}

// Searches only the common groups and marks the 330 taken without storing it.
void FieldReader::Owner() { FindIn(330, KindMarker(record_, 1)); }

void FieldReader::Handle(std::uint64_t& handle) {
  if (const Group* g = Find(5)) handle = ToHandle(*g);
}

// Presence matters only when writing; a missing group reads as the fallback.
void FieldReader::Text(int code, std::string& value, std::string_view fallback, Presence) {
  const Group* g = Find(code);
  value = g ? ToText(*g, encoding_) : std::string(fallback);
}

void FieldReader::Double(int code, double& value, double fallback, Presence) {
  const Group* g = Find(code);
  value = g ? ToDouble(*g) : fallback;
}

void FieldReader::Angle(int code, double& value, double fallback, Presence) {
  const Group* g = Find(code);
  value = g ? ToRadians(*g) : fallback;
}

void FieldReader::Int(int code, int& value, int fallback, Presence) {
  const Group* g = Find(code);
  value = g ? ToInt(*g) : fallback;
}

void FieldReader::Flag(int code, int mask, bool& value, Presence) {
  const Group* g = Find(code);
  // A missing group reads as false, whatever the mask.
  value = g && (ToInt(*g) & mask) != 0;
}

// Each coordinate is found on its own, so a point with only 10 and 20 keeps the fallback's z.
void FieldReader::Point(int code, Vec3& value, Vec3 fallback, Presence presence) {
  Double(code, value.x, fallback.x, presence);
  Double(code + 10, value.y, fallback.y, presence);
  Double(code + 20, value.z, fallback.z, presence);
}

void FieldReader::LwVertices(std::vector<LwVertex>& vertices) {
  vertices.clear();
  for (std::size_t i = 0; i < record_.groups.size(); ++i) {
    const Group& g = record_.groups[i];
    // Application and extended data are skipped. 30 and 91 are also passed over, so they stay
    // untaken.
    if (!body_[i] || !IsLwVertexCode(g.code) || g.code == 91 || g.code == 30) continue;
    taken_[i] = 1;
    if (g.code == 10) {
      vertices.emplace_back().x = ToDouble(g);
      continue;
    }
    if (vertices.empty()) {
      throw DxfError(g.line,
                     "LWPOLYLINE group " + std::to_string(g.code) + " comes before the first vertex (group 10)");
    }
    LwVertex& v = vertices.back();
    SetLwValue(v, g.code, ToDouble(g));
  }
}

const Group* FieldReader::Find(int code) {
  // With FirstSubclassOnly on, the search stops at the second kind marker, covering the common
  // groups and the first subclass.
  return FindIn(code, firstSubclassOnly_ ? KindMarker(record_, 2) : record_.groups.size());
}

const Group* FieldReader::FindIn(int code, std::size_t end) {
  for (std::size_t i = 0; i < end; ++i) {
    // Only the first own group of a code is returned, and finding it marks it taken even if the
    // caller then ignores it.
    if (body_[i] && record_.groups[i].code == code) {
      taken_[i] = 1;
      return &record_.groups[i];
    }
  }
  return nullptr;
}

FieldPatcher::FieldPatcher(Record& record, bool fresh, const FieldContext& context, std::uint64_t owner,
                           std::uint64_t handle)
    : record_(record), body_(BodyMask(record)), fresh_(fresh), context_(context), owner_(owner), handle_(handle) {
  // Markers are inserted only into a fresh record whose type needs them in this version; an
  // existing record without markers gets none.
  markers_ = fresh && NeedsMarkers(record.type, context.version);
}

void FieldPatcher::Subclass(std::string_view name) {
  // The search starts just after the cursor, so a marker behind it is not found. A found marker
  // becomes the cursor, and later fields go after it.
  for (auto i = static_cast<std::size_t>(cursor_ + 1); i < record_.groups.size(); ++i) {
    if (body_[i] && IsMarker(record_.groups[i], name)) {
      cursor_ = static_cast<std::ptrdiff_t>(i);
      return;
    }
  }
  if (markers_) Insert(100, std::string(name));
}

void FieldPatcher::Handle(const std::uint64_t&) {
  if (const auto i = Find(5)) {
    // The text is rewritten only when it parses to a different handle, so an equal handle keeps
    // its text.
    if (ParseHandle(Trimmed(record_.groups[*i].value)) != handle_) record_.groups[*i].value = FormatHandle(handle_);
    Advance(*i);
  } else if (context_.handles && handle_ != 0) {
    // Resetting the cursor puts the new handle at index 0, ahead of every other group.
    cursor_ = -1;  // a handle comes first
    Insert(5, FormatHandle(handle_));
  }
}

// The owner stands among the common groups, before the kind's first subclass.
void FieldPatcher::Owner() {
  if (const auto i = FindIn(330, KindMarker(record_, 1))) {
    // An owner_ of 0 leaves an existing owner as it stands. A fresh R13+ record gets a 330
    // inserted even when owner_ is 0.
    if (owner_ != 0 && ParseHandle(Trimmed(record_.groups[*i].value)) != owner_) {
      record_.groups[*i].value = FormatHandle(owner_);
    }
    Advance(*i);
  } else if (context_.version >= kR13 && fresh_) {
    Insert(330, FormatHandle(owner_));
  }
}

void FieldPatcher::Fixed(int code, std::string_view value) {
  if (const auto i = Find(code)) {
    Advance(*i);
  } else if (fresh_) {
    Insert(code, std::string(value));
  }
}

// The fallback -1 never equals a size converted here, so a missing count group is always inserted.
void FieldPatcher::Count(int code, std::size_t count) { Int(code, static_cast<int>(count), -1, kRequired); }

template <typename Same, typename Format>
void FieldPatcher::Put(int code, Presence presence, bool isDefault, Same same, Format text) {
  if (const auto i = Find(code)) {
    if (!same(record_.groups[*i])) record_.groups[*i].value = text();
    Advance(*i);
  } else if (!isDefault || (fresh_ && presence == kRequired)) {
    Insert(code, text());
  }
}

void FieldPatcher::Text(int code, const std::string& value, std::string_view fallback, Presence presence) {
  Put(
      code, presence, value == fallback, [&](const Group& g) { return ToText(g, *context_.encoding) == value; },
      [&] { return context_.encoding->Encode(value); });
}

void FieldPatcher::Double(int code, const double& value, double fallback, Presence presence) {
  Put(
      code, presence, value == fallback, [&](const Group& g) { return ParseDouble(Trimmed(g.value)) == value; },
      [&] { return FormatDouble(value); });
}

void FieldPatcher::Angle(int code, const double& value, double fallback, Presence presence) {
  Put(
      code, presence, value == fallback,
      [&](const Group& g) { return RadiansFromDegreeText(Trimmed(g.value)) == value; },
      [&] { return DegreeTextFromRadians(value); });
}

void FieldPatcher::Int(int code, const int& value, int fallback, Presence presence) {
  Put(
      code, presence, value == fallback, [&](const Group& g) { return ParseInteger(Trimmed(g.value)) == value; },
      [&] { return std::to_string(value); });
}

void FieldPatcher::Flag(int code, int mask, const bool& value, Presence presence) {
  const auto i = Find(code);
  // The other bits of the stored value are kept: old 5 with mask 4 and value false writes 1. A
  // missing or unreadable value counts as 0, and with fallback 0 a result of 0 is not inserted
  // unless required on a fresh record.
  const int old = i ? static_cast<int>(ParseInteger(Trimmed(record_.groups[*i].value)).value_or(0)) : 0;
  Int(code, value ? (old | mask) : (old & ~mask), 0, presence);
}

void FieldPatcher::Point(int code, const Vec3& value, Vec3 fallback, Presence presence) {
  const bool any = Find(code) || Find(code + 10) || Find(code + 20);
  // If any coordinate group exists, or the point is required, or it differs from the fallback, x
  // and y are handled as required; otherwise all three stay optional, and a default point adds
  // nothing.
  const Presence each = any || presence == kRequired || !(value == fallback) ? kRequired : kOptional;
  const bool wasFresh = fresh_;
  // While the point is wholly missing, fresh_ is forced on so its required groups go in together;
  // it is restored afterwards for the fields that follow.
  fresh_ = fresh_ || !any;
  Double(code, value.x, fallback.x, each);
  Double(code + 10, value.y, fallback.y, each);
  // Once any coordinate exists, z stays optional, so a record holding a 2D point gets no z group
  // while z is the default.
  Double(code + 20, value.z, fallback.z, any ? kOptional : each);
  fresh_ = wasFresh;
}

void FieldPatcher::LwVertices(const std::vector<LwVertex>& vertices) {
  struct Old {
    LwVertex vertex;
    std::vector<Group> groups;
  };
  std::vector<Old> old;
  std::optional<std::size_t> first;
  std::size_t last = 0;
  // Collects the existing run: each own group 10 opens an old vertex, and vertex codes before the
  // first 10 are not part of it. first and last bound the span that is replaced.
  for (std::size_t i = 0; i < record_.groups.size(); ++i) {
    const Group& g = record_.groups[i];
    if (!body_[i] || !IsLwVertexCode(g.code)) continue;
    if (g.code == 10) old.emplace_back();
    if (old.empty()) continue;
    if (!first) first = i;
    last = i;
    old.back().groups.push_back(g);
    if (g.code != 30 && g.code != 91)
      SetLwValue(old.back().vertex, g.code, ParseDouble(Trimmed(g.value)).value_or(0.0));
  }
  // Unchanged vertices leave the whole run untouched, texts and identifiers included; only the
  // cursor moves past it.
  const bool same = old.size() == vertices.size() &&
                    std::equal(old.begin(), old.end(), vertices.begin(),
                               [](const Old& o, const LwVertex& v) { return o.vertex == v; });
  if (same) {
    if (first) Advance(last);
    return;
  }
  std::vector<Group> run;
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const LwVertex& v = vertices[k];
    const std::vector<Group>* was = k < old.size() ? &old[k].groups : nullptr;
    // Reuses the old vertex's group of that code when it parses to the same value, so its text
    // stays. Otherwise the value gets new text if the group is always written, is nonzero, or
    // existed before. E.g. old bulge 0.5 and new 0 writes 42 0; a zero bulge that was never there
    // is left out.
    const auto put = [&](int code, double value, bool always) {
      const Group* before = nullptr;
      for (std::size_t j = 0; was != nullptr && j < was->size() && before == nullptr; ++j) {
        if ((*was)[j].code == code) before = &(*was)[j];
      }
      if (before != nullptr && ParseDouble(Trimmed(before->value)) == value) {
        run.push_back(*before);
      } else if (always || value != 0.0 || before != nullptr) {
        run.push_back({code, FormatDouble(value)});
      }
    };
    put(10, v.x, true);
    put(20, v.y, true);
    // Vertex identifiers are carried over only while the vertex count is unchanged, placed right
    // after the vertex's 20.
    if (was != nullptr && old.size() == vertices.size()) {
      for (const Group& g : *was) {
        if (g.code == 91) run.push_back(g);
      }
    }
    put(40, v.startWidth, false);
    put(41, v.endWidth, false);
    put(42, v.bulge, false);
  }
  // The span is erased from the groups and the mask together so their indexes stay aligned. A
  // cursor inside the span is pulled back before it, and the new run is then inserted there group
  // by group.
  if (first) {
    const auto from = static_cast<std::ptrdiff_t>(*first);
    const auto to = static_cast<std::ptrdiff_t>(last + 1);
    record_.groups.erase(record_.groups.begin() + from, record_.groups.begin() + to);
    body_.erase(body_.begin() + from, body_.begin() + to);
    cursor_ = std::min(cursor_, from - 1);
  }
  for (Group& g : run) Insert(g.code, std::move(g.value));
}

std::optional<std::size_t> FieldPatcher::Find(int code) const {
  return FindIn(code, firstSubclassOnly_ ? KindMarker(record_, 2) : record_.groups.size());
}

std::optional<std::size_t> FieldPatcher::FindIn(int code, std::size_t end) const {
  for (std::size_t i = 0; i < end && i < record_.groups.size(); ++i) {
    if (body_[i] && record_.groups[i].code == code) return i;
  }
  return std::nullopt;
}

// The cursor only moves forward, so handling a group behind it does not pull later insertions
// back.
void FieldPatcher::Advance(std::size_t index) { cursor_ = std::max(cursor_, static_cast<std::ptrdiff_t>(index)); }

void FieldPatcher::Insert(int code, std::string value) {
  // Inserts right after the cursor and moves the cursor onto the new group, so successive
  // insertions keep the call order. The mask grows in step and marks the new group as own.
  const auto at = static_cast<std::size_t>(cursor_ + 1);
  record_.groups.insert(record_.groups.begin() + static_cast<std::ptrdiff_t>(at), Group{code, std::move(value)});
  body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(at), 1);
  cursor_ = static_cast<std::ptrdiff_t>(at);
}

}  // namespace zelm::simcad::dxf
