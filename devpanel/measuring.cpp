// Measuring tools on the geometry kernel.
#include <cmath>
#include <string>
#include <vector>

#include "devpanel/panel.h"
#include "devpanel/panel_texts.h"
#include "geometry/arcs.h"
#include "geometry/automation_points.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

namespace text = panel_text;

// A picked object as Button19Click classifies it.
struct Pieces {
  // Only circles, arcs and lines get a kind of their own; anything else stays Other and matches no
  // branch of CrossingMarkers.
  enum class Kind { Circle, Arc, Line, Other } kind = Kind::Other;
  Variant center;
  double radius = 0, start = 0, end = 0;
  Variant stpt, edpt;
  double direction = 0;
};

// Decides by EntityName; circles and arcs keep centre and radius, arcs also their start and end
// angles, and lines keep their end points and the direction from start to end.
Pieces Classify(const Variant& object) {
  Pieces o;
  const std::string name = object.Get("EntityName").ToString();
  if (name == "AcDbCircle" || name == "AcDbArc") {
    o.kind = name == "AcDbCircle" ? Pieces::Kind::Circle : Pieces::Kind::Arc;
    o.center = object.Get("Center");
    o.radius = object.Get("Radius").ToDouble();
    if (o.kind == Pieces::Kind::Arc) {
      o.start = object.Get("StartAngle").ToDouble();
      o.end = object.Get("EndAngle").ToDouble();
    }
  } else if (name == "AcDbLine") {
    o.kind = Pieces::Kind::Line;
    o.stpt = object.Get("StartPoint");
    o.edpt = object.Get("EndPoint");
    o.direction = DirectionAngle(o.stpt, o.edpt);
  }
  return o;
}

bool IsRound(const Pieces& o) { return o.kind == Pieces::Kind::Circle || o.kind == Pieces::Kind::Arc; }

// Assumes the point is already on the curve; a circle holds it anywhere, while an arc holds it
// only if the direction from the centre falls between its start and end angles.
bool LiesOn(const Pieces& o, const Variant& point) {
  return o.kind == Pieces::Kind::Circle || AngleInArc(DirectionAngle(o.center, point), o.start, o.end);
}

// Types the circle command with the centre as "x,y" and the marker radius, so each crossing is
// marked by a small circle.
void CircleCommand(Probe& p, const Variant& at) {
  p.document.Call("SendCommand", text::kCircleCommand + NumberText(at[0].ToDouble()) + "," +
                                     NumberText(at[1].ToDouble()) + "\r" + text::kMarkerRadius);
}

// Where a line meets a circle or arc; the foot of the perpendicular must lie on the segment
// only when the line was picked first.
void LineAndRound(Probe& p, const Pieces& line, const Pieces& round, bool onSegmentOnly) {
  Variant foot = AutomationPoint();
  // The foot is where the perpendicular from the centre meets the line; with no foot, or a centre
  // farther than the radius, there is no crossing.
  if (!PerpendicularFoot(round.center, line.stpt, line.edpt, onSegmentOnly, foot)) return;
  const double d = PlaneDistance(round.center, foot);
  if (d > round.radius) return;
  // The half-chord, e.g. radius 5 and distance 3 give h = 4, so the candidates lie 4 along the
  // line on either side of the foot.
  const double h = std::sqrt(round.radius * round.radius - d * d);
  for (const double step : {h, -h}) {
    const Variant candidate = PolarPoint(foot, line.direction, step);
    // A candidate past either end of the segment is dropped, whichever object was picked first.
    if (!IsOnSegment(candidate, line.stpt, line.edpt, 1e-9)) continue;
    if (round.kind == Pieces::Kind::Arc && !LiesOn(round, candidate)) continue;
    CircleCommand(p, candidate);
  }
}

}  // namespace

void AngleAndDistance(Probe& p) {
  const std::optional<Variant> first = p.GetPoint(text::kFirstPoint);
  std::optional<Variant> second;
  // The second point is asked for only after a first is given; escape and restore run either way,
  // before the message.
  if (first) second = p.GetPoint(*first, text::kSecondPoint);
  p.Escape();
  p.RestoreWindow();
  if (!first || !second) return;
  p.Message(
      Format(text::kAngleDistanceFormat, RadToDeg(DirectionAngle(*first, *second)), PlaneDistance(*first, *second)));
}

