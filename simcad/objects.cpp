#include "simcad/objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "simcad/shapes/area.h"
#include "simcad/shapes/extents.h"

namespace zelm::simcad {
namespace {

// Used with fmod in AddArc to fold arc angles into one turn.
constexpr double kTwoPi = 6.283185307179586;

// Marked noreturn so validation helpers can call it in any branch without a following return.
// Every message gets the "Invalid argument: " prefix and the kInvalidArg code.
[[noreturn]] void InvalidArgument(const std::string& what) {
  throw AutomationError(hresult::kInvalidArg, "Invalid argument: " + what);
}

// Rejects NaN and both infinities after conversion. `what` names the value in the error text.
double FiniteOf(const Variant& v, const char* what) {
  const double d = v.ToDouble();
  if (!std::isfinite(d)) InvalidArgument(std::string(what) + " is not a finite number");
  return d;
}

// Points leave the automation layer as three coordinates, z included.
Variant PointValue(const Vec3& p) { return AutomationPoint(p.x, p.y, p.z); }

// Requires at least i + 1 arguments and allows any more. The index is zero-based and must lie
// below count. For example, with count 3, index 2 passes and index 3 throws; with an empty
// collection, every index throws.
std::size_t IndexArg(std::span<Variant> args, std::size_t i, std::size_t count, const char* member) {
  ExpectArgCount(args, i + 1, args.size(), member);
  const std::int32_t index = args[i].ToInt();
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    throw AutomationError(hresult::kInvalidArg, std::string(member) + ": index out of range");
  return static_cast<std::size_t>(index);
}

// The automation classes of the entity kinds, as AutoCAD-compatible models name them.
std::string ClassNameOf(const Entity& e) {
  // Holds the entity so that the OtherEntity case can read its DXF type.
  struct Name {
    const Entity& e;
    std::string operator()(const Line&) const { return "AcDbLine"; }
    std::string operator()(const Circle&) const { return "AcDbCircle"; }
    std::string operator()(const Arc&) const { return "AcDbArc"; }
    std::string operator()(const Ellipse&) const { return "AcDbEllipse"; }
    std::string operator()(const LwPolyline&) const { return "AcDbPolyline"; }
    std::string operator()(const Polyline& p) const { return p.is3d ? "AcDb3dPolyline" : "AcDb2dPolyline"; }
    std::string operator()(const Insert&) const { return "AcDbBlockReference"; }
    std::string operator()(const Text&) const { return "AcDbText"; }
    std::string operator()(const Point&) const { return "AcDbPoint"; }
    std::string operator()(const OtherEntity&) const {
      static const std::map<std::string, std::string> known = {
          {"HATCH", "AcDbHatch"},   {"SPLINE", "AcDbSpline"},       {"MTEXT", "AcDbMText"},
          {"SOLID", "AcDbTrace"},   {"3DFACE", "AcDbFace"},         {"DIMENSION", "AcDbRotatedDimension"},
          {"LEADER", "AcDbLeader"}, {"ATTRIB", "AcDbAttribute"},    {"VIEWPORT", "AcDbViewport"},
          {"RAY", "AcDbRay"},       {"XLINE", "AcDbXline"},         {"REGION", "AcDbRegion"}};
      // The lookup is exact, so only upper-case DXF type names match the table.
      const auto it = known.find(e.dxfType);
      if (it != known.end()) return it->second;
      // Fallback for unlisted types: the first character is kept and the rest is lowered in ASCII
      // only. For example, "WIPEOUT" becomes "AcDbWipeout".
      std::string name = "AcDb";
      for (std::size_t i = 0; i < e.dxfType.size(); ++i) {
        const char c = e.dxfType[i];
        name += i == 0 ? c : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      }
      return name;
    }
  };
  return std::visit(Name{e}, e.shape);
}

// When the entity is of another kind, this reports the member as not found, not as an invalid
// argument. A property asked of the wrong kind therefore looks absent. The reference points into
// the document's storage.
template <class T>
T& Require(Entity& e, const char* member) {
  T* shape = std::get_if<T>(&e.shape);
  if (!shape) RaiseMemberNotFound(member);
  return *shape;
}

}  // namespace

// Accepts two or three finite coordinates, and z defaults to 0. For example, {1, 2} gives (1, 2,
// 0), while one value or four values throw.
Vec3 PointOf(const Variant& value) {
  const std::vector<double> v = value.ToDoubles();
  if (v.size() < 2 || v.size() > 3) InvalidArgument("a point needs two or three coordinates");
  for (double d : v)
    if (!std::isfinite(d)) InvalidArgument("a point coordinate is not a finite number");
  return Vec3{v[0], v[1], v.size() == 3 ? v[2] : 0.0};
}

// ---- entities ----------------------------------------------------------------------------

EntityObject::EntityObject(std::shared_ptr<SimDocument> doc, std::uint64_t handle)
    : doc_(std::move(doc)), handle_(handle) {}

// Every member goes through this lookup. An entity erased by any route, such as its own Delete,
// another wrapper or a selection set's Erase, then fails with kFail instead of touching freed
// data.
Entity& EntityObject::Self() const {
  Entity* e = doc_->Find(handle_);
  if (!e) throw AutomationError(hresult::kFail, "Object was erased");
  return *e;
}

// Built once, on the first call. Properties with two functions accept both get and put; the rest
// are read-only.
const MemberTable<EntityObject>& EntityObject::Table() {
  static const MemberTable<EntityObject> table = [] {
    MemberTable<EntityObject> t;
    t.Property("EntityName", &EntityObject::EntityName)
        .Property("ObjectName", &EntityObject::ObjectName)
        .Property("Handle", &EntityObject::Handle)
        .Property("Layer", &EntityObject::Layer, &EntityObject::SetLayer)
        .Property("Color", &EntityObject::Color, &EntityObject::SetColor)
        .Method("GetBoundingBox", &EntityObject::GetBoundingBox)
        .Property("Area", &EntityObject::Area)
        .Method("Update", &EntityObject::Update)
        .Method("Delete", &EntityObject::Delete)
        .Property("Thickness", &EntityObject::Thickness, &EntityObject::SetThickness)
        .Property("Normal", &EntityObject::Normal)
        .Property("StartPoint", &EntityObject::StartPoint)
        .Property("EndPoint", &EntityObject::EndPoint)
        .Property("Center", &EntityObject::Center)
        .Property("Radius", &EntityObject::Radius)
        .Property("StartAngle", &EntityObject::StartAngle)
        .Property("EndAngle", &EntityObject::EndAngle)
        .Property("MajorAxis", &EntityObject::MajorAxis)
        .Property("MajorRadius", &EntityObject::MajorRadius)
        .Property("RadiusRatio", &EntityObject::RadiusRatio)
        .Property("StartParameter", &EntityObject::StartParameter)
        .Property("EndParameter", &EntityObject::EndParameter)
        .Property("Coordinates", &EntityObject::Coordinates, &EntityObject::SetCoordinates)
        .Property("Coordinate", &EntityObject::Coordinate, &EntityObject::SetCoordinate)
        .Property("Closed", &EntityObject::Closed, &EntityObject::SetClosed)
        .Method("GetBulge", &EntityObject::GetBulge)
        .Method("SetBulge", &EntityObject::SetBulge)
        .Property("Elevation", &EntityObject::Elevation, &EntityObject::SetElevation)
        .Property("InsertionPoint", &EntityObject::InsertionPoint)
        .Property("Name", &EntityObject::Name)
        .Property("TextString", &EntityObject::TextString);
    return t;
  }();
  return table;
}

Variant EntityObject::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  return Table().Invoke(*this, member, kind, args);
}

