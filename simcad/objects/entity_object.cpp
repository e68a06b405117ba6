/*
 * Serves one drawing entity to automation clients by its handle, looking the entity up again on
 * every member call so that an erased entity raises instead of being read. Invoke dispatches
 * through a member table built once. Each property or method reads or edits the entity's shape
 * variant, and a member that does not fit the entity's kind raises as if the member did not exist.
 * Circle and arc points are mapped from their OCS to world coordinates before they are returned.
 * Values go in and out through the shared helpers for points, indexes and finite numbers.
 */
#include "simcad/objects/entity_object.h"

#include <cmath>
#include <map>

#include "simcad/objects/object_values.h"
#include "simcad/shapes/area.h"
#include "simcad/shapes/extents.h"
#include "simcad/shapes/group_shapes.h"
#include "simcad/shapes/transform.h"

namespace zelm::simcad {
namespace {

// The automation classes of the entity kinds, as AutoCAD-compatible models name them.
std::string ClassNameOf(const Entity& e) {
  // Visitor over the shape variant that also keeps the whole entity, because the other-kind case
  // needs its mesh kind and its file type string.
  struct Name {
    const Entity& e;
    std::string operator()(const Line&) const { return "AcDbLine"; }
    std::string operator()(const Circle&) const { return "AcDbCircle"; }
    std::string operator()(const Arc&) const { return "AcDbArc"; }
    std::string operator()(const Ellipse&) const { return "AcDbEllipse"; }
    std::string operator()(const LwPolyline&) const { return "AcDbPolyline"; }
    std::string operator()(const Polyline& p) const { return p.is3d ? "AcDb3dPolyline" : "AcDb2dPolyline"; }
    std::string operator()(const Insert& i) const {
      // A block reference with more than one column or more than one row gets the multiple-insert
      // class; one column by one row is a plain block reference.
      return i.columns > 1 || i.rows > 1 ? "AcDbMInsertBlock" : "AcDbBlockReference";
    }
    std::string operator()(const Text&) const { return "AcDbText"; }
    std::string operator()(const Point&) const { return "AcDbPoint"; }
    std::string operator()(const OtherEntity&) const {
      // An entity whose mesh kind is polyface or polygon takes a mesh class name, whatever its
      // file type.
      switch (MeshKindOf(e)) {
        case MeshKind::kPolyface: return "AcDbPolyFaceMesh";
        case MeshKind::kPolygon: return "AcDbPolygonMesh";
        case MeshKind::kNone: break;
      }
      static const std::map<std::string, std::string> known = {
          {"HATCH", "AcDbHatch"},       {"SPLINE", "AcDbSpline"},    {"MTEXT", "AcDbMText"},
          {"SOLID", "AcDbTrace"},       {"3DFACE", "AcDbFace"},      {"DIMENSION", "AcDbRotatedDimension"},
          {"LEADER", "AcDbLeader"},     {"ATTRIB", "AcDbAttribute"}, {"VIEWPORT", "AcDbViewport"},
          {"RAY", "AcDbRay"},           {"XLINE", "AcDbXline"},      {"REGION", "AcDbRegion"},
          {"IMAGE", "AcDbRasterImage"}, {"WIPEOUT", "AcDbWipeout"}};
      // Type strings not in the table fall through to a name built from the type itself.
      const auto it = known.find(e.dxfType);
      if (it != known.end()) return it->second;
      std::string name = "AcDb";
      // The first character is kept as it is and every later ASCII capital is lowered, so
      // TOLERANCE becomes AcDbTolerance.
      for (std::size_t i = 0; i < e.dxfType.size(); ++i) {
        const char c = e.dxfType[i];
        name += i == 0 ? c : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      }
      return name;
    }
  };
  return std::visit(Name{e}, e.shape);
}

// Returns the entity's shape as T, or else calls RaiseMemberNotFound with the member name, so
// asking a line for Radius looks to the client like a member the object lacks.
template <class T>
T& Require(Entity& e, const char* member) {
  T* shape = std::get_if<T>(&e.shape);
  if (!shape) RaiseMemberNotFound(member);
  return *shape;
}

// Circles and arcs are held in their OCS, as the file has them; the object model gives their
// points in world coordinates, and their angles turn counter-clockwise about their normal.
Vec3 OcsPointInWorld(const Entity& e, Vec3 point) { return MapPoint(OcsToWorld(e.normal), point); }

// Takes the point at an angle in radians in the arc's OCS, then maps it to world: radius 2 at
// angle 0 about OCS center (1,0,0) gives OCS (3,0,0) before mapping.
Vec3 ArcPointInWorld(const Entity& e, const Arc& arc, double angle) {
  return OcsPointInWorld(e, {arc.center.x + arc.radius * std::cos(angle), arc.center.y + arc.radius * std::sin(angle),
                             arc.center.z});
}

}  // namespace

EntityObject::EntityObject(std::shared_ptr<SimDocument> doc, std::uint64_t handle)
    : doc_(std::move(doc)), handle_(handle) {}

// Looks the handle up in the drawing on each call and keeps no entity reference, so once the
// entity is deleted every later member call raises a failure.
Entity& EntityObject::Self() const {
  Entity* e = doc_->Find(handle_);
  if (!e) throw AutomationError(hresult::kFail, "Object was erased");
  return *e;
}

// Built on first use and shared by all entity objects. One table serves every entity kind, and
// each member does its own kind checks.
const MemberTable<EntityObject>& EntityObject::Table() {
  static const MemberTable<EntityObject> table = [] {
    MemberTable<EntityObject> t("Entity");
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

// Both names come from the same class mapping, so a circle reports AcDbCircle for each.
Variant EntityObject::EntityName(std::span<Variant>) { return ClassNameOf(Self()); }
Variant EntityObject::ObjectName(std::span<Variant>) { return ClassNameOf(Self()); }
Variant EntityObject::Handle(std::span<Variant>) { return HandleText(Self().handle); }
Variant EntityObject::Layer(std::span<Variant>) { return Self().layer; }
void EntityObject::SetLayer(std::span<Variant>, const Variant& v) { Self().layer = v.ToString(); }
Variant EntityObject::Color(std::span<Variant>) { return Self().color; }
// Accepts colour numbers 0 through 256 inclusive; 257 or -1 raises before the entity is touched.
void EntityObject::SetColor(std::span<Variant>, const Variant& v) {
  const std::int32_t c = v.ToInt();
  if (c < 0 || c > 256) InvalidArgument("colour " + std::to_string(c));
  Self().color = c;
}

// Takes exactly two arguments and writes the lower and upper corners into them as out-arguments,
// returning nothing. If the extents cannot be computed, it raises a failure that names the
// entity's class.
Variant EntityObject::GetBoundingBox(std::span<Variant> args) {
  ExpectArgCount(args, 2, 2, "GetBoundingBox");
  const Entity& e = Self();
  const std::optional<Box3> box = BoundingBox(e, doc_->Geometry());
  if (!box) throw AutomationError(hresult::kFail, "Unable to compute the extents of " + ClassNameOf(e));
  args[0] = PointValue(box->min);
  args[1] = PointValue(box->max);
  return {};
}

// When the area helper has no value for this kind, the property behaves as missing rather than
// returning zero.
Variant EntityObject::Area(std::span<Variant>) {
  const std::optional<double> a = simcad::Area(Self());
  if (!a) RaiseMemberNotFound("Area");
  return *a;
}

// Only checks that the entity still exists: it raises for an erased entity and otherwise does
// nothing.
Variant EntityObject::Update(std::span<Variant>) {
  Self();
  return {};
}

Variant EntityObject::Delete(std::span<Variant>) {
  // Erases by handle. This object stays alive, but every later call raises through Self.
  doc_->Erase(Self().handle);
  return {};
}

Variant EntityObject::Thickness(std::span<Variant>) { return Self().thickness; }
// FiniteOf raises for infinite or NaN values before the old thickness is replaced.
void EntityObject::SetThickness(std::span<Variant>, const Variant& v) { Self().thickness = FiniteOf(v, "Thickness"); }

// Read with an index argument, as some callers do, it gives that element.
Variant EntityObject::Normal(std::span<Variant> args) {
  const Variant n = PointValue(Self().normal);
  if (HasArg(args, 0)) return n[args[0].ToInt()];
  return n;
}

Variant EntityObject::StartPoint(std::span<Variant>) {
  Entity& e = Self();
  // Arc ends come from the arc's start angle, mapped to world; lines return their stored start as
  // is.
  if (const Arc* a = std::get_if<Arc>(&e.shape)) return PointValue(ArcPointInWorld(e, *a, a->startAngle));
  return PointValue(Require<Line>(e, "StartPoint").start);
}

Variant EntityObject::EndPoint(std::span<Variant>) {
  Entity& e = Self();
  if (const Arc* a = std::get_if<Arc>(&e.shape)) return PointValue(ArcPointInWorld(e, *a, a->endAngle));
  return PointValue(Require<Line>(e, "EndPoint").end);
}

// Circle and arc centers are stored in OCS and mapped to world; an ellipse center is returned as
// stored.
Variant EntityObject::Center(std::span<Variant>) {
  Entity& e = Self();
  if (const Circle* c = std::get_if<Circle>(&e.shape)) return PointValue(OcsPointInWorld(e, c->center));
  if (const Arc* a = std::get_if<Arc>(&e.shape)) return PointValue(OcsPointInWorld(e, a->center));
  return PointValue(Require<Ellipse>(e, "Center").center);
}

Variant EntityObject::Radius(std::span<Variant>) {
  Entity& e = Self();
  if (const Circle* c = std::get_if<Circle>(&e.shape)) return c->radius;
  return Require<Arc>(e, "Radius").radius;
}

// Angles are returned as stored, in the radians ArcPointInWorld uses.
Variant EntityObject::StartAngle(std::span<Variant>) { return Require<Arc>(Self(), "StartAngle").startAngle; }
Variant EntityObject::EndAngle(std::span<Variant>) { return Require<Arc>(Self(), "EndAngle").endAngle; }
Variant EntityObject::MajorAxis(std::span<Variant>) {
  return PointValue(Require<Ellipse>(Self(), "MajorAxis").majorAxis);
}
// Length of the major axis vector: (3,4,0) gives 5.
Variant EntityObject::MajorRadius(std::span<Variant>) {
  const Vec3 a = Require<Ellipse>(Self(), "MajorRadius").majorAxis;
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
Variant EntityObject::RadiusRatio(std::span<Variant>) { return Require<Ellipse>(Self(), "RadiusRatio").ratio; }
Variant EntityObject::StartParameter(std::span<Variant>) {
  return Require<Ellipse>(Self(), "StartParameter").startParam;
}
Variant EntityObject::EndParameter(std::span<Variant>) { return Require<Ellipse>(Self(), "EndParameter").endParam; }

// Lightweight polylines give two values per vertex, old-style polylines and meshes three.
Variant EntityObject::Coordinates(std::span<Variant>) {
  // Builds one flat array of doubles. A 2D old-style polyline takes its z from the polyline
  // elevation, so vertex (1,2) at elevation 5 gives 1,2,5, while a 3D polyline uses each vertex's
  // own z.
  Entity& e = Self();
  std::vector<double> values;
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    for (const LwVertex& v : lw->vertices) values.insert(values.end(), {v.x, v.y});
  } else if (const Polyline* pl = std::get_if<Polyline>(&e.shape)) {
    for (const PolyVertex& v : pl->vertices)
      values.insert(values.end(), {v.point.x, v.point.y, pl->is3d ? v.point.z : pl->elevation});
  } else if (const Point* p = std::get_if<Point>(&e.shape)) {
    values = {p->position.x, p->position.y, p->position.z};
  } else if (MeshKindOf(e) != MeshKind::kNone) {
    for (const Vec3& v : MeshVertices(e)) values.insert(values.end(), {v.x, v.y, v.z});
  } else {
    // Any other kind, lines and circles included, raises as a missing member.
    RaiseMemberNotFound("Coordinates");
  }
  return Variant::DoubleArray(std::move(values));
}

// Only lightweight polylines can be set. Every value is checked before the vertices change, so a
// bad array leaves the polyline as it was.
void EntityObject::SetCoordinates(std::span<Variant>, const Variant& value) {
  LwPolyline& lw = Require<LwPolyline>(Self(), "Coordinates");
  const std::vector<double> v = value.ToDoubles();
  if (v.size() < 4 || v.size() % 2 != 0)
    InvalidArgument("Coordinates needs two values per vertex, two vertices or more");
  for (double d : v)
    if (!std::isfinite(d)) InvalidArgument("a coordinate is not a finite number");
  // Six values give three vertices. The resize keeps the leading existing vertices, so their
  // bulges survive while x and y are overwritten.
  lw.vertices.resize(v.size() / 2);
  for (std::size_t i = 0; i < lw.vertices.size(); ++i) {
    lw.vertices[i].x = v[2 * i];
    lw.vertices[i].y = v[2 * i + 1];
  }
}

// Uses the same zero-based index for every kind. Lightweight vertices give x and y; mesh and
// old-style vertices give three values, with a 2D polyline's z being its elevation.
Variant EntityObject::Coordinate(std::span<Variant> args) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    const LwVertex& v = lw->vertices[IndexArg(args, 0, lw->vertices.size(), "Coordinate")];
    return Variant::DoubleArray({v.x, v.y});
  }
  if (MeshKindOf(e) != MeshKind::kNone) {
    // The mesh vertex list is rebuilt on each call and indexed locally.
    const std::vector<Vec3> vertices = MeshVertices(e);
    const Vec3& v = vertices[IndexArg(args, 0, vertices.size(), "Coordinate")];
    return Variant::DoubleArray({v.x, v.y, v.z});
  }
  const Polyline& pl = Require<Polyline>(e, "Coordinate");
  const PolyVertex& v = pl.vertices[IndexArg(args, 0, pl.vertices.size(), "Coordinate")];
  return Variant::DoubleArray({v.point.x, v.point.y, pl.is3d ? v.point.z : pl.elevation});
}

// Works on lightweight polylines only. The point may have two or three values; any z is dropped
// and the bulge is left as it was.
void EntityObject::SetCoordinate(std::span<Variant> args, const Variant& value) {
  LwPolyline& lw = Require<LwPolyline>(Self(), "Coordinate");
  LwVertex& v = lw.vertices[IndexArg(args, 0, lw.vertices.size(), "Coordinate")];
  const Vec3 p = PointOf(value);
  v.x = p.x;
  v.y = p.y;
}

Variant EntityObject::Closed(std::span<Variant>) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) return lw->closed;
  return Require<Polyline>(e, "Closed").closed;
}