void PointInRegion(Probe& p) {
  const std::optional<Variant> object = p.GetEntity(text::kIndicatePolyline);
  p.Escape();
  if (!object || object->Get("EntityName").ToString() != "AcDbPolyline") return;
  const std::vector<double> coordinates = object->Get("Coordinates").ToDoubles();
  // Fewer than six coordinates means fewer than three vertices, which bound no region.
  if (coordinates.size() < 6) return;
  std::vector<FPoint2d> vertices;
  for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2) vertices.push_back({coordinates[i], coordinates[i + 1]});
  // A closed polyline gets its first vertex repeated so the walk ends where it began; an open one
  // must already end within 1e-12 of its start.
  if (object->Get("Closed").ToBool()) {
    vertices.push_back(vertices.front());
  } else if (!(std::fabs(vertices.front()[0] - vertices.back()[0]) < 1e-12 &&
               std::fabs(vertices.front()[1] - vertices.back()[1]) < 1e-12)) {
    p.RestoreWindow();
    p.Message(text::kNotClosed);
    return;
  }
  const std::optional<Variant> picked = p.GetPoint(text::kRegionPoint);
  p.Escape();
  if (!picked) return;
  const FPoint2d at{(*picked)[0].ToDouble(), (*picked)[1].ToDouble()};
  double sum = 0;
  // Sums the signed turns seen from the picked point along each edge: about a full turn when the
  // point is inside, about zero when outside.
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    double delta = DirectionAngle(at, vertices[i + 1]) - DirectionAngle(at, vertices[i]);
    // Each step is at most a half turn either way; the bounds keep a non-finite input from
    // turning these into endless loops.
    for (int k = 0; delta < -kPi && k < 4; ++k) delta += kTwoPi;
    for (int k = 0; delta > kPi && k < 4; ++k) delta -= kTwoPi;
    sum += delta;
  }
  p.Log(Format("%.3f", RadToDeg(std::fabs(sum))));
  // The test uses the sum in radians, so anything below 0.01 counts as outside.
  p.Log(std::fabs(sum) < 0.01 ? text::kOutside : text::kInside);
}

void CrossingMarkers(Probe& p) {
  p.Escape();
  const std::optional<Variant> firstObject = p.GetEntity(text::kCircleOrArc);
  p.Escape();
  if (!firstObject) return;
  const std::optional<Variant> secondObject = p.GetEntity(text::kCircleOrArc);
  p.Escape();
  if (!secondObject) return;
  const Pieces a = Classify(*firstObject), b = Classify(*secondObject);
  if (IsRound(a) && IsRound(b)) {
    Variant p1 = AutomationPoint(), p2 = AutomationPoint();
    // A touching pair or no crossing draws nothing; each of the two crossings must then lie on
    // both arcs.
    if (CircleIntersection(a.center, a.radius, b.center, b.radius, p1, p2) != 2) return;
    for (const Variant* point : {&p1, &p2}) {
      if (!LiesOn(a, *point) || !LiesOn(b, *point)) continue;
      p.document.Get("ModelSpace").Call("AddCircle", *point, Currency{25000});
    }
  } else if (a.kind == Pieces::Kind::Line && b.kind == Pieces::Kind::Line) {
    Variant crossing = AutomationPoint();
    if (LineIntersection(a.stpt, a.edpt, b.stpt, b.edpt, false, crossing)) CircleCommand(p, crossing);
  } else if (a.kind == Pieces::Kind::Line && IsRound(b)) {
    LineAndRound(p, a, b, true);
  } else if (IsRound(a) && b.kind == Pieces::Kind::Line) {
    // Picked second, the line lets the foot fall beyond its segment; the candidates are still
    // checked against it.
    LineAndRound(p, b, a, false);
  }
}

void ArcPerimeter(Probe& p) {
  p.Escape();
  const std::optional<Variant> object = p.GetEntity(text::kArc);
  p.Escape();
  p.RestoreWindow();
  if (!object) return;
  const double r = object->Get("Radius").ToDouble();
  const double s = object->Get("StartAngle").ToDouble();
  double e = object->Get("EndAngle").ToDouble();
  // An arc across angle zero has its end below its start; e.g. start 5.5 and end 0.5 become 5.5 to
  // about 6.78.
  if (e < s) e += kTwoPi;
  p.Message(Format("%.3f", ArcLength(r, s, e)));
}

// Stops at the first cancelled pick; the angle is logged in degrees.
void AngleOfThreePoints(Probe& p) {
  const std::optional<Variant> first = p.GetPoint(text::kPoint1);
  if (!first) return;
  const std::optional<Variant> second = p.GetPoint(text::kPoint2);
  if (!second) return;
  const std::optional<Variant> third = p.GetPoint(text::kPoint3);
  if (!third) return;
  p.Log(NumberText(RadToDeg(SweptAngle(*first, *second, *third, false))));
}

}  // namespace zelm