// EntityName and ObjectName give the same class name.
Variant EntityObject::EntityName(std::span<Variant>) { return ClassNameOf(Self()); }
Variant EntityObject::ObjectName(std::span<Variant>) { return ClassNameOf(Self()); }
Variant EntityObject::Handle(std::span<Variant>) { return HandleText(Self().handle); }
Variant EntityObject::Layer(std::span<Variant>) { return Self().layer; }
void EntityObject::SetLayer(std::span<Variant>, const Variant& v) { Self().layer = v.ToString(); }
Variant EntityObject::Color(std::span<Variant>) { return Self().color; }
// Only 0 through 256 are accepted; for example, 257 or -1 throws before the entity is looked up.
void EntityObject::SetColor(std::span<Variant>, const Variant& v) {
  const std::int32_t c = v.ToInt();
  if (c < 0 || c > 256) InvalidArgument("colour " + std::to_string(c));
  Self().color = c;
}

// Takes exactly two arguments and writes the result back into them: args[0] receives the minimum
// corner and args[1] the maximum. The return value is empty. The document's geometry is passed
// along with the entity, and a missing box is a kFail that names the class.
Variant EntityObject::GetBoundingBox(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "GetBoundingBox");
  const Entity& e = Self();
  const std::optional<Box3> box = BoundingBox(e, doc_->Geometry());
  if (!box) throw AutomationError(hresult::kFail, "Unable to compute the extents of " + ClassNameOf(e));
  args[0] = PointValue(box->min);
  args[1] = PointValue(box->max);
  return {};
}

// Kinds without an area report Area as a missing member.
Variant EntityObject::Area(std::span<Variant>) {
  const std::optional<double> a = simcad::Area(Self());
  if (!a) RaiseMemberNotFound("Area");
  return *a;
}

// Does nothing but check that the entity still exists, so an erased entity throws here.
Variant EntityObject::Update(std::span<Variant>) {
  Self();
  return {};
}

// After this, every wrapper of the same handle throws from Self.
Variant EntityObject::Delete(std::span<Variant>) {
  doc_->Erase(Self().handle);
  return {};
}

Variant EntityObject::Thickness(std::span<Variant>) { return Self().thickness; }
void EntityObject::SetThickness(std::span<Variant>, const Variant& v) { Self().thickness = FiniteOf(v, "Thickness"); }

// Read with an index argument, as some callers do, it gives that element.
Variant EntityObject::Normal(std::span<Variant> args) {
  const Variant n = PointValue(Self().normal);
  if (HasArg(args, 0)) return n[args[0].ToInt()];
  return n;
}

