#pragma once
// Choosing entities of a drawing: by a selection filter, by the selection modes (all,
// window, crossing, fence, handles) and by a pick at a point.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadlink/variant.h"
#include "simcad/document.h"
#include "simcad/user_input.h"

namespace zelm::simcad {

// Conditions on DXF group codes, all of which an entity must meet: code 0 (the entity's
// type name) and code 8 (its layer), each a wildcard pattern.
struct SelectionFilter {
  std::vector<std::pair<int, std::string>> conditions;
  bool Accepts(const Entity& entity) const;
};

// Builds a filter from the object model's two parallel arrays (16-bit group codes and
// values). Both missing or empty: no filter. Raises for arrays of different lengths and for
// group codes the stand-in does not filter on.
SelectionFilter FilterOf(const Variant& types, const Variant& data);

// The type name a filter on group code 0 sees.
std::string FilterTypeName(const Entity& entity);

std::vector<std::uint64_t> SelectAll(const SimDocument& doc, const SelectionFilter& filter);
std::vector<std::uint64_t> SelectWindow(const SimDocument& doc, Vec3 corner1, Vec3 corner2,
                                        const SelectionFilter& filter);
std::vector<std::uint64_t> SelectCrossing(const SimDocument& doc, Vec3 corner1, Vec3 corner2,
                                          const SelectionFilter& filter);
std::vector<std::uint64_t> SelectFence(const SimDocument& doc, const std::vector<Vec3>& fence,
                                       const SelectionFilter& filter);
// The entities a scripted selection answer chooses; raises for an answer that selects nothing
// by its kind (a point, a pick).
std::vector<std::uint64_t> SelectByAnswer(const SimDocument& doc, const UserAnswer& answer,
                                          const SelectionFilter& filter);

// The half size of the pick box in drawing units: the PICKBOX variable in pixels of a view
// 800 pixels across.
double PickTolerance(const SimDocument& doc);
// The entity nearest to the point within the pick box (of equally near ones, the one on top).
std::optional<std::uint64_t> PickAt(const SimDocument& doc, Vec3 point);

}  // namespace zelm::simcad
