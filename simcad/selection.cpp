/*
 * Chooses entity handles from a drawing. Each selection mode scans every entity in document order
 * through SelectWhere, keeping those the filter accepts and the mode's geometric test passes, so
 * results follow document order. SelectByAnswer maps a scripted selection answer onto these modes.
 * PickAt finds the nearest entity within a pick box sized from the view and PICKBOX.
 */
#include "simcad/selection.h"

#include <algorithm>
#include <unordered_set>

#include "simcad/shapes/hit_test.h"
#include "simcad/wcmatch.h"

namespace zelm::simcad {
namespace {

// Corners may come in any order: (5,1) and (2,4) give min (2,1) and max (5,4); z is dropped.
Box2 BoxOf(Vec3 a, Vec3 b) {
  return Box2{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

template <class Test>
std::vector<std::uint64_t> SelectWhere(const SimDocument& doc, const SelectionFilter& filter, Test test) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < doc.Count(); ++i) {
    const Entity& e = doc.At(i);
    if (filter.Accepts(e) && test(e)) out.push_back(e.handle);
  }
  return out;
}

[[noreturn]] void BadFilter(const std::string& why) {
  throw AutomationError(hresult::kInvalidArg, "Invalid selection filter: " + why);
}

}  // namespace

std::string FilterTypeName(const Entity& entity) {
  return std::holds_alternative<OtherEntity>(entity.shape) ? entity.dxfType : DxfTypeOf(entity.shape);
}

bool SelectionFilter::Accepts(const Entity& entity) const {
  for (const auto& [code, pattern] : conditions) {
    // FilterOf admits only codes 0 and 8, so any code other than 0 is tested against the layer. An
    // empty condition list accepts every entity.
    const std::string& value = code == 0 ? FilterTypeName(entity) : entity.layer;
    if (!WcMatch(value, pattern)) return false;
  }
  return true;
}

SelectionFilter FilterOf(const Variant& types, const Variant& data) {
  // Missing, empty and null all count as absent, and the filter is empty only when both are
  // absent; one absent and one present fails the array check below.
  const auto absent = [](const Variant& v) { return v.IsMissing() || v.IsEmpty() || v.type() == VarType::Null; };
  SelectionFilter filter;
  if (absent(types) && absent(data)) return filter;
  if (!types.IsArray() || !data.IsArray()) BadFilter("group codes and values must be arrays");
  const VariantArray& t = types.Array();
  const VariantArray& d = data.Array();
  if (t.items.size() != d.items.size()) BadFilter("the two arrays differ in length");
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    const std::int32_t code = t.items[i].ToInt();
    if (code != 0 && code != 8) BadFilter("group code " + std::to_string(code) + " is not supported");
    filter.conditions.emplace_back(code, d.items[i].ToString());
  }
  return filter;
}

std::vector<std::uint64_t> SelectAll(const SimDocument& doc, const SelectionFilter& filter) {
  return SelectWhere(doc, filter, [](const Entity&) { return true; });
}

std::vector<std::uint64_t> SelectWindow(const SimDocument& doc, Vec3 corner1, Vec3 corner2,
                                        const SelectionFilter& filter) {
  const Box2 box = BoxOf(corner1, corner2);
  return SelectWhere(doc, filter, [&](const Entity& e) { return InsideWindow(e, doc.Geometry(), box); });
}

std::vector<std::uint64_t> SelectCrossing(const SimDocument& doc, Vec3 corner1, Vec3 corner2,
                                          const SelectionFilter& filter) {
  const Box2 box = BoxOf(corner1, corner2);
  return SelectWhere(doc, filter, [&](const Entity& e) { return CrossesWindow(e, doc.Geometry(), box); });
}

std::vector<std::uint64_t> SelectFence(const SimDocument& doc, const std::vector<Vec3>& fence,
                                       const SelectionFilter& filter) {
  if (fence.size() < 2) throw AutomationError(hresult::kInvalidArg, "A fence needs two points or more");
  std::vector<Vec2> line;
  for (const Vec3& p : fence) line.push_back(Vec2{p.x, p.y});
  return SelectWhere(doc, filter, [&](const Entity& e) { return CrossesFence(e, doc.Geometry(), line); });
}

std::vector<std::uint64_t> SelectByAnswer(const SimDocument& doc, const UserAnswer& answer,
                                          const SelectionFilter& filter) {
  using Kind = UserAnswer::Kind;
  switch (answer.kind) {
    case Kind::SelectAll: return SelectAll(doc, filter);
    case Kind::SelectWindow: return SelectWindow(doc, answer.points[0], answer.points[1], filter);
    case Kind::SelectCrossing: return SelectCrossing(doc, answer.points[0], answer.points[1], filter);
    case Kind::SelectFence: return SelectFence(doc, answer.points, filter);
    case Kind::SelectNone: return {};
    case Kind::SelectHandles: {
      std::vector<std::uint64_t> out;
      // A handle given twice is kept once, at its first place; handles the document does not find
      // are skipped without error.
      std::unordered_set<std::uint64_t> seen;
      for (std::uint64_t h : answer.handles) {
        const Entity* e = doc.Find(h);
        if (e && filter.Accepts(*e) && seen.insert(h).second) out.push_back(h);
      }
      return out;
    }
    case Kind::Pick: {
      const std::optional<std::uint64_t> h = PickAt(doc, answer.points[0]);
      // A pick yields at most one handle, and none when the nearest entity fails the filter; no
      // farther entity is tried.
      if (h && filter.Accepts(doc.Get(*h))) return {*h};
      return {};
    }
    case Kind::Point:
    case Kind::Cancel: break;
  }
  throw AutomationError(hresult::kInvalidArg, "The answer \"" + answer.text + "\" does not answer a selection prompt");
}

double PickTolerance(const SimDocument& doc) {
  const ViewBox& v = doc.View();
  // The tolerance scales with the view's larger side: a view 1600 units wide with PICKBOX 3 gives
  // 1600·3/800 = 6 drawing units. The 1e-9 floor keeps it positive for a zero-size view or a
  // PICKBOX of 0.
  const double span = std::max(v.maxX - v.minX, v.maxY - v.minY);
  const double pickbox = doc.GetVariable("PICKBOX").ToDouble();
  return std::max(span * pickbox / 800.0, 1e-9);
}

std::optional<std::uint64_t> PickAt(const SimDocument& doc, Vec3 point) {
  return PickNearest(doc.Geometry(), Vec2{point.x, point.y}, PickTolerance(doc));
}

}  // namespace zelm::simcad