Variant EntityObject::StartPoint(std::span<Variant>) { return PointValue(Require<Line>(Self(), "StartPoint").start); }
Variant EntityObject::EndPoint(std::span<Variant>) { return PointValue(Require<Line>(Self(), "EndPoint").end); }

// Tries circle, then arc, then ellipse; any other kind reports Center as missing.
Variant EntityObject::Center(std::span<Variant>) {
  Entity& e = Self();
  if (const Circle* c = std::get_if<Circle>(&e.shape)) return PointValue(c->center);
  if (const Arc* a = std::get_if<Arc>(&e.shape)) return PointValue(a->center);
  return PointValue(Require<Ellipse>(e, "Center").center);
}

// Serves circles and arcs only.
Variant EntityObject::Radius(std::span<Variant>) {
  Entity& e = Self();
  if (const Circle* c = std::get_if<Circle>(&e.shape)) return c->radius;
  return Require<Arc>(e, "Radius").radius;
}

Variant EntityObject::StartAngle(std::span<Variant>) { return Require<Arc>(Self(), "StartAngle").startAngle; }
Variant EntityObject::EndAngle(std::span<Variant>) { return Require<Arc>(Self(), "EndAngle").endAngle; }
Variant EntityObject::MajorAxis(std::span<Variant>) { return PointValue(Require<Ellipse>(Self(), "MajorAxis").majorAxis); }
// The length of the major axis vector. For example, an axis of (3, 4, 0) gives 5.
Variant EntityObject::MajorRadius(std::span<Variant>) {
  const Vec3 a = Require<Ellipse>(Self(), "MajorRadius").majorAxis;
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
Variant EntityObject::RadiusRatio(std::span<Variant>) { return Require<Ellipse>(Self(), "RadiusRatio").ratio; }
Variant EntityObject::StartParameter(std::span<Variant>) { return Require<Ellipse>(Self(), "StartParameter").startParam; }
Variant EntityObject::EndParameter(std::span<Variant>) { return Require<Ellipse>(Self(), "EndParameter").endParam; }

// Lightweight polylines give two values per vertex, old-style polylines three.
Variant EntityObject::Coordinates(std::span<Variant>) {
  Entity& e = Self();
  std::vector<double> values;
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    for (const LwVertex& v : lw->vertices) values.insert(values.end(), {v.x, v.y});
  } else if (const Polyline* pl = std::get_if<Polyline>(&e.shape)) {
    for (const PolyVertex& v : pl->vertices)
      values.insert(values.end(), {v.point.x, v.point.y, pl->is3d ? v.point.z : pl->elevation});
  } else if (const Point* p = std::get_if<Point>(&e.shape)) {
    values = {p->position.x, p->position.y, p->position.z};
  } else {
    RaiseMemberNotFound("Coordinates");
  }
  return Variant::DoubleArray(std::move(values));
}

// Writable only on lightweight polylines. All values are checked before anything changes, so a bad
// list leaves the polyline as it was. resize sets the vertex count to half the values, for example
// 6 values give 3 vertices. Existing vertices keep their other fields, such as bulge, because only
// x and y are assigned.
void EntityObject::SetCoordinates(std::span<Variant>, const Variant& value) {
  LwPolyline& lw = Require<LwPolyline>(Self(), "Coordinates");
  const std::vector<double> v = value.ToDoubles();
  if (v.size() < 4 || v.size() % 2 != 0) InvalidArgument("Coordinates needs two values per vertex, two vertices or more");
  for (double d : v)
    if (!std::isfinite(d)) InvalidArgument("a coordinate is not a finite number");
  lw.vertices.resize(v.size() / 2);
  for (std::size_t i = 0; i < lw.vertices.size(); ++i) {
    lw.vertices[i].x = v[2 * i];
    lw.vertices[i].y = v[2 * i + 1];
  }
}

// Lightweight polylines answer with two values and old-style polylines with three. The z follows
// the same elevation rule as Coordinates.
Variant EntityObject::Coordinate(std::span<Variant> args) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    const LwVertex& v = lw->vertices[IndexArg(args, 0, lw->vertices.size(), "Coordinate")];
    return Variant::DoubleArray({v.x, v.y});
  }
  const Polyline& pl = Require<Polyline>(e, "Coordinate");
  const PolyVertex& v = pl.vertices[IndexArg(args, 0, pl.vertices.size(), "Coordinate")];
  return Variant::DoubleArray({v.point.x, v.point.y, pl.is3d ? v.point.z : pl.elevation});
}

// Writable only on lightweight polylines. The index is checked before the point is parsed. A
// three-coordinate point is accepted, but its z is dropped.
void EntityObject::SetCoordinate(std::span<Variant> args, const Variant& value) {
  LwPolyline& lw = Require<LwPolyline>(Self(), "Coordinate");
  LwVertex& v = lw.vertices[IndexArg(args, 0, lw.vertices.size(), "Coordinate")];
  const Vec3 p = PointOf(value);
  v.x = p.x;
  v.y = p.y;
}

