/*
 * Exposes a drawing's model space to automation clients: counting and indexing its entities, and
 * adding lines, circles, arcs and lightweight polylines. Each add method checks its arguments,
 * builds a shape, passes it to the drawing's Add and returns an entity object for the new handle.
 */
#include "simcad/objects/model_space_object.h"

#include <cmath>
#include <vector>

#include "cadlink/member_table.h"
#include "simcad/objects/entity_object.h"
#include "simcad/objects/object_values.h"

namespace zelm::simcad {
namespace {

// AddArc reduces its angles by this period.
constexpr double kTwoPi = 6.283185307179586;

class ModelSpaceObject : public Dispatch {
 public:
  explicit ModelSpaceObject(std::shared_ptr<SimDocument> doc) : doc_(std::move(doc)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }
  const InterfaceMembers* Members() const override { return &Table().Members(); }

 private:
  static const MemberTable<ModelSpaceObject>& Table() {
    static const MemberTable<ModelSpaceObject> table = [] {
      MemberTable<ModelSpaceObject> t("ModelSpace");
      t.Property("Count", &ModelSpaceObject::Count)
          .Method("Item", &ModelSpaceObject::Item)
          .Method("AddLightWeightPolyline", &ModelSpaceObject::AddLightWeightPolyline)
          .Method("AddLine", &ModelSpaceObject::AddLine)
          .Method("AddCircle", &ModelSpaceObject::AddCircle)
          .Method("AddArc", &ModelSpaceObject::AddArc);
      return t;
    }();
    return table;
  }

  Variant Count(std::span<Variant>) { return static_cast<std::int32_t>(doc_->Count()); }
  Variant Item(std::span<Variant> args) {
    // The index is zero-based, in the drawing's own order; the entity object keeps the handle, not
    // the position.
    return MakeEntityObject(doc_, doc_->At(IndexArg(args, 0, doc_->Count(), "Item")).handle);
  }
  Variant Added(Shape shape) { return MakeEntityObject(doc_, doc_->Add(std::move(shape))); }

  Variant AddLightWeightPolyline(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "AddLightWeightPolyline");
    const std::vector<double> v = args[0].ToDoubles();
    // Values come as flat x,y pairs: eight values give four vertices, while three or five raise.
    if (v.size() < 4 || v.size() % 2 != 0)
      InvalidArgument("AddLightWeightPolyline needs two values per vertex, two vertices or more");
    LwPolyline lw;
    for (std::size_t i = 0; i < v.size(); i += 2) {
      // A non-finite pair raises before Added runs, so no partial polyline enters the drawing.
      if (!std::isfinite(v[i]) || !std::isfinite(v[i + 1])) InvalidArgument("a vertex is not finite");
      lw.vertices.push_back(LwVertex{v[i], v[i + 1]});
    }
    return Added(std::move(lw));
  }
  Variant AddLine(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "AddLine");
    // Points may have two or three values; two values give z 0.
    return Added(Line{PointOf(args[0]), PointOf(args[1])});
  }
  Variant AddCircle(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "AddCircle");
    const double r = FiniteOf(args[1], "radius");
    if (r <= 0) InvalidArgument("the radius must be positive");
    return Added(Circle{PointOf(args[0]), r});
  }
  Variant AddArc(std::span<Variant> args) {
    ExpectArgCount(args, 4, 4, "AddArc");
    const double r = FiniteOf(args[1], "radius");
    if (r <= 0) InvalidArgument("the radius must be positive");
    // fmod keeps the sign, so a start of 7 becomes about 0.717 and -7 becomes about -0.717; the
    // angles are not moved into the range 0 to two pi.
    return Added(Arc{PointOf(args[0]), r, std::fmod(FiniteOf(args[2], "start angle"), kTwoPi),
                     std::fmod(FiniteOf(args[3], "end angle"), kTwoPi)});
  }

  std::shared_ptr<SimDocument> doc_;
};

}  // namespace

Variant MakeModelSpaceObject(std::shared_ptr<SimDocument> doc) {
  return Variant(DispatchPtr(std::make_shared<ModelSpaceObject>(std::move(doc))));
}

}  // namespace zelm::simcad
