/*
 * Copies entities from an automation selection set into the typed record vectors of OutlineLists.
 * ReadEntities clears those vectors, then looks up each selected item's EntityName in kReaders.
 * The matching reader appends one record, and polyline readers also append one vertex record per
 * vertex to the shared LwpEles. LastIndex then finds where the record landed. A polyline header is
 * tied to its vertices only by ReadItem's firstVertex and vertexCount, taken from LwpEles' size
 * before and after the read. OutlineSelectionSet supplies the named set to be filled.
 */
#include "commands/outline/entity_reader.h"

#include <string>

#include "geometry/primitives.h"

namespace zelm {
namespace {

// Elements 0, 1 and 2 of an array-like Variant become x, y and z, so the Variant needs at least
// three elements.
TAcadPoint PointOf(const Variant& v) { return {v[0].ToDouble(), v[1].ToDouble(), v[2].ToDouble()}; }

void ReadLine(const Variant& e, OutlineLists& lists) {
  TLineEnt& r = lists.LineEnts.emplace_back();
  r.st = PointOf(e.Get("StartPoint"));
  r.ed = PointOf(e.Get("EndPoint"));
  r.atumi = e.Get("Thickness").ToDouble();
  r.code210 = PointOf(e.Get("Normal"));
}

void ReadCircle(const Variant& e, OutlineLists& lists) {
  TCircleEnt& r = lists.CircleEnts.emplace_back();
  r.center = PointOf(e.Get("Center"));
  r.hankei = e.Get("Radius").ToDouble();
  r.atumi = e.Get("Thickness").ToDouble();
  r.code210 = PointOf(e.Get("Normal"));
}

void ReadArc(const Variant& e, OutlineLists& lists) {
  TArcEnt& r = lists.ArcEnts.emplace_back();
  r.center = PointOf(e.Get("Center"));
  r.hankei = e.Get("Radius").ToDouble();
  r.atumi = e.Get("Thickness").ToDouble();
  // Angles are stored in degrees, while the ellipse's StartParameter and EndParameter below are
  // stored as read.
  r.stdeg = RadToDeg(e.Get("StartAngle").ToDouble());
  r.eddeg = RadToDeg(e.Get("EndAngle").ToDouble());
  r.code210 = PointOf(e.Get("Normal"));
}

void ReadEllipse(const Variant& e, OutlineLists& lists) {
  TEllipseEnt& r = lists.EllipseEnts.emplace_back();
  r.center = PointOf(e.Get("Center"));
  r.henpei = e.Get("RadiusRatio").ToDouble();
  r.kaisi = e.Get("StartParameter").ToDouble();
  r.owari = e.Get("EndParameter").ToDouble();
  r.code210 = PointOf(e.Get("Normal"));
  r.majorAxis = PointOf(e.Get("MajorAxis"));
  r.hankei = e.Get("MajorRadius").ToDouble();
}

// The vertices of lightweight and old-style 2-D polylines: x and y from two calls of
// Coordinate, z from the polyline's elevation.
void ReadPlaneVertices(const Variant& e, std::int32_t n, OutlineLists& lists) {
  for (std::int32_t k = 0; k < n; ++k) {
    TLwpEle& v = lists.LwpEles.emplace_back();
    v.hand = e.Get("Handle").ToString();
    v.code10.x = e.Get("Coordinate", k)[0].ToDouble();
    v.code10.y = e.Get("Coordinate", k)[1].ToDouble();
    v.code10.z = e.Get("Elevation").ToDouble();
    // GetBulge is a method call per vertex index; Read3dPolyline never sets code42.
    v.code42 = e.Call("GetBulge", k).ToDouble();
  }
}

void ReadLightweightPolyline(const Variant& e, OutlineLists& lists) {
  TLwpEnt& h = lists.LwpEnts.emplace_back();
  // Coordinates is a flat array of x,y pairs: UBound 7 means 8 doubles, so 4 vertices.
  const std::int32_t n = (e.Get("Coordinates").UBound() + 1) / 2;
  h.code210 = PointOf(e.Get("Normal"));
  h.hand = e.Get("Handle").ToString();
  h.code38 = e.Get("Elevation").ToDouble();
  h.code39 = e.Get("Thickness").ToDouble();
  // Thickness is stored twice, in code39 and atumi.
  h.atumi = e.Get("Thickness").ToDouble();
  h.code70 = e.Get("Closed").ToBool() ? 1 : 0;
  // Vertices are appended right after the header, so this polyline's LwpEles run is contiguous.
  ReadPlaneVertices(e, n, lists);
}

void Read2dPolyline(const Variant& e, OutlineLists& lists) {
  // Here Coordinates holds x,y,z triples: UBound 11 means 12 doubles, so 4 vertices.
  const std::int32_t n = (e.Get("Coordinates").UBound() + 1) / 3;
  TLwpEnt& h = lists.LwpEnts.emplace_back();
  h.hand = e.Get("Handle").ToString();
  // The normal is read element by element through indexed Get rather than through PointOf.
  h.code210.x = e.Get("Normal", 0).ToDouble();
  h.code210.y = e.Get("Normal", 1).ToDouble();
  h.code210.z = e.Get("Normal", 2).ToDouble();
  h.code70 = e.Get("Closed").ToBool() ? 1 : 0;
  h.code38 = e.Get("Elevation").ToDouble();
  h.code39 = e.Get("Thickness").ToDouble();
  h.atumi = e.Get("Thickness").ToDouble();
  ReadPlaneVertices(e, n, lists);
}

void Read3dPolyline(const Variant& e, OutlineLists& lists) {
  const std::int32_t n = (e.Get("Coordinates").UBound() + 1) / 3;
  TLwpEnt& h = lists.LwpEnts.emplace_back();
  h.hand = e.Get("Handle").ToString();
  // A 3D polyline gets a fixed normal and no elevation or thickness; each vertex takes its z from
  // its own coordinate and has no bulge.
  h.code210 = {0, 0, 1};
  h.code70 = e.Get("Closed").ToBool() ? 1 : 0;
  for (std::int32_t k = 0; k < n; ++k) {
    TLwpEle& v = lists.LwpEles.emplace_back();
    v.hand = e.Get("Handle").ToString();
    v.code10.x = e.Get("Coordinate", k)[0].ToDouble();
    v.code10.y = e.Get("Coordinate", k)[1].ToDouble();
    v.code10.z = e.Get("Coordinate", k)[2].ToDouble();
  }
}

using Kind = ReadItem::Kind;

// The kinds read, by EntityName, in the order they are compared.
struct Reader {
  // The name is compared exactly, and case-sensitively, with EntityName.
  const char* name;
  void (*read)(const Variant&, OutlineLists&);
  Kind kind;
};
// The first name that matches wins; all names differ, so an entity matches at most one row.
constexpr Reader kReaders[] = {
    {"AcDbLine", ReadLine, Kind::Line},
    {"AcDbCircle", ReadCircle, Kind::Circle},
    {"AcDbArc", ReadArc, Kind::Arc},
    {"AcDbEllipse", ReadEllipse, Kind::Ellipse},
    {"AcDbPolyline", ReadLightweightPolyline, Kind::Polyline},
    {"AcDb2dPolyline", Read2dPolyline, Kind::Polyline},
    {"AcDb3dPolyline", Read3dPolyline, Kind::Polyline},
};

Kind ReadOne(const Variant& e, const std::string& name, OutlineLists& lists) {
  for (const Reader& r : kReaders) {
    if (name != r.name) continue;
    r.read(e, lists);
    return r.kind;
  }
  // Nothing is appended for an unmatched name.
  return Kind::Skipped;
}

// The record just appended for an entity of this kind.
std::size_t LastIndex(Kind kind, const OutlineLists& lists) {
  switch (kind) {
    case Kind::Line: return lists.LineEnts.size() - 1;
    case Kind::Circle: return lists.CircleEnts.size() - 1;
    case Kind::Arc: return lists.ArcEnts.size() - 1;
    case Kind::Ellipse: return lists.EllipseEnts.size() - 1;
    case Kind::Polyline: return lists.LwpEnts.size() - 1;
    case Kind::Skipped: break;
  }
  // Skipped yields index 0, so the kind must be checked before the index is used.
  return 0;
}

}  // namespace

void ReadEntities(Variant selectionSet, OutlineLists& lists, std::vector<ReadItem>* items) {
  // Face, insert, point and text lists are emptied though nothing here fills them; WorkLines and
  // TempPoints are left as they are.
  lists.LineEnts.clear();
  lists.CircleEnts.clear();
  lists.EllipseEnts.clear();
  lists.ArcEnts.clear();
  lists.LwpEnts.clear();
  lists.LwpEles.clear();
  lists.FaceEnts.clear();
  lists.InsertEnts.clear();
  lists.PointEnts.clear();
  lists.TextEnts.clear();

  const std::int32_t count = selectionSet.Get("Count").ToInt();
  for (std::int32_t i = 0; i < count; ++i) {
    const Variant e = selectionSet.Call("Item", i);
    const std::string name = e.Get("EntityName").ToString();
    // firstVertex is taken before the read, so it is the slot the polyline's first vertex will
    // occupy.
    ReadItem item{e, ReadItem::Kind::Skipped, 0, lists.LwpEles.size(), 0};
    item.kind = ReadOne(e, name, lists);
    item.index = LastIndex(item.kind, lists);
    // For example, if LwpEles held 10 records and a 4-vertex polyline adds 4, then firstVertex is
    // 10 and vertexCount is 4.
    if (item.kind == ReadItem::Kind::Polyline) item.vertexCount = lists.LwpEles.size() - item.firstVertex;
    // Skipped entities get an item too, so items lines up one-to-one with the selection.
    if (items) items->push_back(std::move(item));
  }
}

Variant OutlineSelectionSet(const Variant& document) {
  const Variant sets = document.Get("SelectionSets");
  const std::int32_t count = sets.Get("Count").ToInt();
  for (std::int32_t i = 0; i < count; ++i) {
    Variant set = sets.Call("Item", i);
    // The first set with the matching name is reused; if none matches, Add creates one.
    if (set.Get("Name").ToString() == kOutlineSelectionSet) {
      // Clearing drops the members of an earlier run, so a fill starts from an empty set.
      set.Call("Clear");
      return set;
    }
  }
  return sets.Call("Add", kOutlineSelectionSet);
}

}  // namespace zelm