// Serves both polyline kinds; anything else reports Closed as missing.
Variant EntityObject::Closed(std::span<Variant>) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) return lw->closed;
  return Require<Polyline>(e, "Closed").closed;
}

void EntityObject::SetClosed(std::span<Variant>, const Variant& v) {
  Entity& e = Self();
  if (LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    lw->closed = v.ToBool();
    return;
  }
  Require<Polyline>(e, "Closed").closed = v.ToBool();
}

// 3D polylines have no bulge, so they report the member as missing.
Variant EntityObject::GetBulge(std::span<Variant> args) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape))
    return lw->vertices[IndexArg(args, 0, lw->vertices.size(), "GetBulge")].bulge;
  const Polyline& pl = Require<Polyline>(e, "GetBulge");
  if (pl.is3d) RaiseMemberNotFound("GetBulge");
  return pl.vertices[IndexArg(args, 0, pl.vertices.size(), "GetBulge")].bulge;
}

// The bulge is checked before the entity kind. A non-finite bulge on a line therefore gives an
// invalid argument, not a missing member.
Variant EntityObject::SetBulge(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "SetBulge");
  Entity& e = Self();
  const double bulge = FiniteOf(args[1], "bulge");
  if (LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    lw->vertices[IndexArg(args, 0, lw->vertices.size(), "SetBulge")].bulge = bulge;
    return {};
  }
  Polyline& pl = Require<Polyline>(e, "SetBulge");
  if (pl.is3d) RaiseMemberNotFound("SetBulge");
  pl.vertices[IndexArg(args, 0, pl.vertices.size(), "SetBulge")].bulge = bulge;
  return {};
}

// Only lightweight and 2D polylines carry an elevation; 3D polylines report it as missing.
Variant EntityObject::Elevation(std::span<Variant>) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) return lw->elevation;
  const Polyline& pl = Require<Polyline>(e, "Elevation");
  if (pl.is3d) RaiseMemberNotFound("Elevation");
  return pl.elevation;
}

void EntityObject::SetElevation(std::span<Variant>, const Variant& v) {
  Entity& e = Self();
  if (LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    lw->elevation = FiniteOf(v, "Elevation");
    return;
  }
  Polyline& pl = Require<Polyline>(e, "Elevation");
  if (pl.is3d) RaiseMemberNotFound("Elevation");
  pl.elevation = FiniteOf(v, "Elevation");
}

// Text answers with its position and block references with their insertion point.
Variant EntityObject::InsertionPoint(std::span<Variant>) {
  Entity& e = Self();
  if (const Text* t = std::get_if<Text>(&e.shape)) return PointValue(t->position);
  return PointValue(Require<Insert>(e, "InsertionPoint").position);
}

// The name of the referenced block.
Variant EntityObject::Name(std::span<Variant>) { return Require<Insert>(Self(), "Name").blockName; }
Variant EntityObject::TextString(std::span<Variant>) { return Require<Text>(Self(), "TextString").value; }

// A new wrapper is made on each call. Two wrappers of one handle are distinct objects but share
// the same entity.
Variant MakeEntityObject(const std::shared_ptr<SimDocument>& doc, std::uint64_t handle) {
  return Variant(DispatchPtr(std::make_shared<EntityObject>(doc, handle)));
}

// ---- selection sets ----------------------------------------------------------------------

namespace {

// Only entity wrappers of this same document are accepted; the check compares the document's
// address. Any other object, or an entity of another drawing, is an invalid argument.
std::uint64_t HandleOfEntityObject(const Variant& v, const SimDocument& doc) {
  const auto entity = std::dynamic_pointer_cast<EntityObject>(v.ToObject());
  if (!entity || entity->document().get() != &doc) InvalidArgument("not an entity of this drawing");
  return entity->handle();
}

// Selection modes of Select and SelectByPolygon.
constexpr int kModeWindow = 0, kModeCrossing = 1, kModeFence = 2, kModeAll = 5;

}  // namespace

// The session and the owning OpenDocument are reached through lock(), while the drawing itself is
// held directly. A set therefore outlives neither its owner's bookkeeping nor its session, but its
// doc_ keeps the drawing it was made for.
SelectionSetObject::SelectionSetObject(std::shared_ptr<Session> session,
                                       std::shared_ptr<OpenDocument> owner, std::string name)
    : session_(std::move(session)), owner_(owner), doc_(owner->doc), name_(std::move(name)) {}

const MemberTable<SelectionSetObject>& SelectionSetObject::Table() {
  static const MemberTable<SelectionSetObject> table = [] {
    MemberTable<SelectionSetObject> t;
    t.Property("Name", &SelectionSetObject::Name)
        .Property("Count", &SelectionSetObject::Count)
        .Method("Item", &SelectionSetObject::Item)
        .Method("Clear", &SelectionSetObject::Clear)
        .Method("Erase", &SelectionSetObject::Erase)
        .Method("Delete", &SelectionSetObject::Delete)
        .Method("AddItems", &SelectionSetObject::AddItems)
        .Method("Select", &SelectionSetObject::Select)
        .Method("SelectByPolygon", &SelectionSetObject::SelectByPolygon)
        .Method("SelectOnScreen", &SelectionSetObject::SelectOnScreen);
    return t;
  }();
  return table;
}