// Lightweight polylines are tried first; any other kind goes to Require, which raises unless it is
// an old-style polyline.
void EntityObject::SetClosed(std::span<Variant>, const Variant& v) {
  Entity& e = Self();
  if (LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) {
    lw->closed = v.ToBool();
    return;
  }
  Require<Polyline>(e, "Closed").closed = v.ToBool();
}

// Only lightweight and 2D old-style polylines have bulges; a 3D polyline raises as a missing
// member.
Variant EntityObject::GetBulge(std::span<Variant> args) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape))
    return lw->vertices[IndexArg(args, 0, lw->vertices.size(), "GetBulge")].bulge;
  const Polyline& pl = Require<Polyline>(e, "GetBulge");
  if (pl.is3d) RaiseMemberNotFound("GetBulge");
  return pl.vertices[IndexArg(args, 0, pl.vertices.size(), "GetBulge")].bulge;
}

Variant EntityObject::SetBulge(std::span<Variant> args) {
  // Argument 0 is the vertex index and argument 1 the bulge. Both are checked before any vertex
  // changes.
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

// 3D polylines carry a z on each vertex, so for them this member is missing and raises.
Variant EntityObject::Elevation(std::span<Variant>) {
  Entity& e = Self();
  if (const LwPolyline* lw = std::get_if<LwPolyline>(&e.shape)) return lw->elevation;
  const Polyline& pl = Require<Polyline>(e, "Elevation");
  if (pl.is3d) RaiseMemberNotFound("Elevation");
  return pl.elevation;
}

// Follows the same kind rules as the getter, and a non-finite value raises before assignment.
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

// Returns the stored position, without mapping, for both text and block references.
Variant EntityObject::InsertionPoint(std::span<Variant>) {
  Entity& e = Self();
  if (const Text* t = std::get_if<Text>(&e.shape)) return PointValue(t->position);
  return PointValue(Require<Insert>(e, "InsertionPoint").position);
}

Variant EntityObject::Name(std::span<Variant>) { return Require<Insert>(Self(), "Name").blockName; }
Variant EntityObject::TextString(std::span<Variant>) { return Require<Text>(Self(), "TextString").value; }

// Each call makes a new object; objects made for the same drawing and handle see the same entity.
Variant MakeEntityObject(const std::shared_ptr<SimDocument>& doc, std::uint64_t handle) {
  return Variant(DispatchPtr(std::make_shared<EntityObject>(doc, handle)));
}

}  // namespace zelm::simcad