Variant SelectionSetObject::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  return Table().Invoke(*this, member, kind, args);
}

// members_ removes duplicates, and items_ keeps the order in which handles were first added. For
// example, adding {5, 7} and then {7, 9} gives 5, 7, 9.
void SelectionSetObject::AddHandles(const std::vector<std::uint64_t>& handles) {
  for (std::uint64_t h : handles)
    if (members_.insert(h).second) items_.push_back(h);
}

Variant SelectionSetObject::Name(std::span<Variant>) { return name_; }
Variant SelectionSetObject::Count(std::span<Variant>) { return static_cast<std::int32_t>(items_.size()); }

// The handle may belong to an entity erased since it was added; the wrapper then throws on first
// use.
Variant SelectionSetObject::Item(std::span<Variant> args) {
  return MakeEntityObject(doc_, items_[IndexArg(args, 0, items_.size(), "Item")]);
}

Variant SelectionSetObject::Clear(std::span<Variant>) {
  items_.clear();
  members_.clear();
  return {};
}

// Erases the members from the drawing and empties the set. The set itself stays in its collection.
Variant SelectionSetObject::Erase(std::span<Variant>) {
  doc_->EraseAll(items_);
  items_.clear();
  members_.clear();
  return {};
}

// Empties the set and removes it from its owner's list by identity. If the owner no longer exists,
// the set is only emptied.
Variant SelectionSetObject::Delete(std::span<Variant>) {
  items_.clear();
  members_.clear();
  if (const auto owner = owner_.lock()) {
    auto& sets = owner->selectionSets;
    sets.erase(std::remove_if(sets.begin(), sets.end(), [this](const auto& s) { return s.get() == this; }),
               sets.end());
  }
  return {};
}

// Takes one array of entity wrappers. Every item is converted before any is added, so one bad item
// leaves the set unchanged.
Variant SelectionSetObject::AddItems(std::span<Variant> args) {
  ExpectArgCount(args, 1, 1, "AddItems");
  std::vector<std::uint64_t> handles;
  for (const Variant& item : args[0].Array().items) handles.push_back(HandleOfEntityObject(item, *doc_));
  AddHandles(handles);
  return {};
}

// The argument layout is mode, first point, second point, filter types and filter data. Missing
// filter arguments become Missing. Window and crossing need both corners, all ignores the points,
// and fence reads one flat list of x, y, z triples. For example, six values give a two-point fence
// and five values throw. Any other mode is an invalid argument.
Variant SelectionSetObject::Select(std::span<Variant> args) {
  ExpectArgCount(args, 1, 5, "Select");
  const int mode = args[0].ToInt();
  const Variant missing = Variant::Missing();
  const SelectionFilter filter = FilterOf(args.size() > 3 ? args[3] : missing, args.size() > 4 ? args[4] : missing);
  switch (mode) {
    case kModeAll:
      AddHandles(SelectAll(*doc_, filter));
      return {};
    case kModeWindow:
    case kModeCrossing: {
      if (!HasArg(args, 1) || !HasArg(args, 2)) InvalidArgument("Select needs two corner points");
      const Vec3 a = PointOf(args[1]);
      const Vec3 b = PointOf(args[2]);
      AddHandles(mode == kModeWindow ? SelectWindow(*doc_, a, b, filter) : SelectCrossing(*doc_, a, b, filter));
      return {};
    }
    case kModeFence: {
      if (!HasArg(args, 1)) InvalidArgument("Select needs the fence points");
      const std::vector<double> v = args[1].ToDoubles();
      if (v.size() % 3 != 0) InvalidArgument("fence points need three values each");
      std::vector<Vec3> fence;
      for (std::size_t i = 0; i + 2 < v.size(); i += 3) fence.push_back(Vec3{v[i], v[i + 1], v[i + 2]});
      AddHandles(SelectFence(*doc_, fence, filter));
      return {};
    }
    default:
      InvalidArgument("selection mode " + std::to_string(mode));
  }
}

// Only fence mode is allowed. The arguments are repacked into Select's layout with a missing
// second corner. For example, (2, pts, types, data) becomes Select(2, pts, Missing, types, data).
Variant SelectionSetObject::SelectByPolygon(std::span<Variant> args) {
  ExpectArgCount(args, 2, 4, "SelectByPolygon");
  if (args[0].ToInt() != kModeFence) InvalidArgument("only fence selections by polygon are supported");
  Variant select[] = {Variant(kModeFence), args[1], Variant::Missing(), args.size() > 2 ? args[2] : Variant::Missing(),
                      args.size() > 3 ? args[3] : Variant::Missing()};
  return Select(select);
}

// The filter is built first, so a bad filter fails even when the session has ended. The next
// scripted answer decides the selection, and a Cancel answer raises a cancel without changing the
// set.
Variant SelectionSetObject::SelectOnScreen(std::span<Variant> args) {
  ExpectArgCount(args, 0, 2, "SelectOnScreen");
  const Variant missing = Variant::Missing();
  const SelectionFilter filter = FilterOf(args.size() > 0 ? args[0] : missing, args.size() > 1 ? args[1] : missing);
  const std::shared_ptr<Session> session = session_.lock();
  if (!session) throw AutomationError(hresult::kFail, "The application has ended");
  const UserAnswer answer = session->script.Next();
  if (answer.kind == UserAnswer::Kind::Cancel) RaiseCancel();
  AddHandles(SelectByAnswer(*doc_, answer, filter));
  return {};
}

// ---- documents, model space, utility -----------------------------------------------------

namespace {

// A view of one drawing. Count and Item follow drawing order, and each Add method validates its
// arguments before anything is added, then returns a wrapper of the new entity.
class ModelSpaceObject : public Dispatch {
 public:
  explicit ModelSpaceObject(std::shared_ptr<SimDocument> doc) : doc_(std::move(doc)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }

 private:
  static const MemberTable<ModelSpaceObject>& Table() {
    static const MemberTable<ModelSpaceObject> table = [] {
      MemberTable<ModelSpaceObject> t;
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
    return MakeEntityObject(doc_, doc_->At(IndexArg(args, 0, doc_->Count(), "Item")).handle);
  }
  // Adds the shape and wraps the handle the document hands back.
  Variant Added(Shape shape) { return MakeEntityObject(doc_, doc_->Add(std::move(shape))); }

  // Takes a flat list of x, y pairs; for example, {0,0,10,0} gives two vertices. Vertices are
  // built in a local polyline, so a non-finite value throws before the drawing is touched.
  Variant AddLightWeightPolyline(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "AddLightWeightPolyline");
    const std::vector<double> v = args[0].ToDoubles();
    if (v.size() < 4 || v.size() % 2 != 0)
      InvalidArgument("AddLightWeightPolyline needs two values per vertex, two vertices or more");
    LwPolyline lw;
    for (std::size_t i = 0; i < v.size(); i += 2) {
      if (!std::isfinite(v[i]) || !std::isfinite(v[i + 1])) InvalidArgument("a vertex is not finite");
      lw.vertices.push_back(LwVertex{v[i], v[i + 1]});
    }
    return Added(std::move(lw));
  }
  Variant AddLine(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "AddLine");
    return Added(Line{PointOf(args[0]), PointOf(args[1])});
  }
  // The radius must be finite and above zero.
  Variant AddCircle(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "AddCircle");
    const double r = FiniteOf(args[1], "radius");
    if (r <= 0) InvalidArgument("the radius must be positive");
    return Added(Circle{PointOf(args[0]), r});
  }
  // The arguments are centre, radius, start angle and end angle. fmod keeps the sign of its input,
  // so an angle of 7.0 becomes about 0.7168, while -1.0 stays -1.0.
  Variant AddArc(std::span<Variant> args) {
    ExpectArgCount(args, 4, 4, "AddArc");
    const double r = FiniteOf(args[1], "radius");
    if (r <= 0) InvalidArgument("the radius must be positive");
    return Added(Arc{PointOf(args[0]), r, std::fmod(FiniteOf(args[2], "start angle"), kTwoPi),
                     std::fmod(FiniteOf(args[3], "end angle"), kTwoPi)});
  }

  std::shared_ptr<SimDocument> doc_;
};

// Serves the prompting calls from the session: prompt texts are recorded in session->prompts and
// answers are taken in order from session->script.
class UtilityObject : public Dispatch {
 public:
  UtilityObject(std::shared_ptr<Session> session, std::shared_ptr<SimDocument> doc)
      : session_(std::move(session)), doc_(std::move(doc)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }

 private:
  static const MemberTable<UtilityObject>& Table() {
    static const MemberTable<UtilityObject> table = [] {
      MemberTable<UtilityObject> t;
      t.Method("GetEntity", &UtilityObject::GetEntity)
          .Method("GetPoint", &UtilityObject::GetPoint)
          .Method("GetCorner", &UtilityObject::GetCorner)
          .Method("Prompt", &UtilityObject::Prompt);
      return t;
    }();
    return table;
  }

  // A prompt, if present at promptIndex, is recorded before the answer is taken. A Cancel answer
  // becomes a cancel error.
  UserAnswer Ask(std::span<Variant> args, std::size_t promptIndex) {
    if (HasArg(args, promptIndex)) session_->prompts.push_back(args[promptIndex].ToString());
    UserAnswer answer = session_->script.Next();
    if (answer.kind == UserAnswer::Kind::Cancel) RaiseCancel();
    return answer;
  }

  // Only point or pick answers are accepted, and the first point is returned. Any other kind is an
  // invalid argument that quotes the answer's text.
  Variant AnsweredPoint(const UserAnswer& answer, const char* member) {
    if (answer.kind != UserAnswer::Kind::Point && answer.kind != UserAnswer::Kind::Pick)
      throw AutomationError(hresult::kInvalidArg,
                            "The answer \"" + answer.text + "\" does not answer " + member);
    return PointValue(answer.points[0]);
  }

  // The arguments are the output entity, the output point and an optional prompt. A non-point
  // answer fails before picking. If no entity lies at the point, the call fails with kFail and
  // neither output is written.
  Variant GetEntity(std::span<Variant> args) {
    ExpectArgCount(args, 2, 3, "GetEntity");
    const UserAnswer answer = Ask(args, 2);
    const Variant point = AnsweredPoint(answer, "GetEntity");
    const std::optional<std::uint64_t> picked = PickAt(*doc_, answer.points[0]);
    if (!picked) throw AutomationError(hresult::kFail, "Method 'GetEntity' failed: no entity at the picked point");
    args[0] = MakeEntityObject(doc_, *picked);
    args[1] = point;
    return {};
  }
  // The optional first argument is not read; only the prompt at index 1 is used.
  Variant GetPoint(std::span<Variant> args) {
    ExpectArgCount(args, 0, 2, "GetPoint");
    return AnsweredPoint(Ask(args, 1), "GetPoint");
  }
  // The base point is only validated; the answered point is returned as given.
  Variant GetCorner(std::span<Variant> args) {
    ExpectArgCount(args, 1, 2, "GetCorner");
    PointOf(args[0]);
    return AnsweredPoint(Ask(args, 1), "GetCorner");
  }
  // Only records the text; no answer is consumed.
  Variant Prompt(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Prompt");
    session_->prompts.push_back(args[0].ToString());
    return {};
  }

  std::shared_ptr<Session> session_;
  std::shared_ptr<SimDocument> doc_;
};

// A view of the owner's selection-set list. Sets live in OpenDocument, so every wrapper of this
// collection sees the same sets.
class SelectionSetsObject : public Dispatch {
 public:
  SelectionSetsObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner)
      : session_(std::move(session)), owner_(std::move(owner)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }

 private:
  static const MemberTable<SelectionSetsObject>& Table() {
    static const MemberTable<SelectionSetsObject> table = [] {
      MemberTable<SelectionSetsObject> t;
      t.Property("Count", &SelectionSetsObject::Count)
          .Method("Item", &SelectionSetsObject::Item)
          .Method("Add", &SelectionSetsObject::Add);
      return t;
    }();
    return table;
  }
  Variant Count(std::span<Variant>) { return static_cast<std::int32_t>(owner_->selectionSets.size()); }
  // By position or by name, as the collection's Item allows.
  Variant Item(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Item");
    auto& sets = owner_->selectionSets;
    // Names are matched in ASCII without regard to case; any other argument type is used as an
    // index.
    if (args[0].type() == VarType::String) {
      const std::string wanted = LowerAscii(args[0].ToString());
      for (const auto& s : sets)
        if (LowerAscii(s->name()) == wanted) return Variant(DispatchPtr(s));
      throw AutomationError(hresult::kInvalidArg, "No selection set named " + args[0].ToString());
    }
    return Variant(DispatchPtr(sets[IndexArg(args, 0, sets.size(), "Item")]));
  }
  // An empty name is rejected, and names clash without regard to case, so an existing "Ss1" blocks
  // "SS1". A new set is appended, so its index is Count minus one.
  Variant Add(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Add");
    const std::string name = args[0].ToString();
    if (name.empty()) InvalidArgument("a selection set needs a name");
    for (const auto& s : owner_->selectionSets)
      if (LowerAscii(s->name()) == LowerAscii(name))
        throw AutomationError(hresult::kInvalidArg, "Duplicate record name: " + name);
    auto set = std::make_shared<SelectionSetObject>(session_, owner_, name);
    owner_->selectionSets.push_back(set);
    return Variant(DispatchPtr(set));
  }

  std::shared_ptr<Session> session_;
  std::shared_ptr<OpenDocument> owner_;
};

class DocumentObject : public Dispatch {
 public:
  DocumentObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner)
      : session_(std::move(session)), owner_(std::move(owner)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }

 private:
  static const MemberTable<DocumentObject>& Table() {
    static const MemberTable<DocumentObject> table = [] {
      MemberTable<DocumentObject> t;
      t.Property("ModelSpace", &DocumentObject::ModelSpace)
          .Property("Utility", &DocumentObject::Utility)
          .Property("ActiveSelectionSet", &DocumentObject::ActiveSelectionSet)
          .Property("SelectionSets", &DocumentObject::SelectionSets)
          .Method("SendCommand", &DocumentObject::SendCommand)
          .Method("HandleToObject", &DocumentObject::HandleToObject)
          .Method("Regen", &DocumentObject::Regen)
          .Method("GetVariable", &DocumentObject::GetVariable)
          .Method("SetVariable", &DocumentObject::SetVariable)
          .Method("Open", &DocumentObject::Open)
          .Method("Save", &DocumentObject::Save)
          .Method("SaveAs", &DocumentObject::SaveAs)
          .Method("Close", &DocumentObject::Close)
          .Property("Name", &DocumentObject::Name)
          .Property("FullName", &DocumentObject::FullName);
      return t;
    }();
    return table;
  }
  // Reads the owner's current drawing on each call. After Close resets the owner, this therefore
  // sees the new empty drawing, while child objects made earlier keep the drawing they captured.
  SimDocument& Doc() { return *owner_->doc; }

  Variant ModelSpace(std::span<Variant>) { return Variant(DispatchPtr(std::make_shared<ModelSpaceObject>(owner_->doc))); }
  Variant Utility(std::span<Variant>) {
    return Variant(DispatchPtr(std::make_shared<UtilityObject>(session_, owner_->doc)));
  }
  // Made on first read and kept in the owner under the name "PICKFIRST". It is not in
  // selectionSets, so the collection's Count and Item do not include it.
  Variant ActiveSelectionSet(std::span<Variant>) {
    if (!owner_->activeSelectionSet)
      owner_->activeSelectionSet = std::make_shared<SelectionSetObject>(session_, owner_, "PICKFIRST");
    return Variant(DispatchPtr(owner_->activeSelectionSet));
  }
  Variant SelectionSets(std::span<Variant>) {
    return Variant(DispatchPtr(std::make_shared<SelectionSetsObject>(session_, owner_)));
  }
  Variant SendCommand(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "SendCommand");
    Doc().Type(args[0].ToString());
    return {};
  }
  // Text that does not parse as a handle is an invalid argument. The handle is looked up with Get
  // before it is wrapped, so whatever Get does with an unknown handle happens here, not at the
  // wrapper's first use.
  Variant HandleToObject(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "HandleToObject");
    const std::string text = args[0].ToString();
    const std::optional<std::uint64_t> parsed = ParseHandleText(text);
    if (!parsed) InvalidArgument("handle \"" + text + "\"");
    const std::uint64_t handle = *parsed;
    Doc().Get(handle);
    return MakeEntityObject(owner_->doc, handle);
  }
  // Checks the argument count and has no other effect.
  Variant Regen(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "Regen");
    return {};
  }
  Variant GetVariable(std::span<Variant> args) {
    ExpectArgCount(args, 1, 1, "GetVariable");
    return Doc().GetVariable(args[0].ToString());
  }
  Variant SetVariable(std::span<Variant> args) {
    ExpectArgCount(args, 2, 2, "SetVariable");
    Doc().SetVariable(args[0].ToString(), args[1]);
    return {};
  }
  // Loads into the same drawing object. All selection sets, the active one included, are dropped
  // with the old contents, and a fresh wrapper of the same owner is returned.
  Variant Open(std::span<Variant> args) {
    ExpectArgCount(args, 1, 3, "Open");
    Doc().Open(args[0].ToString());
    owner_->selectionSets.clear();
    owner_->activeSelectionSet.reset();
    return MakeDocumentObject(session_, owner_);
  }
  // Saves to the drawing's current full name.
  Variant Save(std::span<Variant>) {
    Doc().SaveAs(Doc().FullName());
    return {};
  }
  Variant SaveAs(std::span<Variant> args) {
    ExpectArgCount(args, 1, 3, "SaveAs");
    Doc().SaveAs(args[0].ToString());
    return {};
  }
  // With more than one document, the owner is removed from the session's list and the first
  // remaining document becomes active.
  Variant Close(std::span<Variant> args) {
    ExpectArgCount(args, 0, 2, "Close");
    auto& docs = session_->documents;
    if (docs.size() == 1) {
      *owner_ = OpenDocument{};  // the last drawing closes into a new empty one
      return {};
    }
    docs.erase(std::remove(docs.begin(), docs.end(), owner_), docs.end());
    session_->active = 0;
    return {};
  }
  Variant Name(std::span<Variant>) { return Doc().Name(); }
  Variant FullName(std::span<Variant>) { return Doc().FullName(); }

  std::shared_ptr<Session> session_;
  std::shared_ptr<OpenDocument> owner_;
};

// Item wraps the stored OpenDocument at a zero-based index. Count is the session's document count.
class DocumentsObject : public Dispatch {
 public:
  explicit DocumentsObject(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return Table().Invoke(*this, member, kind, args);
  }

 private:
  static const MemberTable<DocumentsObject>& Table() {
    static const MemberTable<DocumentsObject> table = [] {
      MemberTable<DocumentsObject> t;
      t.Property("Count", &DocumentsObject::Count).Method("Item", &DocumentsObject::Item);
      return t;
    }();
    return table;
  }
  Variant Count(std::span<Variant>) { return static_cast<std::int32_t>(session_->documents.size()); }
  Variant Item(std::span<Variant> args) {
    return MakeDocumentObject(session_, session_->documents[IndexArg(args, 0, session_->documents.size(), "Item")]);
  }

  std::shared_ptr<Session> session_;
};

}  // namespace

// Wraps one open document of the session; a new wrapper is made on each call.
Variant MakeDocumentObject(const std::shared_ptr<Session>& session,
                           const std::shared_ptr<OpenDocument>& document) {
  return Variant(DispatchPtr(std::make_shared<DocumentObject>(session, document)));
}

Variant MakeDocumentsObject(const std::shared_ptr<Session>& session) {
  return Variant(DispatchPtr(std::make_shared<DocumentsObject>(session)));
}

}  // namespace zelm::simcad
